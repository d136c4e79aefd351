/*
 * Keeps one S-PLUS graph sheet, worked on in two ways: by calls on the object in sheet_ and by S
 * commands sent as text through modSplus, which name the sheet by sheetName(). A load opens a
 * saved file or makes a new sheet, then rebuilds the page tabs. Making a plot runs in a fixed
 * order: the user's choice gives a table row, the row gives the S command, and the finished plot
 * object is looked up for its dialog. Before S-PLUS 6 the sheet is also saved and reopened from
 * its file, and queryUnload copies it back on close.
 */
#include "execution/GraphSheetPages.h"

#include <filesystem>

#include "execution/modSplus.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/Module1Outside.h"
#include "outside/OutsideObjects.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"
#include "platform/FailureLog.h"
#include "model/NodeServices.h"

namespace fs = std::filesystem;

namespace execution {

namespace {

constexpr const char* kLoadFailed = "グラフの読み込みに失敗しました。";

// Names and paths enter a command as quoted data through this. Where the S object's name stands
// bare in a command it is code, so checkSName has to pass it first.
std::string lit(const std::string& text) { return modSplus::sStringLiteral(text); }
// A path of this program as it opens it (an old project's Windows form read with slashes).
std::string asLocal(const std::string& path) { return platform::localPath(path); }
std::string embeddingClass() { return initGS::readSplusRegistry("EmbeddedGSTypeName"); }
// The border for the file handling: below 6 the sheet is saved and reopened here, while save-as
// and print go through S commands. A version still at 0 counts as before 6.
bool beforeVersion6() { return Module1::splusMajorVersion < 6; }

}  // namespace

GraphSheetPages::GraphSheetPages() = default;

// Closes without saving. The write-back into the graph file happens only in queryUnload, so that
// has to run first if the sheet's changes are to be kept.
GraphSheetPages::~GraphSheetPages() { closeSheet(); }

// Empty both without a sheet and when the sheet's call throws, so a caller cannot tell the two
// apart.
std::string GraphSheetPages::sheetName() const {
  if (!sheet_) return {};
  try {
    return sheet_->newName();
  } catch (...) {
    return {};
  }
}

// sheet_ is emptied before close() runs, so a close that fails leaves no dead sheet behind and a
// second call returns at once.
void GraphSheetPages::closeSheet() {
  if (!sheet_) return;
  auto sheet = std::move(sheet_);
  platform::attempt([&] { sheet->close(); });
}

// The held sheet is closed before the new one is asked for. After a false answer there is no sheet
// at all, not the former one.
bool GraphSheetPages::embedFile(const std::string& file) {
  closeSheet();
  auto app = Module1::getSplusApp();
  if (app) sheet_ = app->openGraphSheet(file, embeddingClass());
  return sheet_ != nullptr;
}

// name, path and parentIsSysFun are set before anything can fail; adding a plot, printing and
// closing work from them later. An existing graph file wins: it is reopened and no plot is made.
// The object's name is not checked on that way, which is why mnuAddPlot checks it again.
bool GraphSheetPages::loadGS(const std::string& sObject, const std::string& graphFile, bool sysFun) {
  name = sObject;
  path = graphFile;
  parentIsSysFun = sysFun;
  if (platform::fileExists(graphFile)) return initGGS(graphFile, sObject, false);

  // The S object enters the commands as code: only a syntactic S name may.
  if (!sObject.empty() && !modSplus::checkSName(sObject)) return false;
  // The S session draws and saves the sheet itself, so no chooser appears. initGGS comes last
  // because it opens the file that the save command is to write. With an empty sObject the plot
  // command is left out and only the save and the clearing run.
  if (sysFun) {
    if (!sObject.empty()) modSplus::callSCommand("plot(" + sObject + ")");
    modSplus::sourceSCommand("kbxSaveCurGraphSheet(" + lit(asLocal(graphFile)) + ")");
    modSplus::sourceSCommand("kbxClearGS()");
    return initGGS(graphFile, sObject, false);
  }
  if (sObject.empty()) return false;

  try {
    closeSheet();
    auto app = Module1::getSplusApp();
    if (app) sheet_ = app->newGraphSheet(embeddingClass());
    if (!sheet_) return false;
    makTabStrip();
    std::string memo;
    const int row = chooseRow(memo);
    if (row <= 0) return false;
    plotCommands(row, false);
    std::string plot;
    // Rows count from 1 and the table from 0, so row 3 reads entry 2. col[3] is the class of the
    // plot object; col[2], used in plotCommands, is the start of the command that makes it.
    const std::string plotClass = initGS::graphSheetTable()[row - 1].col[3];
    if (!getPlotObject(plot, plotClass, "$1$1")) return false;
    // The dialog works on an existing plot object, so it can come only after plotCommands and a
    // successful lookup.
    sheet_->showDialog(plotClass, plot, windowHandle);
    updateDataSetTitle(true);
    if (beforeVersion6()) {
      // The save must come before embedFile, which closes the sheet just drawn before it opens the
      // file.
      const std::string save = "guiSave(classname=\"GraphSheet\",Name=" + lit(sheetName()) +
                               ",FileName=" + lit(asLocal(graphFile)) + ");";
      if (!modSplus::callSCommandWithWarning(save, "loadGS2")) return false;
      if (!modSplus::callSCommandWithWarning(";", "loadGS2")) return false;
      // From here on the window holds the saved file.
      if (!embedFile(graphFile)) return false;
    }
    selectTab(current_);
    // Set only at the very end, so a load that fails on the way leaves memoN and the caption as
    // they were.
    memoN = memo;
    caption = memo;
    return true;
  } catch (...) {
    return false;
  }
}

// A cancelled chooser and an unknown type pair both give 0, and callers stop on any row <= 0. Only
// the cancel sets the flag, which queryUnload reads to close without writing back. memo is filled
// only for a row that was found, as "<graph type>: <plot type>".
int GraphSheetPages::chooseRow(std::string& memo) {
  std::string graphType, plotType;
  if (!sheet_->chooseGraphAndPlotType(graphType, plotType, windowHandle)) {
    cancelled = true;
    return 0;
  }
  const int row = initGS::findGraphSheetRow(graphType, plotType);
  if (row < 0) {
    platform::msgBox("Graph Type or Plot Type not found");
    return 0;
  }
  memo = graphType + ": " + plotType;
  return row;
}

// The object is plotted under its own name, so its contents are swapped out and back. For an
// object abc: abc is copied to qelTempGSPageTemp, abc becomes the small frame, the plot is made
// with DataSet="abc", the frame's data window is closed, and abc is filled again from the copy.
// The copy must be first, since the next command overwrites abc.
void GraphSheetPages::plotCommands(int row, bool addToGraph1) {
  const std::string& s = name;
  const std::string sheet = sheetName();
  modSplus::sourceSCommand("qelTempGSPageTemp <- " + s);
  // While the plot is made the object is a three-row frame with its first
  // column's name; the data comes back afterwards.
  modSplus::sourceSCommand("qelTempGSPageTempFoo <- names(" + s + ")[1]; " + s + "<- data.frame(a=1:3); names(" + s +
                           ")<- qelTempGSPageTempFoo; rm(qelTempGSPageTempFoo)");
  // col[2] has to be a call left open, without its closing parenthesis: the arguments are appended
  // here and the last piece closes it. With addToGraph1 that piece also names graph 1, so the plot
  // joins the existing graph.
  modSplus::sourceSCommand(initGS::graphSheetTable()[row - 1].col[2] + ",DataSet=" + lit(s) +
                           ",GraphSheet=" + lit(sheet) + (addToGraph1 ? ", Graph=\"1\")" : ")"));
  modSplus::sourceSCommand("guiClose(\"DataFrame\"," + lit(s) + ")");
  if (addToGraph1) modSplus::sourceSCommand(";");
  // Has to be last: the rm drops the copy, which holds the real data while the small frame is in
  // place.
  modSplus::sourceSCommand(s + "<-qelTempGSPageTemp; rm(qelTempGSPageTemp)");
}

bool GraphSheetPages::initGGS(const std::string& graphFile, const std::string& sObject, bool protect) {
  path = graphFile;
  try {
    // A missing sheet is thrown so that it ends in the same message and false answer as a call
    // that fails by exception.
    if (!embedFile(graphFile)) throw std::runtime_error("no sheet");
    makTabStrip();
    name = sObject;
    addPlotItemShown = !protect;
    openItemShown = !protect;
    updateDataSetTitle(false);
    return true;
  } catch (...) {
    platform::msgBox(kLoadFailed);
    return false;
  }
}

// Folder "/work" and file name "g1" give the path "/work/g1.sgr". Unlike initGGS this sets neither
// name nor the menu items, and it leaves the data set title alone.
bool GraphSheetPages::initGS(const std::string& folder, const std::string& fileName) {
  pathLabel = folder;
  if (pathLabel.empty() || pathLabel.back() != '/') pathLabel += "/";
  nameLabel = fileName;
  caption = fileName + "(Graph Sheet)";
  // The print command works on `path`; it is this file.
  path = pathLabel + nameLabel + ".sgr";
  try {
    if (!embedFile(path)) throw std::runtime_error("no sheet");
    makTabStrip();
    return true;
  } catch (...) {
    platform::msgBox(kLoadFailed);
    return false;
  }
}

// Goes back to the first page each time. Without a sheet the list stays empty, and selectTab then
// does nothing.
void GraphSheetPages::makTabStrip() {
  tabs_.clear();
  if (sheet_) tabs_ = sheet_->pages();
  current_ = 0;
  selectTab(current_);
}

// An index outside the list, which is any index while the list is empty, leaves the current tab
// unchanged.
void GraphSheetPages::selectTab(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  current_ = index;
  if (sheet_) platform::attempt([&] { sheet_->setCurrentPage(tabs_[index]); });
}

// Creating takes two commands, one for the comment with its title and one for its place and font
// size. Otherwise only the title is changed, and only when the sheet already has the comment.
void GraphSheetPages::updateDataSetTitle(bool create) {
  if (create) {
    modSplus::sourceSCommand("guiCreate( \"CommentDate\", Name = \"qelDataSetName\",Title = " + lit(dataSetName) +
                             ", FillColor = \"Transparent\")");
    modSplus::sourceSCommand(
        "guiModify( \"CommentDate\", Name = \"qelDataSetName\",xPosition = \"0.0879121\", "
        "yPosition = \"0.101099\",FontSize = \"12\")");
    return;
  }
  platform::attempt([&] {
    if (sheet_ && sheet_->hasObject("qelDataSetName", sheetName() + "$1"))
      modSplus::sourceSCommand("guiModify(\"CommentDate\", name = \"qelDataSetName\", title = " + lit(dataSetName) +
                               ")");
  });
}

// plot is written only when the object was found, so a false answer leaves the caller's value as
// it was. A blank sheet name or suffix is refused before the sheet is asked.
bool GraphSheetPages::getPlotObject(std::string& plot, const std::string& plotClass, const std::string& suffix) {
  try {
    const std::string sheet = platform::trimBlanks(sheetName());
    const std::string tail = platform::trimBlanks(suffix);
    if (!sheet_ || plotClass.empty() || sheet.empty() || tail.empty()) return false;
    const std::string at = sheet + "$" + tail;
    if (!sheet_->hasObject(plotClass, at)) return false;
    plot = at;
    return true;
  } catch (...) {
    return false;
  }
}

// Tries plot numbers 1, 2, 3 and so on until one is not found. With two plots the third lookup
// fails, count is 2 and plot holds the second. A gap in the numbers would end the walk early.
bool GraphSheetPages::getLastPlotObject(std::string& plot, const std::string& plotClass, int& count) {
  count = 0;
  std::string found;
  while (getPlotObject(found, plotClass, "$1$" + std::to_string(count + 1))) {
    plot = found;
    ++count;
  }
  return count > 0;
}

void GraphSheetPages::mnuOpen() {
  if (sheet_ && !platform::attempt([&] { sheet_->openInSplus(); }))
    nodeservice::prtMessage("グラフシートを S-PLUS で開くことができませんでした。");
}

void GraphSheetPages::mnuAddPlot() {
  // plotCommands puts the name into commands as code and overwrites the object for a while, so the
  // name must be a syntactic one and the object must exist.
  if (!modSplus::checkSName(name) || !modSplus::sObjectExists(name)) {
    platform::msgBox("dataset not found");
    return;
  }
  if (!sheet_) return;
  try {
    std::string memo;
    const int row = chooseRow(memo);
    if (row <= 0) return;
    plotCommands(row, true);
    std::string plot;
    int count = 0;
    const std::string plotClass = initGS::graphSheetTable()[row - 1].col[3];
    // The added plot is taken to be the last one of its class in graph 1; its dialog is the one
    // shown next.
    if (!getLastPlotObject(plot, plotClass, count)) return;
    sheet_->showDialog(plotClass, plot, windowHandle);
    try {
      initGS::myDeleteFile(path);
      const std::string save = "guiSave(classname=\"GraphSheet\",Name=" + lit(sheetName()) +
                               ",FileName=" + lit(asLocal(path)) + ");";
      // A refused save returns before memoN and the caption change, so the window keeps its former
      // caption.
      if (!modSplus::callSCommandWithWarning(save, "loadGS2")) return;
      modSplus::sourceSCommand(";");
    } catch (...) {
      nodeservice::prtMessage(platform::frameText<platform::Frame::GraphSheetNotSaved>());
      platform::logCaught("saving the graph sheet before adding a plot");
    }
    if (beforeVersion6()) embedFile(path);
    // A reopened sheet is a new object, so the page chosen before is set on it again.
    selectTab(current_);
    memoN = memo;
    caption = memo;
  } catch (...) {
    nodeservice::prtMessage("グラフを追加できませんでした。");
    platform::logCaught("adding a plot");
  }
}

bool GraphSheetPages::saveAsNeedsSplus() {
  if (beforeVersion6()) return false;
  platform::msgBox("SPLUSバージョン6.0以後のファイル保存は、「S-PLUSへ」を使ってください。");
  return true;
}

bool GraphSheetPages::printNeedsSplus() {
  if (beforeVersion6()) return false;
  platform::msgBox("SPLUSバージョン6.0以後のグラフ印刷は、「S-PLUSへ」を使ってください。");
  return true;
}

// Only the last three characters are compared, without the dot. The size test comes first because
// size() - 3 would wrap round for a shorter name.
void GraphSheetPages::saveAsPicture(const std::string& file) {
  // The extension test is exact: "x.JPG" is no picture name.
  const auto endsWith = [&](const char* ext) { return file.size() >= 3 && file.compare(file.size() - 3, 3, ext) == 0; };
  if (!endsWith("jpg") && !endsWith("gif") && !endsWith("bmp")) return;
  const std::string sheet = sheetName();
  modSplus::callSCommand("export.graph(FileName = " + lit(asLocal(file)) + ",Name = " + lit(sheet) +
                         ",Height = \"8\",Width = \"12\")");
  modSplus::callSCommandWithWarning("guiRemove(classname=\"GraphSheet\",Name=" + lit(sheet) + ")", "mnuSaveAs");
}

// Prints the file at path, not the sheet held in sheet_, so the paper shows what was last saved
// there.
void GraphSheetPages::mnuPrint() {
  // The window's graph file, and its name as S-PLUS knows the opened sheet.
  const std::string file = asLocal(path);
  // For "/work/g1.sgr" this is "g1": the print and close commands name the sheet "g1.sgr", and the
  // data sheet closed at the end is "g1".
  const std::string base = fs::path(file).stem().string();
  if (file.empty()) return;
  if (!modSplus::callSCommandWithWarning("guiOpen(classname=\"GraphSheet\", FileName=" + lit(file) + ")",
                                         "mnuPrint_Click1"))
    return;
  if (!modSplus::callSCommandWithWarning("guiPrint(classname=\"GraphSheet\", name=" + lit(base + ".sgr") + ")",
                                         "mnuPrint_Click2"))
    return;
  modSplus::executeWithFlush("guiClose(classname=\"GraphSheet\", name=" + lit(base + ".sgr") + ")", "mnuPrint_Click");
  modSplus::executeWithFlush("guiClose(classname=\"DataSheet\", name=" + lit(base) + ")", "mnuPrint_Click");
}

void GraphSheetPages::queryUnload() {
  // In these cases nothing is written back. The rest of the method needs a held sheet and an
  // S-PLUS before 6.
  if (Module1::splusMajorVersion > 5 || cancelled || parentIsSysFun || !sheet_) {
    closeSheet();
    return;
  }
  // The sheet is saved to a temporary file first, so a save that fails leaves the graph file
  // untouched.
  const std::string temp = asLocal(initGS::systemTemp) + "/qelGraphTempSheet.sgr";
  const std::string sheet = sheetName();
  platform::attempt([&] {
    modSplus::executeWithFlush("guiSave(classname=\"GraphSheet\",Name=" + lit(sheet) + ",FileName=" + lit(temp) + ");",
                               "loadGS2");
    modSplus::executeWithFlush("guiRemove(classname=\"GraphSheet\",Name=\"qelGraphTempSheet\")", "loadGS2");
    modSplus::executeWithFlush("guiClose(classname=\"DataSheet\", name=" + lit(name) + ")", "loadGS2");
    modSplus::executeWithFlush("guiClose(classname=\"GraphSheet\", name=" + lit(sheet) + ")", "loadGS2");
  });
  // Comes after the commands, which address the sheet by name while it is still open, and it runs
  // even when one of them failed.
  closeSheet();
  // Only a copy S-PLUS really wrote replaces the graph file.
  if (platform::fileExists(temp)) {
    // Copy and delete are tried separately, so the temporary file goes even when the copy fails;
    // the test above would otherwise find it at the next close.
    platform::attempt([&] { initGS::myCopyFile(temp, path); });
    platform::attempt([&] { initGS::myDeleteFile(temp); });
  }
}

}  // namespace execution
