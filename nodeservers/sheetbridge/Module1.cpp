/*
 * Loads the server's property values, reads, edits and rewrites a node's info file, and turns a
 * workbook's output sheets into data-sheet files. Info files pass through one reader object whose
 * lookups answer for the file it read last, so a read and its lookups belong together. An edit
 * backs the file up, runs the dialog and reads the saved settings back into LinkInfo. For the
 * outputs of a run, the sheets go to CSV files, a generated script converts them, and the presence
 * of the target files decides on success.
 */
#include "nodeservers/sheetbridge/Module1.h"

#include <filesystem>
#include <fstream>

#include "model/InfoReaderAutomation.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modInfo.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/StepHelpers.h"
#include "nodeservers/sheetbridge/modCallScript.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"
#include "platform/TempName.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace sheetbridge {

namespace {

// Entry idx of the info file read last: its parts, from index 0.
std::vector<std::string> contentsAt(const automation::ObjectPtr& reader, int32_t idx) {
  // The call hands the count and the array back through the second and third arguments, so they
  // are kept in a named Args and read afterwards.
  Args a{Variant(idx), Variant(int32_t{0}), Variant()};
  automation::call(reader, "get_contents", a);
  std::vector<std::string> parts;
  const int32_t n = a[1].toLong();
  // Bounded by the reported count and by the array's real size: a count of 3 with two items gives
  // two parts.
  if (a[2].isArray())
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(a[2].array().size()); ++i)
      parts.push_back(a[2].array().items[i].toString());
  return parts;
}

// A sheet list from index 1; one blank part counts as no sheet.
int32_t sheetList(const std::vector<std::string>& parts, std::vector<std::string>& names) {
  int32_t n = static_cast<int32_t>(parts.size());
  if (n == 1 && platform::trimSpace(parts[0]).empty()) n = 0;
  // Two more slots than names: index 0 stays unused and an empty one follows the last name. Parts
  // {A, B} become {"", A, B, ""} with n = 2.
  names.assign(static_cast<size_t>(n) + 2, std::string());
  for (int32_t i = 0; i < n; ++i) names[i + 1] = parts[i];
  return n;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

}  // namespace

// A set infoObject wins on each call. Otherwise one reader is created on first need and reused
// until the program ends, so the file it read last stays available to later lookups.
automation::ObjectPtr infoReader() {
  if (infoObject) return infoObject;
  static automation::ObjectPtr own = infoReaderAutomation::newReaderObject();
  return own;
}

// Without a message window the text is dropped, so callers need not test for one.
void prtMessage(const std::string& text) {
  if (serverGlobals::msgWindow) automation::tryCall(serverGlobals::msgWindow, "prtMessage", Args{Variant(text)});
}

std::string makeTempPath(const std::string& folder, const std::string& ext) {
  std::string name = platform::getTempFileName(folder, "0");
  // Cuts the name at the first NUL; otherwise ext would be appended behind it.
  if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
  // Only the name without ext is deleted. The returned path is another file, neither created nor
  // checked here.
  if (!name.empty() && platform::fileExists(name)) removeQuietly(name);
  return name + ext;
}

namespace Module1 {

bool readPropertyFile(const std::string& path) {
  const auto lines = platform::readTextLines(path);
  if (!lines) return false;
  using namespace serverGlobals;
  for (size_t pos = 0; pos < 8; ++pos) {
    if (2 * pos + 1 >= lines->size()) return false;
    const std::string& v = (*lines)[2 * pos + 1];
    switch (pos) {
      case 0: systemRoot = v; break;
      case 1: systemUserRoot = platform::localPath(v); break;
      case 2: systemCmd = platform::localPath(v); break;
      case 3: systemIcon = v; break;
      case 4: systemTemp = platform::localPath(v); break;
      case 5: systemDummyData = v; break;
      case 6:
        try {
          // stol accepts leading digits, so "512x" gives 512. It throws on text without a number
          // or out of range; the result is then false, and the memory limit and the print format
          // keep their former values.
          maxWorkMemory = static_cast<int32_t>(std::stol(platform::trimSpace(v)));
        } catch (...) {
          return false;
        }
        break;
      default: numberPrintFormat = v; break;
    }
  }
  return true;
}

bool readLinkInfo(LinkInfo& info, const std::string& infoPath) {
  if (!platform::fileExists(infoPath)) return false;
  auto reader = infoReader();
  automation::call(reader, "read_info_file", Args{Variant(infoPath)});
  // Entries are addressed by position, so these indexes depend on the order in which saveLinkInfo
  // prints them: workbook, macro, inputs, outputs.
  const auto book = contentsAt(reader, 0);
  const auto macro = contentsAt(reader, 1);
  info.workbook = book.empty() ? std::string() : book[0];
  info.macro = macro.empty() ? std::string() : macro[0];
  info.nInput = sheetList(contentsAt(reader, 2), info.inputNames);
  info.nOutput = sheetList(contentsAt(reader, 3), info.outputNames);
  return true;
}

bool editLinkSettings(LinkInfo& info, const std::string& infoPath, bool autoMode) {
  // Zeroed before the dialog opens: after a cancel info reports no sheets, while its name lists,
  // macro and workbook stay as they were.
  info.nInput = 0;
  info.nOutput = 0;
  std::string backup;
  if (platform::fileExists(infoPath)) {
    backup = modInfo::getTempFileName();
    std::error_code ec;
    fs::copy_file(infoPath, backup, fs::copy_options::overwrite_existing, ec);
  }
  // The path is passed on through shared state and read again after the dialog, because saving can
  // move the settings to a file of another name.
  nodeIO.infoFile = infoPath;
  if (settingsDialog) settingsDialog(infoPath, info.workbook, autoMode);
  bool ok = false;
  // A missing file is the sign of a cancelled dialog; the copy made above is then put back under
  // the old name.
  if (platform::fileExists(nodeIO.infoFile)) {
    ok = readLinkInfo(info, nodeIO.infoFile);
  } else {
    prtMessage("設定がキャンセルされました");
    std::error_code ec;
    if (!backup.empty() && platform::fileExists(backup))
      fs::copy_file(backup, infoPath, fs::copy_options::overwrite_existing, ec);
  }
  if (!backup.empty()) removeQuietly(backup);
  return ok;
}

std::string linkInfoPath(const std::string& infoPath, const std::string& namePart) {
  const fs::path p(infoPath);
  const std::string file = p.filename().string();
  // The base ends at the first dot, while the extension starts at the last. With name part S2,
  // "/d/node.S1.inf" becomes "/d/node.S2.inf", so repeated saves replace the name part instead of
  // piling them up.
  const std::string base = file.substr(0, file.find('.'));
  const std::string ext = p.extension().string();  // with its dot
  std::string folder = p.parent_path().string();
  return folder + "/" + base + "." + namePart + ext;
}

bool saveLinkInfo(const std::string& infoPath, const std::string& workbook, const std::string& macro,
                  const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                  std::string& newPath) {
  const std::string target = linkInfoPath(infoPath, outputs.empty() ? "noName" : outputs.front());
  const std::string temp = target + ".saving";
  auto reader = infoReader();
  int16_t fn = 0;
  try {
    // fn is nonzero only while the file is open: it is set here and reset after the close, which
    // tells the handler whether there is still a file to close.
    fn = automation::call(reader, "open_output_info_file", Args{Variant(temp)}).toInt();
    auto line = [&](const std::string& name, const std::string& value) {
      automation::call(reader, "print_one_line", Args{Variant(fn), Variant(name), Variant(value)});
    };
    automation::call(reader, "print_message", Args{Variant(fn), Variant("## Excel接続")});
    automation::call(reader, "print_info_header_message", Args{Variant(fn), Variant()});
    line("Excelファイル", workbook);
    line("呼出マクロ名", macro);
    line("入力名", joined(inputs));
    line("出力名", joined(outputs));
    for (size_t k = 1; k <= inputs.size(); ++k) line("input_qdt_file" + std::to_string(k), "");
    line("max_memory", std::to_string(serverGlobals::maxWorkMemory));
    automation::call(reader, "close_info_file", Args{Variant(fn)});
    fn = 0;
    // Renamed only once the file is complete and closed, so an error before this leaves an
    // existing target as it was.
    fs::rename(temp, target);
  } catch (...) {
    if (fn) automation::tryCall(reader, "close_info_file", Args{Variant(fn)});
    removeQuietly(temp);
    return false;
  }
  std::error_code ec;
  // When the target is infoPath itself, the comparison keeps the file just written from being
  // deleted.
  if (platform::fileExists(infoPath) && !fs::equivalent(infoPath, target, ec)) removeQuietly(infoPath);
  newPath = target;
  return true;
}

std::string readOutputSheets(int32_t n, const std::vector<std::string>& names,
                             const std::vector<std::string>& files) {
  const std::string temp = serverGlobals::systemTemp;
  // Sized n + 1 to count from index 1 like names, while files counts from 0: sheet names[1] goes
  // through csv[1] into files[0].
  std::vector<std::string> csv(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i <= n; ++i) {
    csv[i] = makeTempPath(temp, ".csv");
    // makeTempPath clears only the name without its extension, so a leftover CSV file of this name
    // is removed here.
    removeQuietly(csv[i]);
  }
  if (std::string err = modExcel::copySheetsToCsv(n, names, csv); !err.empty()) return err;
  const std::string script = makeTempPath(temp, ".txt");
  std::string text;
  for (int32_t i = 1; i <= n; ++i) {
    // The old output must go first: after the script runs, a file's existence is the only sign
    // that its sheet was converted.
    removeQuietly(files[i - 1]);
    text += "opt={\"seperator[,]\",\"remove_double_quotation\",\"replace[,][，]\",\"replace[\\n][]\" };\r\n";
    const std::string target = platform::localPath(files[i - 1]);
    if (!platform::fitsScriptText(target)) return platform::unscriptablePathText(target);
    text += "a=read_file(" + platform::scriptText(csv[i]) + ",\"\",opt);\r\n";
    text += "dump_to_file(a," + platform::scriptText(target) + ");\r\n";
  }
  platform::writeFileBytes(script, text);
  modCallScript::runKbxScript(script, serverGlobals::systemCmd, serverGlobals::systemUserRoot,
                              serverGlobals::maxWorkMemory);
  for (int32_t i = 1; i <= n; ++i)
    if (!platform::fileExists(files[i - 1])) return "シート(" + names[i] + ") の形式は正しくありません";
  for (int32_t i = 1; i <= n; ++i) removeQuietly(csv[i]);
  removeQuietly(script);
  return "";
}

}  // namespace Module1
}  // namespace sheetbridge
