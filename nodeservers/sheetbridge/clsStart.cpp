/*
 * Serves a node whose work is done by a workbook. loadObject stores the files in nodeIO and checks
 * the info file and workbook; run removes old outputs and hands sheet names, files and macro to
 * Module2::runSpreadsheet; getResult judges by the output files present. The link settings are
 * read again from the info file at each step, so changes made between calls take effect, while
 * nodeIO carries the files from loadObject onwards and makes that call a precondition of run and
 * getResult. The other members edit the links, add a button to a workbook, and export, import or
 * display the node.
 */
#include "nodeservers/sheetbridge/clsStart.h"

#include <filesystem>
#include <fstream>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/Module2.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/StepHelpers.h"
#include "nodeservers/sheetbridge/modCallScript.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::SafeArray;
using automation::Variant;

namespace sheetbridge {

namespace {

// A sheet list (from index 1) as the 1-based array the workbench reads.
SafeArray nameArray(const std::vector<std::string>& names, int32_t n) {
  SafeArray a(static_cast<size_t>(n) + 1, 1);
  // Names count from 1 and index 0 of the source is skipped. If n exceeds the names held, the loop
  // stops early and the remaining elements stay unset: n = 3 with names of size 3 copies names 1
  // and 2 only.
  for (int32_t i = 1; i <= n && i < static_cast<int32_t>(names.size()); ++i) a.at(i) = Variant(names[i]);
  return a;
}

// The four positions are parameters because callers order their arguments differently:
// getInputOutputInfo has the outputs first (0, 1, 3, 4), resetIOName the inputs first (3, 4, 1, 2
// for the same parameters).
void copyLinkInfo(Args& a, size_t nOut, size_t outNames, size_t nIn, size_t inNames, const LinkInfo& info) {
  a.ref(nOut) = Variant(info.nOutput);
  a.ref(outNames) = Variant(nameArray(info.outputNames, info.nOutput));
  a.ref(nIn) = Variant(info.nInput);
  a.ref(inNames) = Variant(nameArray(info.inputNames, info.nInput));
}

}  // namespace

clsStart::clsStart() {
  // These references belong to the process, so creating another object of this class also clears
  // them for objects that already exist.
  modExcel::xlRoot.reset();
  modExcel::xlApp.reset();
  modExcel::xlBook.reset();
  modExcel::xlSheet.reset();

  method("make_run_Button", [this](Args& a) {
    // The arguments are passed from index 1 on; the add-in path at index 0 is accepted for the
    // interface but not used.
    return Variant(makeRunButton(a[1].toString(), a[2].toString(), a[3].toString(), a[4], a[5], a[6].toString(), a[7]));
  }, {"xlaFilePath", "excelIconName", "excelPath", "sysCmd", "nInput", "iconNameList", "bchFile", "keyNo"});
  method("getInputOutputInfo", [](Args& a) {
    // Both changeable flags are set before anything can fail, so the caller gets them even when
    // the result is false.
    a.ref(2) = Variant(false);
    a.ref(5) = Variant(false);
    const std::string ifo = a[6].toString();
    LinkInfo info;
    info.workbook = a[7].toString();
    bool ok;
    // An existing info file is simply read; without one the link settings are edited, starting
    // from the workbook the caller passed in.
    if (platform::fileExists(ifo)) {
      ok = Module1::readLinkInfo(info, ifo);
    } else {
      ok = Module1::editLinkSettings(info, ifo, true);
    }
    if (ok) {
      copyLinkInfo(a, 0, 1, 3, 4, info);
      // The workbook path goes back to the caller, as reading or editing the settings may have
      // changed it. On failure the caller's value stays.
      a.ref(7) = Variant(info.workbook);
    }
    return Variant(ok);
  }, {"nOutput", "outputName", "outChangeAble", "nInput", "inputName", "inChangeAble", "ifoFile", "excelFile"});
  // The two neighbours pick different arguments: export uses the info file and project path (1 and
  // 2), import the property file and info file (0 and 1).
  method("export", [this](Args& a) { return Variant(exportNode(a[1].toString(), a[2].toString())); },
         {"propertyFile", "ifoFile", "prjPath", "captionN", "dllObj"});
  method("import", [this](Args& a) { return Variant(importNode(a[0].toString(), a[1].toString())); },
         {"propertyFile", "ifoFile", "prjPath", "captionN", "dllObj"});
  method("dispProperty", [this](Args& a) {
    dispProperty(a[0].toString(), a[1].toObject());
    return Variant();
  }, {"ifoFile", "msgWin"});
  method("mnuEdit", [this](Args& a) {
    mnuEdit(a[0].toString(), a[1].toString());
    return Variant();
  }, {"propertyFile", "ifoFile"});
  method("setExternalEditor", [](Args&) { return Variant(); }, {"script_editor_full_path"});
  method("resetIOName", [](Args& a) {
    LinkInfo info;
    const std::string infoFile = a[0].toString();
    const bool read = Module1::editLinkSettings(info, infoFile, false);
    // Filled in even when editing failed, so the caller always receives counts and arrays that
    // match each other.
    copyLinkInfo(a, 3, 4, 1, 2, info);
    if (read && platform::fileExists(info.workbook)) return Variant(true);
    // Without valid settings or an existing workbook the info file is discarded; a later
    // loadObject then stops at its check for that file.
    removeQuietly(infoFile);
    return Variant(false);
  }, {"infoFile", "xNInput", "xInputName", "xNOutput", "xOutputName"});
  method("activeXInitMakeInfoFile", [](Args&) { return Variant(); },
         {"propertyFile", "dllRunNodeObj", "ifoFile", "pathName"});

  // Must stay behind the last registration, because it drops every member not named here,
  // including those of the base class.
  keepOnly({"disconnection", "make_run_Button", "loadObject", "run", "show", "getResult", "dllRunNode", "isRunning",
            "messageBox", "getHelpInfo", "setMsgWindow", "setIsStandAlone", "setHostInfo", "getIconImageFileName",
            "getInputFormat", "getInputOutputInfo", "getOutputFormat", "getPopupMenu", "runMenu", "export", "import",
            "dispProperty", "mnuEdit", "setExternalEditor", "resetIOName", "setIsCalledByBatch", "infoObject",
            "activeXInitMakeInfoFile"});
}

void clsStart::printMessage(const std::string& text) { prtMessage(text); }

// Checks from the outside in: property file, inputs and outputs, info file, its format, and
// finally the workbook it names. The first failure ends the load, so run is not offered a node
// whose workbook was already absent.
bool clsStart::loadObject(const std::string& propertyFile, int32_t nInput, Variant& inputFile, Variant& inputDsp,
                          int32_t nOutput, Variant& outputFile, Variant& outputDsp, const std::string& ifoFile) {
  if (!Module1::readPropertyFile(propertyFile)) return false;
  if (!bindNodeIO(nInput, inputFile, inputDsp, nOutput, outputFile, outputDsp, "Sheei-Bridge")) return false;

  // The info file is not among bindNodeIO's arguments, so it is recorded here; runBody later reads
  // the links through it.
  nodeIO.infoFile = ifoFile;
  if (!platform::fileExists(ifoFile)) {
    prtMessage("Sheet Bridge: Infoファイルが存在しません" + ifoFile);
    return false;
  }
  LinkInfo info;
  if (!Module1::readLinkInfo(info, ifoFile)) {
    prtMessage("Sheet Bridge: Infoファイル形式が正しくありません");
    return false;
  }
  if (!platform::fileExists(info.workbook)) {
    prtMessage("Sheet Bridge: Excelファイル（\"" + info.workbook + "\"）が存在しません。");
    return false;
  }
  return true;
}

// Wraps runBody so that, whichever way it ends, the workbook is closed and the running flag
// cleared before the result is returned.
bool clsStart::run() {
  running = true;
  bool result = false;
  try {
    result = runBody();
  } catch (const std::exception& e) {
    // An error of the spreadsheet application ends the run as a failure.
    prtMessage(std::string("SheetBridge: ") + e.what());
    result = false;
  }
  // Closing has its own try block: a failure here is logged but neither changes the result of the
  // run nor skips clearing the flag below.
  try {
    modExcel::closeWorkbook();
  } catch (...) {
    platform::logCaught("closing the workbook");
  }
  running = false;
  return result;
}

// Old outputs are removed before anything else, since getResult takes the existence of a file as
// success. A leftover from an earlier run would otherwise pass for a new result.
bool clsStart::runBody() {
  for (int32_t k = 0; k < nodeIO.nOutput; ++k)
    if (platform::pathExists(nodeIO.outputFiles[k])) {
      std::error_code ec;
      // Write permission is added first so that a read-only output can be removed too. The error
      // code keeps a refusal from throwing, and removal is attempted anyway.
      fs::permissions(nodeIO.outputFiles[k], fs::perms::owner_write, fs::perm_options::add, ec);
      removeQuietly(nodeIO.outputFiles[k]);
    }
  LinkInfo info;
  if (!Module1::readLinkInfo(info, nodeIO.infoFile)) {
    prtMessage(info.workbook + "を正しく開けませんまたは、入出力一致しません");
    return false;
  }
  // The links may have been edited since the node was wired. With two sheets linked as outputs but
  // one output file in nodeIO, the lists would not correspond, so the run stops before the
  // workbook is touched.
  if (info.nOutput != nodeIO.nOutput || info.nInput != nodeIO.nInput) {
    prtMessage(info.workbook + "の入出力が一致しません");
    return false;
  }
  // The sheet name lists count from index 1 and the file lists from 0, so the callee must shift by
  // one when it pairs them.
  return Module2::runSpreadsheet(info.nOutput, info.outputNames, nodeIO.outputFiles, info.nInput, info.inputNames,
                                 nodeIO.inputFiles, info.macro, info.workbook);
}

// Runs the node with messages before and after. An exception from the call is printed and leaves
// ran false, so the closing message reports a failure.
void clsStart::show() {
  running = true;
  prtMessage("「Excel」の実行が開始......");
  // Through the object's own interface, as the workbench would call it.  A
  // run that failed (it has said why) is told as failed, not as ended.
  bool ran = false;
  try {
    Args none;
    ran = invoke("run", automation::CallKind::Method, none).toBool();
  } catch (const std::exception& e) {
    prtMessage(std::string("SheetBridge: ") + e.what());
  }
  prtMessage(ran ? "「Excel」の実行が終了しました。" : "「Excel」の実行に失敗しました。");
  running = false;
}

bool clsStart::getResult(Variant& dsp) {
  const int32_t n = nodeIO.nOutput;
  // One element more than there are outputs, all 0: two outputs give three zeros. The max keeps a
  // negative count from turning into a huge size.
  dsp = Variant(automation::makeArray(std::vector<int32_t>(static_cast<size_t>(std::max(n, 0)) + 1, 0)));
  // With no outputs there is no file to judge by, so the answer is true.
  if (n < 1) return true;
  for (int32_t k = 0; k < n; ++k)
    if (!platform::fileExists(nodeIO.outputFiles[k])) return false;
  return true;
}

// Opens the workbook, has the add-in's macro insert a button, saves and closes. The returned value
// is the macro's own answer, or false if an earlier step failed.
bool clsStart::makeRunButton(const std::string& iconName, const std::string& excelPath, const std::string& sysCmd,
                             const Variant& nInput, const Variant& iconNameList, const std::string& bchFile,
                             const Variant& keyNo) {
  // Changes the command folder for the whole process, not just for this call, and does so even if
  // the workbook is then not found.
  serverGlobals::systemCmd = sysCmd;
  printMessage("Excel を取得する...");
  if (!platform::fileExists(excelPath)) {
    printMessage("SheetBridge: Excelファイル（\"" + excelPath + "\"）を見つかりませんでした。");
    return false;
  }
  if (!modExcel::openWorkbook(excelPath, false, false)) return false;
  bool result = false;
  try {
    // Precedes the Run call because the macro called there lives in the add-in kobixstudioApp.xla.
    modExcel::reinstallAddin();
    // The macro is told by name which open workbook should receive the button.
    const std::string book = automation::get(modExcel::xlBook, "Name").toString();
    result = automation::call(modExcel::xlApp, "Run",
                              Args{Variant("kobixstudioApp.xla!kbxInsertNewButton"), Variant(iconName),
                                   Variant(bchFile), nInput, iconNameList, keyNo, Variant(book)})
                 .toBool();
    modExcel::tellSaveNote(automation::call(modExcel::xlBook, "Save"));
  } catch (const std::exception& e) {
    printMessage(std::string("SheetBridge: ") + e.what());
  }
  // Reached after an exception as well, so the workbook does not stay open when the macro or the
  // save fails.
  modExcel::closeWorkbook();
  return result;
}

// Needs a readable info file and an existing workbook; otherwise it returns false before creating
// any folder.
bool clsStart::exportNode(const std::string& ifoFile, const std::string& prjPath) {
  LinkInfo info;
  if (!platform::fileExists(ifoFile) || !Module1::readLinkInfo(info, ifoFile)) return false;
  if (!platform::fileExists(info.workbook)) return false;
  std::error_code ec;
  const std::string folder = prjPath + "/ExcelRealFile";
  fs::create_directories(folder, ec);
  // The copy is named after the info file, not the workbook: an info file "n5.ifo" gives
  // "ExcelRealFile/n5.xls" under the project path. An earlier copy of that name is replaced.
  fs::copy_file(info.workbook, folder + "/" + fs::path(ifoFile).stem().string() + ".xls",
                fs::copy_options::overwrite_existing, ec);
  return true;
}

// Accepts an info file when the workbook it names exists on this machine. If the workbook is
// absent, the info file is removed, so that the links have to be set up anew.
bool clsStart::importNode(const std::string& propertyFile, const std::string& ifoFile) {
  if (!Module1::readPropertyFile(propertyFile)) return false;
  if (!platform::fileExists(ifoFile)) return false;
  const auto lines = platform::readTextLines(ifoFile);
  if (!lines) return true;
  const std::string key = "Excelファイル=";
  for (const auto& line : *lines) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The first line with the key decides, and later ones are not looked at.
    if (line.rfind(key, 0) != 0) continue;
    if (platform::fileExists(line.substr(key.size()))) return true;
    removeQuietly(ifoFile);
    return false;
  }
  return true;
}

void clsStart::dispProperty(const std::string& ifoFile, const ObjectPtr& msgWin) {
  // Prints to the window passed in by the caller, not to the process's held message window that
  // prtMessage uses.
  auto print = [&](const std::string& text) { automation::tryCall(msgWin, "prtMessage", Args{Variant(text)}); };
  LinkInfo info;
  if (!Module1::readLinkInfo(info, ifoFile)) {
    print("Excel: プロパーティファイルを見つかりません。");
    return;
  }
  print("Excel Path=" + info.workbook);
  print("呼出マクロ名=" + info.macro);
  std::string in = "入力=" + std::to_string(info.nInput);
  // Names start at index 1 and are appended behind the count, so two inputs A and B read
  // "入力=2,A,B".
  for (int32_t i = 1; i <= info.nInput; ++i) in += "," + info.inputNames[i];
  print(in);
  std::string out = "出力=" + std::to_string(info.nOutput);
  for (int32_t i = 1; i <= info.nOutput; ++i) out += "," + info.outputNames[i];
  print(out);
}

void clsStart::mnuEdit(const std::string& propertyFile, const std::string& ifoFile) {
  LinkInfo info;
  if (!Module1::readPropertyFile(propertyFile) || !Module1::readLinkInfo(info, ifoFile)) return;
  // No close follows, so the workbook remains open after the call returns; disconnection or the
  // destruction of a node object closes it.
  modExcel::openWorkbook(info.workbook, true, false);
}

}  // namespace sheetbridge
