/*
 * Converts between a node's table files and CSV, reading the property file before each conversion
 * because the converters work from the shared g_sysInfo. The setters derive the CSV paths, so they
 * must run before writeNodeOutputs. Input is converted lazily and remembered; output is exported,
 * converted and stripped of its CSV, one table after the other.
 */
#include "netmodule/windows/NodeOutputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "bnengine/com/Network.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/modKBXUtil.h"

namespace cvmodule {
namespace {

// Writes one output table: the CSV export, then its conversion to the
// table file, then the CSV goes away.
template <class Export>
void writeTable(Export exportCsv, cvapi::CNetwork& net, const std::string& csv, std::string table,
                const char* spec) {
  // The file check keeps the converter from running on a CSV that was reported written but is not
  // there.
  if (!exportCsv(csv, net) || !modUtility::fileExists(csv)) return;
  modKBXUtil::convertCsvToQdt(g_sysInfo, csv, spec, table);
  // With an error code, a CSV that cannot be deleted raises no exception.
  std::error_code ignored;
  std::filesystem::remove(csv, ignored);
}

}  // namespace

std::string outputCsvPath(const std::string& qdtPath) {
  return modUtility::replaceQdtExtension(qdtPath, ".csv");
}

void NodeOutputs::setOutFile(const std::string& path) {
  outFile_ = path;
  outCsv_ = outputCsvPath(path);
}

void NodeOutputs::setCptFile(const std::string& path) {
  cptFile_ = path;
  cptCsv_ = outputCsvPath(path);
}

std::string NodeOutputs::InputCSVFile() {
  if (!inputCsv_.empty()) return inputCsv_;
  if (inputQDTFile_.empty()) return {};
  if (!modUtility::fileExists(inputQDTFile_) || !modKBXUtil::readNodePropertyFile(propertyfile_, g_sysInfo))
    return {};
  const std::string csv = modUtility::removeExtension(inputQDTFile_) + ".csv";
  modKBXUtil::convertTableFile(g_sysInfo, inputQDTFile_, csv);
  // Set only once the conversion has returned, so one that throws is tried again on the next call.
  inputCsv_ = csv;
  return inputCsv_;
}

void NodeOutputs::writeNodeOutputs(const std::shared_ptr<cvapi::CNetwork>& network) {
  if (!modKBXUtil::readNodePropertyFile(propertyfile_, g_sysInfo) || !network) return;
  writeTable(modKBXUtil::writeSummaryCsv, *network, outCsv_, outFile_, "2,str,str");
  writeTable(modKBXUtil::writeCPTCsv, *network, cptCsv_, cptFile_, "5,str,str,str,str,dbl");
}

}  // namespace cvmodule
