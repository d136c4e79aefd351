/*
 * Saves, exports and re-imports the results of the current node for the flow window's menus. Most
 * commands first ask for a node that has a result, then for a target, and leave the writing to the
 * result-save or model-packing code, which reports the file that was refused. Exports that make
 * new icons go through one helper that places them beside the node. The save helpers that only
 * compute names and keys need no window. Commands arrive by name through a chained handler, so the
 * connecting function must have run first.
 */
#include "flow/PrjFlowResultCommands.h"

#include <filesystem>

#include "datasheet/DBDriver.h"
#include "datasheet/SelectDBFrm.h"
#include "execution/AddOnRun.h"
#include "execution/Module3.h"
#include "execution/NodeRunConnection.h"
#include "execution/ResultSave.h"
#include "execution/ScriptRun.h"
#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/IconInfo.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "framework/RunFailure.h"
#include "model/AddOnActiveX.h"
#include "model/CapType.h"
#include "model/ModelFile.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/clsInfoReader.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/InputBox.h"
#include "platform/qt/Modal.h"
#include "system/Module1Outside.h"
#include "system/Module1Util.h"
#include "system/RunResult.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "commonui/frmSaveToTxtDialog.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
namespace rs = execution::resultSave;

namespace prjresult {

namespace {

// The extension of the path's last element, compared without regard to case.
bool hasExtension(const std::string& path, std::string_view extension) {
  // Only the last path element is examined, so a dot in a folder name is not taken for an
  // extension. The wanted extension is given without its dot.
  return shell::equalsNoCase(projectfolder::extensionOf(projectfolder::fileNameOf(path)), extension);
}

// The current node when it has a result; the message box otherwise.
qelNode* nodeWithResult(PrjFlow& f, const char* missing = "結果がありません") {
  // Null tells the caller to stop without a further message: either there is no current node,
  // which is silent, or the box about the missing result has been shown.
  qelNode* nd = f.curNode();
  if (!nd) return nullptr;
  if (!nd->HasResult()) {
    platform::msgBox(missing);
    return nullptr;
  }
  return nd;
}

// The point right of the node's icon where the n-th new icon goes.
void newIconPoint(PrjFlow& f, qelNode& nd, int n, double& x, double& y) {
  // Each further icon is set 1000 units more to the right, so n = 3 adds 3000. The node's stored
  // position is only the fallback for when the canvas has no icon for it.
  x = nd.x + 1000.0 * n;
  y = nd.y;
  if (UsrIcon* ic = f.icon(nd.key())) {
    x = ic->Left() + ic->cx() + 1000.0 * n;
    y = ic->Top() + ic->cy();
  }
}

qelNode* addFileIcon(PrjFlow& f, qelNode& nd, int n, const std::string& caption, int16_t capType,
                     const std::string& file) {
  IconInfo info;
  info.iconPath = file;
  info.captionN = caption;
  info.capType = capType;
  double x = 0, y = 0;
  newIconPoint(f, nd, n, x, y);
  return iconcreate::makeNewIconFromIconInfo(f, x, y, info);
}

// A save dialog; "" when cancelled.  The chosen folder is remembered.
std::string askSavePath(PrjFlow& f, const std::string& fileName, const std::string& filter,
                        const std::string& title = "ファイルを保存する") {
  platform::FileDialogSpec spec;
  spec.title = title;
  spec.folder = Module1::lastSaveFolder;
  spec.fileName = fileName;
  spec.filter = filter;
  spec.save = true;
  const std::string path = platform::chooseFile(spec, &f);
  // Only the remembered folder is taken from the slash form. The path is returned as the dialog
  // gave it, so callers convert it themselves before opening it.
  if (!path.empty()) Module1::lastSaveFolder = fs::path(platform::toSlashPath(path)).parent_path().string();
  return path;
}

// Called once a save has been tried, whether it succeeded or not. Commands that stop at a
// cancelled dialog never get here.
void afterDialogSave() { execution::connection::disconnectDllRunNode(); }

// A node without input/output information counts as having no outputs, so the loops over 1 to this
// count do nothing.
int outputCount(qelNode& nd) { return nd.myIoMatchInfo ? nd.myIoMatchInfo->m_nOutput : 0; }

std::string outputName(qelNode& nd, int i) { return nd.myIoMatchInfo ? nd.myIoMatchInfo->getMyOutputName(i) : ""; }

// The node standing for a module: its sub-project's output node.
qelNode* resultNode(qelNode* nd) {
  if (nd && nd->capType == nodekind::Module) {
    // A module has no result file of its own; the node that feeds its outside output stands for
    // it. Null means that there is no sub-project or no such node, and callers must check for it.
    auto* sub = dynamic_cast<ProjectFlow*>(nd->m_module_project);
    return sub ? sub->output_to_outside : nullptr;
  }
  return nd;
}

std::string infoFolderFile(qelNode& nd, const std::string& extension) {
  // Builds a sibling of the info file with the same stem: for "dir/n12.inf" and ".mod" it gives
  // "dir/n12.mod". The extension is passed with its dot.
  const fs::path info(nd.getMyInfoFullPath());
  return (info.parent_path() / (info.stem().string() + extension)).string();
}

}  // namespace

std::string textSaveName(const std::string& path) {
  // "a.csv" and "a.TXT" stay as they are; "a.dat" becomes "a.dat.csv", since an unknown extension
  // is kept as part of the name.
  return hasExtension(path, "csv") || hasExtension(path, "txt") ? path : path + ".csv";
}

std::string modelSaveName(const std::string& path) {
  // Case does not matter for the test, so "m.QMODEL" is kept, while "m" becomes "m.qModel".
  return hasExtension(path, "qmodel") ? path : path + ".qModel";
}

// Builds the key of a data file below "データ". The result uses backslashes and does not include
// userRoot; on failure it is empty and error holds the text for the user.
std::string treeSaveKey(const std::string& folder, const std::string& name, const std::string& userRoot,
                        std::string& error) {
  std::string key = folder + "\\" + name;
  if (!hasExtension(key, "qdt")) key += ".qdt";
  const std::string top = "データ";
  // The separator is part of the test, so a folder that merely begins with the same letters, such
  // as "データ2", is refused.
  if (key.rfind(top + "\\", 0) != 0) {
    error = "名前は，「データ」からはじめて下さい";
    return "";
  }
  // Resolve "." and ".." so that the key cannot leave the data area.
  std::vector<std::string> parts;
  size_t start = 0;
  // Running up to and including key.size() handles the last element, which has no separator after
  // it. Empty elements from doubled separators are dropped below.
  while (start <= key.size()) {
    size_t end = key.find_first_of("\\/", start);
    if (end == std::string::npos) end = key.size();
    const std::string part = key.substr(start, end - start);
    // Each ".." takes back the element before it: "データ\a\..\b.qdt" leaves "データ" and "b.qdt". With
    // nothing left to take back the name is refused.
    if (part == "..") {
      if (parts.empty()) {
        error = "データ名が正しくありません";
        return "";
      }
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // The first test saw only the raw text, so the top folder is checked again. "データ\..\x.qdt" is
  // down to one element and fails, and "データ\..\other\x.qdt" fails because it now starts with
  // "other".
  if (parts.size() < 2 || parts.front() != top) {
    error = "データ名が正しくありません";
    return "";
  }
  std::string resolved;
  for (const auto& p : parts) resolved += (resolved.empty() ? "" : "\\") + p;
  const fs::path target = fs::path(userRoot) / platform::toSlashPath(resolved);
  std::error_code ec;
  // The target folder must exist already; it is not created here.
  if (!fs::is_directory(target.parent_path(), ec)) {
    error = "「データ」以下のフォルダ名が存在しません";
    return "";
  }
  // Clears whatever the caller's string held, so an empty error goes with a usable key.
  error.clear();
  return resolved;
}

// Gives one path for each output. With "データ\r.qdt" and the outputs "train" and "test" the files
// are "r.train.qdt" and "r.test.qdt" under the user root; with one output or none the key is used
// unchanged.
std::vector<std::string> treeSaveTargets(const std::string& key, const std::vector<std::string>& outputNames,
                                         const std::string& userRoot) {
  const std::string whole = userRoot + "/" + platform::toSlashPath(key);
  if (outputNames.size() <= 1) return {whole};
  // Cuts off the four characters of ".qdt". The key must therefore end in that extension, in any
  // case, as treeSaveKey() ensures.
  const std::string stem = whole.substr(0, whole.size() - 4);
  std::vector<std::string> out;
  for (const auto& o : outputNames) out.push_back(stem + "." + o + ".qdt");
  return out;
}

namespace {

// What a result save that failed tells: the file the disk refused and why,
// else that there was no result to save.
std::string saveFailureText(const std::string& refused) {
  return refused.empty() ? "結果が存在されませんでした" : platform::frameText<platform::Frame::ResultNotSaved>(refused);
}

}  // namespace

void mnuIconSave(PrjFlow& f) {
  qelNode* nd = nodeWithResult(f);
  if (!nd) return;
  // An add-on node may save its result in its own way. When that call answers true the command is
  // done, and the general dialog is not shown.
  if (nd->isAddOnProcIcon() && addon::saveZeltoModelResult(nd, "csv")) return;
  frmSaveToTxtDialog dlg(&f);
  dlg.loadObject(nd->captionN(), Module1::lastSaveFolder);
  dlg.move(int(f.width() * 0.4), int(f.height() * 0.4));
  platform::execModal(dlg);
  // Leaving the dialog without a file name is treated like pressing cancel.
  if (dlg.cancelButtonIsPressed || dlg.m_filePath.empty()) return;
  const std::string path = textSaveName(dlg.m_filePath);
  // Filled by the save with the file the disk would not take. If it is still empty after a
  // failure, the message says instead that there was no result.
  std::string refused;
  if (!rs::writeResultToText(*nd, path, true, dlg.m_seperatorStr, dlg.m_precisionStr, dlg.m_dbQt ? 1 : 0,
                             dlg.m_includeHeader, refused)) {
    platform::msgBox(saveFailureText(refused));
  } else {
    // This dialog does not go through askSavePath(), so the folder is remembered here, and only
    // after a successful save.
    Module1::lastSaveFolder = fs::path(platform::toSlashPath(path)).parent_path().string();
  }
  afterDialogSave();
}

void mnuPrjIconFuncBinarySave(PrjFlow& f) {
  qelNode* nd = nodeWithResult(f);
  if (!nd) return;
  // As with the text save, an add-on node that handles the request itself ends the command before
  // the file dialog.
  if (nd->isAddOnProcIcon() && addon::saveZeltoModelResult(nd, "qdt")) return;
  const std::string path = askSavePath(f, nd->captionN(), "データファイル (*.qdt)|*.qdt");
  if (path.empty()) return;
  std::string refused;
  if (!rs::writeResultToBinary(*nd, platform::toSlashPath(path), true, refused))
    platform::msgBox(refused.empty() ? "結果が存在しません" : saveFailureText(refused));
  afterDialogSave();
}

void mnuIconSaveRule(PrjFlow& f) {
  // Unlike the other saves this does not ask for a result first; a missing rule file is noticed by
  // the save call and reported then.
  qelNode* nd = f.curNode();
  if (!nd) return;
  const std::string path = askSavePath(f, "", "データファイル (*.rul)|*.rul");
  if (path.empty()) return;
  if (!rs::saveDecisionRuleToText(*nd, platform::toSlashPath(path))) platform::msgBox("ルールファイルが存在しません");
  afterDialogSave();
}

void mnuIconSaveRuleTable(PrjFlow& f) {
  qelNode* nd = nodeWithResult(f, "保存可能な結果が存在しません");
  if (!nd) return;
  // The table lies beside the first output's file under the same stem, so "n5.qdt" leads to
  // "n5.rtb". When the real result path is empty, the node's own path for output 1 is used.
  std::string first = nd->getMyRealResultQdtPath(1);
  if (first.empty()) first = nd->myNodeQdtPathName(outputName(*nd, 1));
  const fs::path firstPath(platform::toSlashPath(first));
  const std::string rtb = (firstPath.parent_path() / (firstPath.stem().string() + ".rtb")).string();
  std::error_code ec;
  if (!fs::is_regular_file(rtb, ec)) {
    platform::msgBox("保存可能なファイルが存在しません");
    return;
  }
  // The sorted copy is written to a temporary file, so the node's own table stays untouched.
  const std::string temp = Module1::makeUniqTempPath(initGS::systemTemp, "qdt");
  if (temp.empty()) return;
  const std::string script =
      platform::tableCopyScript(platform::toSlashPath(rtb), "10,int,str,str,dbl,dbl,str,dbl,dbl,str,int",
                                platform::toSlashPath(temp), "a=sort(a,1,2,0);");
  if (script.empty()) {
    // An empty script means that one of the two paths cannot be written in script text. If the
    // temporary path fits, the table's path must be the one to name.
    platform::msgBox(platform::unscriptablePathText(platform::fitsScriptText(rtb) ? temp : rtb));
    return;
  }
  if (execution::scriptRun::runExprEvalOnText(script, "a", nd->captionN()) && fs::is_regular_file(temp, ec))
    addFileIcon(f, *nd, 1, nd->captionN() + " RuleTable", 0, temp);
  // Removed after the icon was made, and also when the script failed, so no partial copy stays
  // behind.
  fs::remove(temp, ec);
}

void mnuPrjIconFuncResultAsSObj(PrjFlow& f) {
  qelNode* nd = nodeWithResult(f);
  if (!nd) return;
  // The result check was made on the module itself; from here on the sub-project's output node
  // takes its place and supplies both the data and the output names.
  nd = resultNode(nd);
  if (!nd) return;
  const std::string name = platform::inputBox("Sオブジェクトの名前を入力してください。", "結果をSオブジェクトとして保存");
  if (name.empty()) return;
  const int n = outputCount(*nd);
  for (int i = 1; i <= n; ++i) {
    auto r = nd->getResultData(i);
    // A single output takes the name as typed. With several, the output's name is added: "res"
    // becomes "res.train" and "res.test". Outputs without data are passed over.
    if (r) r->getDataAsSObjName(n == 1 ? name : name + "." + outputName(*nd, i), &f);
  }
}

void mnuPrjIconFuncResultAsDBAccess(PrjFlow& f) {
  qelNode* nd = nodeWithResult(f);
  if (!nd) return;
  const std::string chosen = askSavePath(f, "", "Access File (*.mdb)|*.mdb", "アクセスファイルを選択する");
  if (chosen.empty()) return;
  const std::string path = platform::toSlashPath(chosen);
  std::error_code ec;
  // Although the choice is made in a save dialog, the database must already exist; a new name is
  // refused here.
  if (!fs::is_regular_file(path, ec)) {
    platform::msgBox("アクセスファイル " + chosen + " が存在しません.");
    return;
  }
  std::string password;
  // The password is asked for only when the file needs one, and an empty entry then ends the
  // command like a cancel.
  if (datasheet::DBDriver().needPasswordOnAccessFile(path)) {
    password = platform::inputBox("パスワードを入力してください.", "パスワード入力");
    if (password.empty()) return;
  }
  const std::string table = platform::inputBox("出力するテーブル名を入力してください.", "結果をアクセスファイルに保存");
  if (table.empty()) return;
  // Access files are read only here: the save refuses them with its message.
  if (!rs::saveResultToDB(*nd, rs::kDbAccess, path, "", password, table)) platform::msgBox("結果が存在しません.");
}

void mnuPrjIconFuncResultAsDBODBC(PrjFlow& f, int /*kind*/) {
  qelNode* nd = nodeWithResult(f);
  if (!nd) return;
  // Both the ODBC and the DB2 item choose among every ODBC data source.
  SelectDBFrm dlg(&f);
  dlg.setInit(rs::kDbOdbc);
  platform::execModal(dlg);
  std::string source, user, password;
  // False means that no data source was taken from the dialog, so nothing is opened.
  if (!dlg.setDB(source, user, password)) return;
  datasheet::DBDriver driver;
  // The connection is tried before the table name is asked for, so a wrong source or password ends
  // the command early.
  if (!driver.openCheckODBC(source, user, password)) return;  // the driver printed its error
  const std::string table = platform::inputBox("出力するテーブル名を入力してください。", "結果をデータベースに保存");
  if (table.empty()) return;
  std::string refused;
  if (!rs::saveResultToDB(*nd, rs::kDbOdbc, source, user, password, table, &refused))
    platform::msgBox(refused.empty() ? "結果が存在しません." : saveFailureText(refused));
}

void mnuPrjIconFuncResultAsDataIcon(PrjFlow& f) {
  qelNode* nd = nodeWithResult(f);
  if (!nd) return;
  int made = 0;
  std::error_code ec;
  for (int i = 1; i <= outputCount(*nd); ++i) {
    const std::string file = platform::toSlashPath(nd->getMyRealResultQdtPath(i));
    // Outputs whose file is missing are skipped without a message; only when none is left does the
    // box at the end appear.
    if (file.empty() || !fs::is_regular_file(file, ec)) continue;
    ++made;
    // The position follows the number of icons made, not the output number. If only outputs 1 and
    // 3 have files, their icons take places 1 and 2 with no gap.
    addFileIcon(f, *nd, made, nd->captionN() + " " + outputName(*nd, i) + ".qdt", 0, file);
  }
  if (made == 0) platform::msgBox("保存可能な結果が存在しません");
}

void mnuMakeAModelIcon(PrjFlow& f) {
  qelNode* nd = nodeWithResult(f);
  if (!nd) return;
  try {
    const std::string temp = Module1::makeUniqTempPath(initGS::systemTemp, "qModel");
    if (temp.empty()) return;
    // An ensemble is described by a ".modlist" file and a single model by a ".mod" file, both
    // named after the node's info file.
    const std::string desc = infoFolderFile(*nd, nd->isEnsembleModel() ? ".modlist" : ".mod");
    const std::string failed = initGS::packModelFile(&f, nd->capType, desc, nd->getMyInfoFullPath(), temp, nd->captionN());
    // The packing call answers with a text about what failed; an empty answer means that the model
    // file was written.
    if (!failed.empty()) {
      nodeservice::prtMessage("モデルアイコンを作成できませんでした：" + failed + "。");
      return;
    }
    std::error_code ec;
    if (fs::is_regular_file(temp, ec)) addFileIcon(f, *nd, 1, nd->captionN(), nodekind::DataModel, temp);
    fs::remove(temp, ec);
  } catch (...) {
    // Also catches what the file system calls throw, so a failure here reaches the user as a
    // message and does not leave the menu command.
    nodeservice::prtMessage("モデルアイコンを作成できませんでした。");
    platform::logCaught("making a model icon");
  }
}

void mnuSaveModel(PrjFlow& f) {
  qelNode* nd = nodeWithResult(f);
  if (!nd) return;
  const std::string chosen = askSavePath(f, "", "データファイル (*.qModel)|*.qModel");
  if (chosen.empty()) return;
  const std::string path = platform::toSlashPath(chosen);
  std::string desc = infoFolderFile(*nd, ".mod");
  std::error_code ec;
  // The ending is chosen by which file exists: ".mod" when it is there, otherwise ".modlist".
  if (!fs::is_regular_file(desc, ec)) desc = infoFolderFile(*nd, ".modlist");
  const std::string failed =
      initGS::packModelFile(&f, nd->capType, desc, nd->getMyInfoFullPath(), modelSaveName(path), nd->captionN());
  if (!failed.empty()) {
    platform::msgBox(platform::frameText<platform::Frame::ModelNotSaved>(failed));
    return;
  }
  // For these two network kinds a readable text is written as well. It is named after the path as
  // chosen, before any extension was added: "m" gives "m.qModel" and "m.txt", while "m.qModel"
  // gives "m.qModel.txt".
  if (nd->capType == nodekind::NeuralNet) Module3::printNNetModel(desc, path + ".txt");
  if (nd->capType == nodekind::RbfNet) Module3::printRbfnModel(desc, path + ".txt");
  afterDialogSave();
}

void mnuPrjIconFuncSaveZelto(PrjFlow& f) {
  if (qelNode* nd = f.curNode()) addon::saveZeltoModelResult(nd, "csv");
}

void mnuObjectViewer(PrjFlow& f) {
  qelNode* nd = f.curNode();
  if (nd && nd->isAddOnProcIcon()) execution::addOnRun::runAddOnActiveX(*nd, false, true);
}

// Imports the node's source text file again, with the kept settings or, with askFormat, without
// them. The settings file is copied aside first and put back if the import or the writing of the
// node's table fails.
void mnuPrjIconDataReRead(PrjFlow& f, bool askFormat) {
  qelNode* nd = f.curNode();
  if (!nd) return;
  const char* title = "Kobix Studio";
  const std::string info = nd->getMyInfoFullPath();
  clsInfoReader reader;
  // Only a node with a readable info file can be imported again, because that file names the
  // source.
  if (!reader.read_info_file(info)) {
    platform::msgBox("再取り込み可能な対象データではありません", platform::vbOKOnly, title);
    return;
  }
  std::error_code ec;
  // The original file is preferred; the plain input file serves only when no original is recorded.
  // Both are trimmed, so an entry of blanks counts as missing.
  std::string source = platform::trimSpace(reader.get_full_content_by_name("input_org_file"));
  if (source.empty()) source = platform::trimSpace(reader.get_full_content_by_name("input_file"));
  const std::string backup = Module1::makeUniqTempPath(initGS::systemTemp, "tmp");
  if (backup.empty()) return;
  // The settings are kept aside first: a failed import puts them back.  A
  // refusal names the user's file, not the copy kept aside.
  if (const int error = platform::copyWholeFile(info, backup)) {
    // A copy that broke off may have left part of a file, which is cleared away before the
    // message.
    platform::removeFailedWrite(backup);
    platform::msgBox(
        platform::frameText<platform::Frame::ReimportFailed>(platform::frameText<platform::Frame::ImportRefused>(
            source.empty() ? nd->captionN() : source, platform::writeFailureReason(error))),
        platform::vbOKOnly, title);
    return;
  }
  // Overwriting is needed because the settings file may still be there, perhaps already changed by
  // the failed import.
  auto restore = [&] { fs::copy_file(backup, info, fs::copy_options::overwrite_existing, ec); };
  bool ok = false;
  if (source.empty()) {
    platform::msgBox("元のテキストファイルが存在しません", platform::vbOKOnly, title);
  } else if (!fs::is_regular_file(platform::toSlashPath(source), ec)) {
    platform::msgBox("元のテキストファイル（" + source + "）が存在しません", platform::vbOKOnly, title);
  } else {
    NodeIOData data;
    data.setInfoPathName(info);
    data.setTxtPathName(source);
    // Takes the old settings away so that the import starts without them. The copy set aside is
    // then the only one left until the import has finished.
    if (askFormat) fs::remove(info, ec);
    // Both marks are cleared right before the import, so what is read from them afterwards
    // concerns this import and not an earlier run.
    Module2::setRunEndTold(false);
    runFailure::forgetServerLoss();
    try {
      ok = data.getDataAsDataSheetPointer(&f) != 0;
    } catch (...) {
      // Any exception counts as a failed import, so the settings are still restored below.
      ok = false;
    }
    int refusal = 0;  // the errno of the node's table the disk refused
    if (ok) {
      // A successful import is not enough: the table must also reach the node's own file for
      // output 1. An empty path means that it did not, and refusal may then hold the reason.
      ok = !data.getDataAsQdtPath(nd->myNodeQdtPathName(outputName(*nd, 1)), &f, &refusal).empty();
      // Nodes fed by this one computed their results from the former data, so those are dropped.
      for (qelNode* child : nd->getChildNode()) child->funForgetResult(false, false);
    }
    if (!ok) {
      // The settings go back before any box is shown. The messages then run from the most exact
      // reason to the least, and at most one of them appears.
      restore();
      // The server lets go of what the failed import left in its data store
      // (a refused write holds the disk until then); every run connects anew.
      modTransDataFormat::disconnectDllRunNode();
      // An import refused with its reason (the user's file and why) or
      // stopped has told its end: no box that says less follows it.  One
      // whose node-run server ended under it is told by the node's name.
      if (refusal != 0)
        platform::msgBox(
            platform::frameText<platform::Frame::ReimportFailed>(
                platform::frameText<platform::Frame::ImportRefused>(source, platform::writeFailureReason(refusal))),
            platform::vbOKOnly, title);
      else if (runFailure::lastRunLostServer() && !Module2::runEndTold())
        platform::msgBox("同形式での再取り込みに失敗しました。\r\n" + runFailure::lostServerImportLine(nd->name),
                         platform::vbOKOnly, title);
      else if (!askFormat && !Module2::runEndTold())
        platform::msgBox("同形式での再取り込みに失敗しました", platform::vbOKOnly, title);
    }
  }
  // Reached after success and failure alike, once the copy is no longer needed for restoring.
  fs::remove(backup, ec);
}

void install() {
  auto& fc = flowCommands();
  auto previous = fc.menuCommand;
  // Puts this file's commands in front of the handler found at connecting time. Each match returns
  // at once, and unknown names travel on with their argument.
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    if (command == "mnuIconSave") return mnuIconSave(f);
    if (command == "mnuPrjIconFuncBinarySave") return mnuPrjIconFuncBinarySave(f);
    if (command == "mnuIconSaveRule") return mnuIconSaveRule(f);
    if (command == "mnuIconSaveRuleTable") return mnuIconSaveRuleTable(f);
    if (command == "mnuPrjIconFuncResultAsSObj") return mnuPrjIconFuncResultAsSObj(f);
    if (command == "mnuPrjIconFuncResultAsDBAccess") return mnuPrjIconFuncResultAsDBAccess(f);
    if (command == "mnuPrjIconFuncResultAsDBODBC") return mnuPrjIconFuncResultAsDBODBC(f, arg);
    if (command == "mnuPrjIconFuncResultAsDataIcon") return mnuPrjIconFuncResultAsDataIcon(f);
    if (command == "mnuMakeAModelIcon") return mnuMakeAModelIcon(f);
    if (command == "mnuSaveModel") return mnuSaveModel(f);
    if (command == "mnuPrjIconFuncSaveZelto") return mnuPrjIconFuncSaveZelto(f);
    if (command == "mnuObjectViewer") return mnuObjectViewer(f);
    // Here arg chooses between the two forms of re-import: 0 keeps the settings, any other value
    // drops them first.
    if (command == "mnuPrjIconDataReRead") return mnuPrjIconDataReRead(f, arg != 0);
    if (previous) previous(f, command, arg);
  };
}

}  // namespace prjresult
