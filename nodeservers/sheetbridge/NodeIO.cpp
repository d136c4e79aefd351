/*
 * Copies a node's input and output arguments into the shared nodeIO state, then turns inputs that
 * exist only as handles into files. Each such table is dumped to its file path by a generated
 * script, and its handle is cleared so that later steps turn to the file. When a conversion fails,
 * the reason is printed and the result is false.
 */
#include <algorithm>

#include "framework/ServerGlobals.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/StepHelpers.h"
#include "nodeservers/sheetbridge/modCallScript.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"

using automation::SafeArray;
using automation::Variant;

namespace sheetbridge {

namespace {

// Element k of an array argument (counted from its lower bound 0 side).
Variant element(const Variant& array, int32_t k) {
  if (!array.isArray()) return Variant();
  const SafeArray& a = array.array();
  // k is compared with the array's own bounds: in an array over 1 to 3, k = 0 gives an empty
  // Variant.
  if (k < a.lbound() || k > a.ubound()) return Variant();
  return a.at(k);
}

}  // namespace

bool bindNodeIO(int32_t nInput, const Variant& inputFile, Variant& inputDsp, int32_t nOutput,
                const Variant& outputFile, const Variant& outputDsp, const std::string& caption) {
  nodeIO.nInput = nInput;
  // One slot more than the count keeps index 0 valid even when the count is zero or negative.
  nodeIO.inputFiles.assign(static_cast<size_t>(std::max(nInput, 0)) + 1, std::string());
  nodeIO.inputDsp.assign(nodeIO.inputFiles.size(), 0);
  for (int32_t k = 0; k < nInput; ++k) {
    nodeIO.inputFiles[k] = element(inputFile, k).toString();
    nodeIO.inputDsp[k] = element(inputDsp, k).toLong();
  }
  nodeIO.nOutput = nOutput;
  nodeIO.outputFiles.assign(static_cast<size_t>(std::max(nOutput, 0)) + 1, std::string());
  nodeIO.outputDsp.assign(nodeIO.outputFiles.size(), 0);
  for (int32_t k = 0; k < nOutput; ++k) {
    nodeIO.outputFiles[k] = element(outputFile, k).toString();
    nodeIO.outputDsp[k] = element(outputDsp, k).toLong();
  }
  if (nInput < 1) return true;
  const std::string script = makeTempPath(serverGlobals::systemTemp, "tmp");
  for (int32_t k = 0; k < nInput; ++k) {
    const std::string& file = nodeIO.inputFiles[k];
    // An existing file wins and its handle is kept; handle 0 means there is no table to dump.
    if (platform::fileExists(file) || nodeIO.inputDsp[k] == 0) continue;
    if (!platform::fitsScriptText(file)) {
      prtMessage("Sheet Bridge: " + platform::unscriptablePathText(file));
      return false;
    }
    // The same script file is overwritten for each input, so it is deleted only at the end or on a
    // failed conversion.
    platform::writeFileBytes(script, "dump_to_file(a," + platform::scriptText(platform::toSlashPath(file)) + ");\r\n");
    std::vector<int32_t> out(1, 0);
    modOthers::runExprEval(1, 1, script, "a,a", {nodeIO.inputDsp[k]}, out, caption);
    if (!platform::fileExists(file)) {
      removeQuietly(script);
      prtMessage("Sheet Bridge: Ds->qdtファイル変換に失敗しました");
      return false;
    }
    // Cleared here and in the caller's own array, so both agree that the table now lives in the
    // file.
    nodeIO.inputDsp[k] = 0;
    if (inputDsp.isArray() && k >= inputDsp.array().lbound() && k <= inputDsp.array().ubound())
      inputDsp.array().at(k) = Variant(int32_t{0});
  }
  removeQuietly(script);
  return true;
}

}  // namespace sheetbridge
