/*
 * Drives a node object through automation calls, as a client would, and reports each step in
 * message boxes. selfTestOf picks the test for a ProgID and binds the folder and the node maker
 * into a closure that the program runs later. Each test runs inside framed, writes its property
 * file, makes the node, calls members by name and reads their answers back from the argument list
 * by position. A failed step usually shows its own box and ends the test with false, after which
 * the caller shows the general failure message. The tests leave their files in the given folder.
 */
#include "nodeservers/zelto/gui/ZeltoSelfTests.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/qt/InputBox.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace zelto {
namespace {

constexpr const char* kCrLf = "\r\n";

void box(const std::string& text) { platform::msgBox(text, platform::vbOKOnly); }

// "testProperty.txt" of the program folder with the keys given, in order.
std::string writeTestProperty(const std::string& folder, const std::vector<std::string>& keys) {
  const std::vector<std::pair<std::string, std::string>> values{
      {"systemRoot", folder},
      {"systemCmd", folder + "/Cmd"},
      {"systemTemp", folder + "/temp"},
      {"systemIcon", folder + "/Icon"},
      {"systemUserRoot", folder + "/default"}};
  std::vector<std::string> lines;
  // The outer loop runs over the keys, so the file follows the caller's order and not the table's.
  // With folder "/a", the key "systemCmd" gives the lines "==systemCmd==" and "/a/Cmd"; a key
  // missing from the table gives no lines.
  for (const std::string& key : keys)
    for (const auto& [name, value] : values)
      if (name == key) {
        lines.push_back("==" + key + "==");
        lines.push_back(value);
      }
  const std::string path = folder + "/testProperty.txt";
  platform::writeTextLines(path, lines);
  return path;
}

// The arguments are passed by non-const reference because members such as getInputInfo answer
// through them; callers read the entries after the call.
bool callBool(const ObjectPtr& node, const char* member, Args& args) {
  return automation::call(node, member, args).toBool();
}

// The element type is part of the array, so strings and handles each need an empty array of their
// own.
Variant emptyStrings() { return Variant(automation::makeArray(std::vector<std::string>{})); }
Variant emptyHandles() { return Variant(automation::makeArray(std::vector<int32_t>{})); }

std::string trueFalse(bool b) { return b ? "True" : "False"; }

// Both projectPath forms of the tests are folders under Work.
std::string projectFolder(const std::string& work, const std::string& relative) {
  const std::string path = work + "/" + relative;
  // Creates missing parents as well and accepts a folder that exists; a real failure throws and
  // ends the test.
  fs::create_directories(path);
  return path;
}

// The shared body of the CSV-data and model-data tests.
struct ExportImportCase {
  // The order matters: testExportImport fills these fields by position. missingLabel begins the
  // message about an absent data file, and kind is the file type named in the closing messages.
  std::string dataFile, missingLabel, exportProject, exportCaption, importCaption, kind;
  bool importIntoExportProject = false;
};

bool runExportImport(const std::string& folder, const std::string& progId, const NodeMaker& makeNode,
                     const ExportImportCase& c) {
  const std::string work = folder + "/Work";
  // Deletes everything under Work, so no result of an earlier run can pass for a new one. The data
  // file lies beside Work, not in it, and survives. An absent folder is no error, but a failed
  // removal throws.
  fs::remove_all(work);
  fs::create_directories(work);
  const std::string info = work + "/qelNode77.ifo";
  const std::string data = folder + "/" + c.dataFile;
  if (!platform::fileExists(data)) {
    box(c.missingLabel + data + " が存在しません。");
    return false;
  }
  // The info file holds one line, the path of the data file. It is read again after the import to
  // learn which path it names then.
  platform::writeTextLines(info, {data});
  const std::string property =
      writeTestProperty(folder, {"systemRoot", "systemCmd", "systemTemp", "systemIcon", "systemUserRoot"});
  ObjectPtr node = makeNode(progId);
  const std::string exportProject = projectFolder(work, c.exportProject);
  // The positions are property file, info file, project folder, caption and an empty object
  // reference; the import below uses the same layout.
  Args ex{Variant(property), Variant(info), Variant(exportProject), Variant(c.exportCaption), Variant(ObjectPtr())};
  if (!callBool(node, "export", ex)) {
    box("export() が False を返しました。");
    return false;
  }
  // The model case imports from the folder it exported to, the CSV case from Work itself.
  const std::string importProject = c.importIntoExportProject ? exportProject : work;
  Args im{Variant(property), Variant(info), Variant(importProject), Variant(c.importCaption), Variant(ObjectPtr())};
  if (!callBool(node, "import", im)) {
    box("import() が False を返しました。");
    return false;
  }
  const auto lines = platform::readTextLines(info);
  // An unreadable or empty info file gives an empty path, which the boxes below then show.
  const std::string path = lines && !lines->empty() ? lines->front() : std::string();
  box("Import() 後の " + c.kind + " ファイルのパスは" + kCrLf + path + kCrLf + "です。");
  if (!platform::fileExists(path))
    box("Import() 後の " + c.kind + " ファイルのパス" + kCrLf + path + kCrLf + "が存在しません。");
  return true;
}

// The frame every test shares: its begin and end boxes around the steps.
bool framed(const std::string& name, const std::function<bool()>& steps) {
  box("begin of " + name + "()");
  // On failure the end box is left out, so the user sees the failed step's message and then the
  // caller's. An exception passes through in the same way.
  if (!steps()) return false;
  box("end of " + name + "()");
  return true;
}

}  // namespace

bool testExportImport(const std::string& folder, const std::string& progId, const NodeMaker& makeNode) {
  // Any other ProgID takes the CSV case.
  const bool model = progId == "ZeltoSbm.clsStart";
  ExportImportCase c;
  if (model) {
    c = {"testSbm.sbm", "ZELTOモデルファイル ", "program files/zelto/プロジェクト.testPrj", "captionHoge",
         "captionHoge", "sbm", true};
  } else {
    c = {"testCsv.csv", ".csvファイル ", "ZELTO/プロジェクト/foo.pr0", "dummyCaptionName", "captionHoge", "csv",
         false};
  }
  // Capturing by reference is enough here, since framed runs the steps before it returns.
  return framed("testExportImport", [&] { return runExportImport(folder, progId, makeNode, c); });
}

bool testHasChanged(const std::string& folder, const std::string& progId, const NodeMaker& makeNode) {
  return framed("testHasChanged", [&] {
    const std::string info = folder + "/qelNode77.ifo";
    // The test appends to its file, so it works on a copy and leaves testDat.dat as it was.
    // Overwriting drops the bytes that an earlier run added to the copy.
    const std::string copy = folder + "/testDat_copy.dat";
    std::error_code ec;
    // The error-code form lets a failed copy show its reason in a box instead of throwing out of
    // the test.
    fs::copy_file(folder + "/testDat.dat", copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      box(ec.message());
      return false;
    }
    // A copy can inherit read-only permissions from its source, and the append further down needs
    // write access.
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (!platform::fileExists(copy)) {
      box(".datファイル " + copy + " が存在しません。");
      return false;
    }
    platform::writeTextLines(info, {copy});
    const std::string property = writeTestProperty(folder, {"systemRoot", "systemCmd", "systemIcon"});
    ObjectPtr node = makeNode(progId);
    // A count of -1 with two empty arrays stands for a list that is not given; the group appears
    // twice, before the info file.
    Args load{Variant(property), Variant(int32_t{-1}), emptyStrings(), emptyHandles(),
              Variant(int32_t{-1}), emptyStrings(), emptyHandles(), Variant(info)};
    if (!callBool(node, "loadObject", load)) {
      box("loadObject() が false を返しました。");
      return false;
    }
    Args none;
    // The first check after a load must report a change. The second, with the file untouched, must
    // not, which shows that the node remembered what it saw.
    if (!callBool(node, "hasChanged", none)) {
      box("一番初めの hasChanged() は True を返す必要があります。");
      return false;
    }
    if (callBool(node, "hasChanged", none)) {
      box("二番目の hasChanged() は False を返す必要があります。");
      return false;
    }
    // The node keeps file times to the second: the edit comes in a later
    // second than the check that saw the file, as an editor's would (the
    // file system's clock may trail the wall clock by a few milliseconds).
    const std::time_t seen = std::time(nullptr);
    while (std::time(nullptr) <= seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The temporary stream is closed at the end of this statement, so the two added bytes are in
    // the file before the next check. Binary mode writes them unaltered.
    std::ofstream(copy, std::ios::binary | std::ios::app) << kCrLf;
    if (!callBool(node, "hasChanged", none)) {
      box(std::string("内訳ファイルが外部エディタで編集された際は、") + kCrLf +
          "hasChanged() は True を返す必要があります。");
      return false;
    }
    return true;
  });
}

bool testRunIcon(const std::string& folder, const std::string& progId, const NodeMaker& makeNode) {
  return framed("testRunIcon", [&] {
    const std::string info = folder + "/qelNode77.ifo";
    std::error_code ec;
    // Removes what an earlier run left; with the error code, a file that is not there does not
    // stop the test.
    fs::remove(info, ec);
    fs::remove(folder + "/testProperty.txt", ec);
    const std::string property = writeTestProperty(folder, {"systemRoot", "systemCmd", "systemTemp"});
    const std::vector<std::string> inputs{folder + "/testSbmrbar.dat", folder + "/testSbmrmintbl.csv",
                                          folder + "/testSbmSolfile.txt"};
    ObjectPtr node = makeNode(progId);
    // The count of 3 must match the length of the inputs array beside it.
    Args load{Variant(property),   Variant(int32_t{3}), Variant(automation::makeArray(inputs)), emptyHandles(),
              Variant(int32_t{-1}), emptyStrings(),     emptyHandles(),                          Variant(info)};
    if (!callBool(node, "loadObject", load)) {
      box("loadObject() が false を返しました。");
      return false;
    }
    // The starting values 0 and False differ from the 3 and True expected below, so a node that
    // leaves them unfilled fails the test.
    Args in{Variant(int32_t{0}), emptyStrings(), Variant(false)};
    if (!callBool(node, "getInputInfo", in)) {
      box("getInputInfo() が False を返しました。");
      return false;
    }
    const int32_t nInput = in[0].toLong();
    const bool inChangeable = in[2].toBool();
    // Built before the checks so that either failure shows both values.
    const std::string inText =
        "nInput = " + std::to_string(nInput) + kCrLf + "changeAble = " + trueFalse(inChangeable);
    if (nInput != 3) {
      box(inText + kCrLf + "ZELTOアイコンの入力数が不正です。");
      return false;
    }
    if (!inChangeable) {
      box(inText + kCrLf + "Excelアイコンの入力数は可変のため changeAble = True である必要があります。");
      return false;
    }
    // The names from the array's first entry on (getInputInfo gives them from subscript 1).
    const automation::SafeArray names = in[1].isArray() ? in[1].array() : automation::SafeArray();
    // An answer that is no array became an empty one above, so it fails here at i = 0, as a list
    // that is too short fails at its first missing name.
    for (size_t i = 0; i < 3; ++i)
      if (i >= names.size() || names.items[i].toString().empty()) {
        box("getInputInfo() が inputName(" + std::to_string(i) + ") = \"\" を返しました。");
        return false;
      }
    // Only the success of the call is tested, not the text. The same argument is used again for
    // getOutputFormat.
    Args format{Variant("")};
    if (!callBool(node, "getInputFormat", format)) {
      box("getInputFormat() が False を返しました。");
      return false;
    }
    Args none;
    if (!callBool(node, "run", none)) {
      box("run() が False を返しました。");
      return false;
    }
    // Again the opposite of what is expected: -1 and True must come back as 0 and False.
    Args out{Variant(int32_t{-1}), emptyStrings(), Variant(true)};
    if (!callBool(node, "getOutputInfo", out)) {
      box("getOutputInfo() が False を返しました。");
      return false;
    }
    const int32_t nOutput = out[0].toLong();
    const bool outChangeable = out[2].toBool();
    const std::string outText =
        "nOutput = " + std::to_string(nOutput) + kCrLf + "changeAble = " + trueFalse(outChangeable);
    if (nOutput != 0) {
      box(outText + kCrLf + "Excelアイコンの出力数は 0 で固定のため、nOutput = 0 である必要があります。");
      return false;
    }
    if (outChangeable) {
      box(outText + kCrLf + "Excelアイコンの出力数は 0 で固定のため changeAble = False である必要があります。");
      return false;
    }
    if (!callBool(node, "getOutputFormat", format)) {
      box("getOutputFormat() が False を返しました。");
      return false;
    }
    Args result{emptyHandles()};
    // The return value is not tested; the call comes after the run, which has to succeed first.
    automation::call(node, "getResult", result);
    Args ex{Variant(property), Variant(info), Variant(folder), Variant("captionName"), Variant(ObjectPtr())};
    if (!callBool(node, "export", ex)) {
      box("export() が False を返しました。");
      return false;
    }
    return true;
  });
}

bool testRunMenu(const std::string& folder, const std::string& progId, const NodeMaker& makeNode) {
  return framed("testRunMenu", [&] {
    const std::string property = writeTestProperty(folder, {"systemRoot", "systemCmd", "systemIcon"});
    ObjectPtr node = makeNode(progId);
    // The menu test needs no inputs and no info file, so the last argument is empty.
    Args load{Variant(property), Variant(int32_t{-1}), emptyStrings(), emptyHandles(),
              Variant(int32_t{-1}), emptyStrings(), emptyHandles(), Variant("")};
    if (!callBool(node, "loadObject", load)) {
      box("loadObject() が false を返しました。");
      return false;
    }
    // The menu is fetched anew in each round, with fresh arguments, so the prompt shows what the
    // node offers at that moment.
    for (;;) {
      Args menu{Variant(int32_t{0}), emptyStrings()};
      if (!callBool(node, "getPopupMenu", menu)) {
        // A node without a context menu of its own has nothing to run.
        if (menu[0].toInt() == 0) return true;
        box("getPopupMenu() が False を返しました。");
        return false;
      }
      std::string prompt = "右クリックメニューは、";
      // Each caption goes on a line of its own in the prompt; without an array the list stays
      // empty.
      if (menu[1].isArray())
        for (const Variant& caption : menu[1].array().items)
          prompt += std::string(kCrLf) + "  「" + caption.toString() + "」";
      prompt += std::string(kCrLf) + "が存在します。" + kCrLf + "実行したいメニュー名を入力してください。";
      const std::string chosen = platform::inputBox(prompt, "");
      Args run{Variant(chosen)};
      // The typed text goes to the node as it is. A refusal is shown but does not end the test, so
      // the user can try another name.
      if (!callBool(node, "RunMenu", run)) box("runMenu() が False を返しました。");
      // Any answer other than Yes leaves the loop, and the test then counts as passed.
      if (platform::msgBox("もう一度メニューを実行しますか。", platform::vbYesNo) != platform::vbYes) break;
    }
    return true;
  });
}

SelfTest selfTestOf(const std::string& progId, const std::string& folder, const NodeMaker& makeNode) {
  using Test = bool (*)(const std::string&, const std::string&, const NodeMaker&);
  struct Entry {
    const char* progId;
    Test test;
    const char* failMessage;
    bool keepWindow;
  };
  // One row per node server. The last column keeps the message window open after a passed test,
  // which only the ZeltoExcel row asks for.
  static const Entry entries[] = {
      {"ZeltoCsv.clsStart", testExportImport, "testExportImport() が False を返しました。", false},
      {"ZeltoSbm.clsStart", testExportImport, "testExportImport() が False を返しました。", false},
      {"ZeltoDat.clsStart", testHasChanged, "testHasChanged() が False を返しました。", false},
      {"ZeltoExcel.clsStart", testRunIcon, "testRunIcon() が False を返しました。", true},
      {"ZeltoDisplay.clsStart", testRunMenu, "testRunMenu() が False を返しました。", false}};
  for (const Entry& e : entries)
    if (progId == e.progId) {
      Test test = e.test;
      // Everything is captured by value because the test runs after this function has returned;
      // references to folder or makeNode would then dangle.
      return {[test, progId, folder, makeNode] { return test(folder, progId, makeNode); }, e.failMessage,
              e.keepWindow};
    }
  // An unknown ProgID gets an empty test. startProgram checks for that and serves the class
  // instead of running a self-test.
  return {};
}

SelfTest selfTestOf(const std::string& progId) {
  // The tests use the node without checking it, so a maker has to throw when it cannot create one.
  // startByHand catches the exception and shows its message.
  return selfTestOf(progId, platform::programFolder(),
                    [](const std::string& id) { return automation::createObjectOrThrow(id); });
}

}  // namespace zelto
