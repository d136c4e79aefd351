// The shared node-server members and the CSV-data and model-data node
// classes, called in-process as the workbench calls them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "ZeltoFixture.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoCsvStart.h"
#include "nodeservers/zelto/ZeltoDatStart.h"
#include "nodeservers/zelto/ZeltoWindows.h"
#include "platform/MsgBox.h"

using namespace zeltotest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Clears process-wide globals around each test and hands out the scratch folders. Tests of the two
// node classes share it because both classes read the same kind of info file and property file.
class ZeltoNode : public ::testing::Test {
 protected:
  // These are globals of the process, so a server set by one test would still be there in the
  // next. ImportFailures relies on dllRunNode being null to get its message.
  void SetUp() override {
    serverGlobals::msgWindow = nullptr;
    modDLL::dllRunNode = nullptr;
  }
  void TearDown() override { modDLL::dllRunNode = nullptr; }

  // An info file "<work>/<name>" naming body, stamped `stamp` (second line).
  std::string makeNode(const std::string& name, const std::string& body, const std::string& stamp) {
    // With an empty stamp the file has one line, the body path, and no second line at all. That
    // differs from a second line that holds no date, and hasChanged is tested with both.
    const std::string info = dirs.work + "/" + name;
    writeFile(info, stamp.empty() ? body + "\r\n" : body + "\r\n" + stamp + "\r\n");
    return info;
  }
  // Sets a file's time from a time_t. The file clock may count from another epoch than time_t, so
  // the time is carried over as a distance from now: t = now - 30 gives the file clock's now less
  // 30 s, and t = now + 1 gives a distance of -1 s, one second ahead.
  static void setModified(const std::string& path, std::time_t t) {
    fs::last_write_time(path, fs::file_time_type::clock::now() -
                                  std::chrono::seconds(std::time(nullptr) - t));
  }

  // gtest builds a new fixture object for each test, so the Folders constructor writes a complete
  // property file again even after a test has replaced it with a broken one.
  Folders dirs;
};

// Returns the object behind the general pointer, as a caller by member name sees it. Tests that
// read outputPath() or infoFilePath() use make_shared instead to keep the concrete type.
template <class T>
automation::ObjectPtr make() {
  return std::make_shared<T>();
}

}  // namespace

TEST_F(ZeltoNode, EachClassAnswersExactlyItsInterfaceTable) {
  struct Case {
    automation::ObjectPtr obj;
    const std::vector<std::string>& table;
    // Slots count from 1, so slot 22 is table[21]. The two classes differ by one in both slots
    // although their tables are equally long.
    size_t changeEditorSlot, hasChangedSlot;
  } cases[] = {{make<ZeltoCsv::clsStart>(), ZeltoCsv::clsStart::memberTable(), 22, 28},
               {make<ZeltoDat::clsStart>(), ZeltoDat::clsStart::memberTable(), 23, 29}};
  for (const Case& c : cases) {
    // Must come before the slot checks: it ends the test on a shorter table, where indexing by
    // slot could read past the end.
    ASSERT_EQ(c.table.size(), 33u);
    EXPECT_EQ(c.table[c.changeEditorSlot - 1], "runMenuChangeEditor");
    EXPECT_EQ(c.table[c.hasChangedSlot - 1], "hasChanged");
    auto* dispatch = dynamic_cast<automation::Dispatch*>(c.obj.get());
    for (const auto& name : c.table)  // helpFile and helpContext are assignments only
      EXPECT_TRUE(dispatch->hasMember(name, automation::CallKind::Method) ||
                  dispatch->hasMember(name, automation::CallKind::PropertyPut))
          << name;
    // These names must be refused with the member-not-found number, not just with some error.
    // ADD_FAILURE does not throw, so a call that answers is reported without reaching the catch.
    for (const char* other : {"saveResult", "setIsCalledByBatch", "setExternalEditor", "infoObject"}) {
      try {
        automation::call(c.obj, other);
        ADD_FAILURE() << other << " answered";
      } catch (const automation::Error& e) {
        EXPECT_EQ(e.number(), automation::kMemberNotFound) << other;
      }
    }
  }
}

// Asks a new object with no loadObject before it, so the answers here must not depend on a
// property file or an info file.
TEST_F(ZeltoNode, AFreshObjectGivesTheIconAnswers) {
  struct Case {
    automation::ObjectPtr obj;
    const char* format;
    int32_t help;
  } cases[] = {{make<ZeltoCsv::clsStart>(), "zelto.csv", 1102}, {make<ZeltoDat::clsStart>(), "zelto.dat", 1101}};
  for (const Case& c : cases) {
    // The answers come back through the arguments, so the Args are named variables that can be
    // read after the call.
    Args help{Variant(), Variant(int32_t{0})};
    automation::call(c.obj, "getHelpInfo", help);
    EXPECT_EQ(help[0].toString(), "Zelto.HLP");
    EXPECT_EQ(help[1].toLong(), c.help);
    Args icons{Variant(""), Variant(""), Variant("")};
    EXPECT_TRUE(automation::call(c.obj, "getIconImageFileName", icons).toBool());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(icons[i].toString(), "file1.ico");
    // The start values 5, "keep" and true differ from the expected answers, which tells a written
    // argument from an untouched one: the count and the flag are set, the array is left as it was.
    Args in{Variant(int32_t{5}), Variant(automation::makeArray(std::vector<std::string>{"keep"})), Variant(true)};
    EXPECT_TRUE(automation::call(c.obj, "getInputInfo", in).toBool());
    EXPECT_EQ(in[0].toLong(), 0);
    EXPECT_FALSE(in[2].toBool());
    EXPECT_EQ(in[1].array().at(0).toString(), "keep");
    Args out{Variant(int32_t{0}), Variant(), Variant(false)};
    EXPECT_TRUE(automation::call(c.obj, "getOutputInfo", out).toBool());
    EXPECT_EQ(out[0].toLong(), 1);
    // The name array starts at index 1, unlike the input array above and the getResult array
    // below, which are read at 0.
    EXPECT_EQ(out[1].array().lbound(), 1);
    EXPECT_EQ(out[1].array().at(1).toString(), "data");
    EXPECT_TRUE(out[2].toBool());
    // One variable serves both calls: "x" must first be overwritten with an empty text, then with
    // the node's own format.
    Args fmt{Variant("x")};
    automation::call(c.obj, "getInputFormat", fmt);
    EXPECT_EQ(fmt[0].toString(), "");
    automation::call(c.obj, "getOutputFormat", fmt);
    EXPECT_EQ(fmt[0].toString(), c.format);
    Args menu{Variant(int32_t{0}), Variant()};
    EXPECT_TRUE(automation::call(c.obj, "getPopupMenu", menu).toBool());
    EXPECT_EQ(menu[0].toLong(), 1);
    EXPECT_EQ(menu[1].array().at(1).toString(), "編集エディタを変更");
    EXPECT_FALSE(callBool(c.obj, "isRunning"));
    EXPECT_FALSE(callBool(c.obj, "deletableInfoFile"));
    EXPECT_FALSE(callBool(c.obj, "outputFormatChanged"));
    // Three sevens go in and a single 0 comes out, so the array is replaced and not merely filled.
    Args dsp{Variant(automation::makeArray(std::vector<int32_t>{7, 7, 7}))};
    EXPECT_TRUE(automation::call(c.obj, "getResult", dsp).toBool());
    ASSERT_EQ(dsp[0].array().size(), 1u);
    EXPECT_EQ(dsp[0].array().at(0).toLong(), 0);
  }
}

// The flag is one global for both classes. The model-data object is made first because the CSV
// constructor sets the flag to true, which would hide whether the other one touches it. The last
// call shows that an object of either class can change it.
TEST_F(ZeltoNode, OnlyTheCsvNodeSetsTheStandAloneFlag) {
  serverGlobals::isStandAlone = false;
  auto dat = make<ZeltoDat::clsStart>();
  EXPECT_FALSE(serverGlobals::isStandAlone);
  auto csv = make<ZeltoCsv::clsStart>();
  EXPECT_TRUE(serverGlobals::isStandAlone);
  automation::call(dat, "setIsStandAlone", {Variant(false)});
  EXPECT_FALSE(serverGlobals::isStandAlone);
}

TEST(ZeltoStamp, StampsReadBackToTheSecondAndBadTextsAreRefused) {
  const std::time_t now = std::time(nullptr);
  std::time_t back = 0;
  // The text keeps whole seconds, so a time taken from std::time comes back equal.
  ASSERT_TRUE(zelto::parseStamp(zelto::stampText(now), back));
  EXPECT_EQ(back, now);
  EXPECT_TRUE(std::regex_match(zelto::stampText(now), std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)")));
  EXPECT_EQ(zelto::stampText(zelto::defaultStamp()), "1995/01/01 00:00:00");
  // Besides texts that are no date, this covers values a lenient conversion would roll over, such
  // as February 30 into March or hour 25 into the next day, and a valid stamp with one character
  // too many.
  for (const char* bad : {"", "abc", "1995/13/01", "1995/02/30", "2020/01/01 25:00:00", "2020/01/01 10:00:00x"})
    EXPECT_FALSE(zelto::parseStamp(bad, back)) << bad;
}

// The stem ends at the first dot of the file name, and candidates are "<stem>.*.ifo". For
// qelNode12 these are the data and zz files, and "data" sorts first. qelNode120.a.ifo does not
// match, since a dot must follow the stem.
TEST_F(ZeltoNode, InfoFilesResolveToTheFirstMatchInNameOrder) {
  const std::string w = dirs.work;
  for (const char* n : {"qelNode12.zz.ifo", "qelNode12.data.ifo", "qelNode120.a.ifo", "qelNode3.ifo"})
    writeFile(w + "/" + n, "x\r\n");
  EXPECT_EQ(zelto::firstInfoFileMatch(w + "/qelNode12.ifo"), w + "/qelNode12.data.ifo");
  // An exact name of an existing file gets no preference: it too is cut to its stem and gives the
  // first match.
  EXPECT_EQ(zelto::firstInfoFileMatch(w + "/qelNode12.zz.ifo"), w + "/qelNode12.data.ifo");
  // "<stem>.ifo" is no "<stem>.*.ifo"; no match leaves the path as given.
  EXPECT_EQ(zelto::firstInfoFileMatch(w + "/qelNode3.ifo"), w + "/qelNode3.ifo");
  EXPECT_EQ(zelto::firstInfoFileMatch(w + "/none.ifo"), w + "/none.ifo");
}

TEST_F(ZeltoNode, LoadObjectSetsTheOutputOnlyForOneOutput) {
  const std::string body = dirs.work + "/body.csv";
  writeFile(body, "a\r\n1\r\n");
  makeNode("qelNode12.data.ifo", body, "");
  auto obj = std::make_shared<ZeltoCsv::clsStart>();
  // No output is asked for, so the output path stays empty and run has nowhere to write, yet the
  // info file is still resolved from qelNode12.ifo to qelNode12.data.ifo.
  EXPECT_TRUE(loadObject(obj, "", 0, dirs.work + "/qelNode12.ifo"));
  EXPECT_EQ(obj->outputPath(), "");
  EXPECT_EQ(obj->infoFilePath(), dirs.work + "/qelNode12.data.ifo");
  EXPECT_FALSE(callBool(obj, "run"));
  // The two entries are the body and the info file, so the refused run has left no file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dirs.work), fs::directory_iterator()), 2);

  auto dat = std::make_shared<ZeltoDat::clsStart>();
  EXPECT_TRUE(loadObject(dat, dirs.propertyFile, 1, dirs.work + "/qelNode12.ifo"));
  // The output path is the resolved info path with .ifo replaced by .dat, not the path that was
  // passed in.
  EXPECT_EQ(dat->outputPath(), dirs.work + "/qelNode12.data.dat");
  // A missing property file is no failure.
  EXPECT_TRUE(loadObject(dat, dirs.root + "/none.txt", 1, dirs.work + "/qelNode12.ifo"));
}

// A damaged property file must not stop the load, and the entries that can be read must still take
// effect, here the user root and the temp folder.
TEST_F(ZeltoNode, BrokenPropertyFilesStillReadAndMakeTheFolders) {
  const std::vector<std::vector<std::string>> files = {
      // the last key without its value line
      {"==systemUserRoot==", dirs.userRoot, "==systemTemp==", dirs.temp, "==other==", "x", "==systemRoot=="},
      // a memory budget that is no number
      {"==systemUserRoot==", dirs.userRoot, "==systemTemp==", dirs.temp, "==max_work_memory==", "many"}};
  for (const auto& lines : files) {
    // Folders found afterwards must come from loadObject. The temp folder lies under the user
    // root, so it goes as well.
    fs::remove_all(dirs.userRoot);
    dirs.writeProperty(lines);
    auto obj = std::make_shared<ZeltoDat::clsStart>();
    // n.ifo does not exist, which is no failure of loadObject either.
    EXPECT_TRUE(loadObject(obj, dirs.propertyFile, 1, dirs.work + "/n.ifo"));
    EXPECT_TRUE(fs::is_directory(dirs.userRoot));
    EXPECT_TRUE(fs::is_directory(dirs.temp + "/Zelto"));
  }
}

TEST_F(ZeltoNode, ModelDataRunCopiesTheBodyByteForByte) {
  const std::string body = dirs.work + "/model.dat";
  // Mixes CR LF, a bare LF and zero bytes, which a copy in text mode or by C strings would spoil.
  // The literal has 34 characters, so the count of 35 also takes its closing zero byte. With the
  // one added there are two before "end", 39 bytes in total.
  const std::string bytes = std::string("set I := 1 2 3;\r\nparam p := 1 0.5\n", 35) + std::string(1, '\0') + "end";
  writeFile(body, bytes);
  makeNode("qelNode7.data.ifo", body, "2020/01/01 10:00:00");
  auto obj = std::make_shared<ZeltoDat::clsStart>();
  ASSERT_TRUE(loadObject(obj, dirs.propertyFile, 1, dirs.work + "/qelNode7.data.ifo"));
  const std::string out = dirs.work + "/qelNode7.data.dat";
  // This text has 49 bytes against 39 in the body, so a copy that did not truncate the file would
  // leave a tail of 10.
  writeFile(out, "an older and much longer output of an earlier run");
  EXPECT_TRUE(callBool(obj, "run"));
  EXPECT_EQ(readFile(out), bytes);
  EXPECT_TRUE(callBool(obj, "run"));
  EXPECT_EQ(readFile(out), bytes);
  fs::remove(body);
  EXPECT_FALSE(callBool(obj, "run"));
}

// hasChanged compares the body's file time with the stamp in the info file and then writes a new
// stamp, which is why a second call answers false. A missing or unreadable stamp counts as
// 1995/01/01, so the body is newer.
TEST_F(ZeltoNode, HasChangedReportsAnEditOnceAndWritesNothingWithoutABody) {
  const std::string body = dirs.work + "/body.csv";
  writeFile(body, "a\r\n1\r\n");
  struct Case {
    const char* stamp;
    bool first;
  } cases[] = {{"", true},                       // one-line info file: 1995/01/01
               {"no date", true},                // a second line that is no date
               {"2099/01/01 00:00:00", false}};  // stamped after the edit
  for (const Case& c : cases) {
    const std::string info = makeNode("qelNode5.data.ifo", body, c.stamp);
    auto obj = std::make_shared<ZeltoCsv::clsStart>();
    ASSERT_TRUE(loadObject(obj, "", 1, info));
    EXPECT_EQ(callBool(obj, "hasChanged"), c.first) << c.stamp;
    EXPECT_FALSE(callBool(obj, "hasChanged")) << c.stamp;
    // The info file is rewritten whatever the answer was: the one-line file gains its second line,
    // and the 2099 stamp is brought back to about now. Five seconds allow for a slow run.
    const auto lines = infoLines(info);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], body);
    std::time_t stamp = 0;
    ASSERT_TRUE(zelto::parseStamp(lines[1], stamp));
    EXPECT_LE(std::abs(std::time(nullptr) - stamp), 5);
  }
  // An edit after the stamp, in a later second, is a change.
  const std::string info = makeNode("qelNode5.data.ifo", body, zelto::stampText(std::time(nullptr) - 60));
  // Stamp 60 s ago, edit 30 s ago: the body is newer by 30 s, so the times are far enough apart
  // for the whole seconds of the stamp.
  setModified(body, std::time(nullptr) - 30);
  auto obj = std::make_shared<ZeltoDat::clsStart>();
  ASSERT_TRUE(loadObject(obj, "", 1, info));
  EXPECT_TRUE(callBool(obj, "hasChanged"));
  EXPECT_FALSE(callBool(obj, "hasChanged"));
  // A body whose time is a second ahead of the clock (the file system's
  // finer clock at a second's turn) is seen once, then not again.
  setModified(body, std::time(nullptr) + 1);
  // The stamp written here may not lie before the body's own time. With the bare clock time the
  // body would still be a second newer, and the next call would report the same edit again.
  EXPECT_TRUE(callBool(obj, "hasChanged"));
  EXPECT_FALSE(callBool(obj, "hasChanged"));

  // A one-line info file is used because any rewrite would add a stamp line and show up in the
  // comparison.
  const std::string gone = makeNode("qelNode6.data.ifo", dirs.work + "/gone.csv", "");
  const std::string before = readFile(gone);
  ASSERT_TRUE(loadObject(obj, "", 1, gone));
  EXPECT_FALSE(callBool(obj, "hasChanged"));
  EXPECT_EQ(readFile(gone), before);
}

// The body file is not created here, so the info file is written without it having to exist. Its
// Japanese name must come through unchanged.
TEST_F(ZeltoNode, NewNodeInfoFileIsTwoCrLfLines) {
  auto obj = std::make_shared<ZeltoCsv::clsStart>();
  const std::string info = dirs.work + "/qelNode9.data.ifo";
  const std::string body = dirs.work + "/データ.csv";
  EXPECT_TRUE(callBool(obj, "activeXInitMakeInfoFile",
                       {Variant(dirs.propertyFile), Variant(automation::ObjectPtr()), Variant(info), Variant(body)}));
  const auto lines = infoLines(info);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], body);
  std::time_t stamp = 0;
  EXPECT_TRUE(zelto::parseStamp(lines[1], stamp));
  // Without a property file nothing is written.
  EXPECT_FALSE(callBool(obj, "activeXInitMakeInfoFile",
                        {Variant(dirs.root + "/none"), Variant(), Variant(dirs.work + "/x.ifo"), Variant(body)}));
  EXPECT_FALSE(fs::exists(dirs.work + "/x.ifo"));
}

TEST_F(ZeltoNode, ChangingTheEditorShowsTheCurrentOneAndStoresTheChoice) {
  auto obj = std::make_shared<ZeltoCsv::clsStart>();
  // The editor file lies in the system root, which the object learns from the property file, so
  // the load has to come before the menu calls.
  ASSERT_TRUE(loadObject(obj, dirs.propertyFile, 0, dirs.work + "/n.ifo"));
  std::string shownCaption, shownDefault, answer;
  // Stands in for the file dialog. An empty answer acts as a cancel and leaves chosen alone. The
  // lambda holds references to this test's locals but is stored in a global, so it must be taken
  // out again before the test ends.
  zelto::windows().chooseFile = [&](const std::string& caption, const std::string& def, std::string& chosen) {
    shownCaption = caption;
    shownDefault = def;
    if (answer.empty()) return false;
    chosen = answer;
    return true;
  };
  // The editor line as read back: a name stays a name, a path becomes absolute.
  struct Case {
    const char* line;
    // The program the dialog must offer as its default. A null line means no editor file, an empty
    // one a file with a blank line, and both give notepad.
    std::string program;
  } cases[] = {{nullptr, "notepad"},
               {"", "notepad"},
               {"gedit", "gedit"},
               {"bin/myeditor", (fs::current_path() / "bin/myeditor").string()},
               {"/usr/bin/vi", "/usr/bin/vi"}};
  const std::string file = dirs.sysRoot + "/zeltoCsvEditor.txt";
  for (const Case& c : cases) {
    fs::remove(file);
    if (c.line) writeFile(file, std::string(c.line) + "\r\n");
    EXPECT_TRUE(callBool(obj, "runMenuChangeEditor"));  // cancelled: the file stays
    EXPECT_EQ(shownCaption, "エディタを選択してください");
    EXPECT_EQ(shownDefault, c.program);
    // After a cancel the file is there only if the case wrote it, so cancelling neither creates
    // nor removes it.
    EXPECT_EQ(fs::exists(file), c.line != nullptr);
  }
  answer = "/opt/editor/bin/kate";
  // The caption leads to the same action as runMenuChangeEditor. The chosen path is stored as one
  // CR LF line.
  EXPECT_TRUE(callBool(obj, "RunMenu", {Variant("編集エディタを変更")}));
  EXPECT_EQ(readFile(file), answer + "\r\n");
  // The model-data node keeps its own file.
  EXPECT_FALSE(fs::exists(dirs.sysRoot + "/zeltoDatEditor.txt"));
  zelto::windows().chooseFile = nullptr;
  // An editor file that cannot be written is no failure of the menu.
  fs::remove(file);
  // A folder with the file's name cannot be opened for writing by any user, whereas taking away
  // permissions would not stop a superuser.
  fs::create_directory(file);
  EXPECT_TRUE(callBool(obj, "runMenuChangeEditor"));
}

// "notepad" stands for the user's editor: VISUAL first, then EDITOR, then xdg-open. Other names
// are kept, and a relative path with a slash is resolved against the current folder.
TEST(ZeltoEditor, TheDefaultEditorIsTheUsers) {
  // The default editor is the user's.
  struct Env {
    const char *visual, *editor, *program;
  } envs[] = {{"ed1", "ed2", "ed1"}, {nullptr, "ed2", "ed2"}, {nullptr, nullptr, "xdg-open"}};
  for (const Env& e : envs) {
    // A null value must go to unsetenv, since setenv needs a string. The last case leaves both
    // variables unset for the tests that follow in this process.
    e.visual ? setenv("VISUAL", e.visual, 1) : unsetenv("VISUAL");
    e.editor ? setenv("EDITOR", e.editor, 1) : unsetenv("EDITOR");
    EXPECT_EQ(zelto::editorProgram("notepad"), e.program);
  }
  EXPECT_EQ(zelto::editorProgram("gedit"), "gedit");
  EXPECT_EQ(zelto::editorProgram("bin/x"), (fs::current_path() / "bin/x").string());
}

TEST_F(ZeltoNode, EditMenuStartsTheEditorOrTellsWhyNot) {
  platform::ScriptedMsgBox box;
  // The blank in the name, and the one in the editor's name below, show whether the command is
  // quoted: an unquoted path would reach the script as two arguments and give two lines.
  const std::string body = dirs.work + "/body file.csv";
  writeFile(body, "a\r\n1\r\n");
  const std::string info = makeNode("qelNode4.data.ifo", body, "");
  auto obj = std::make_shared<ZeltoCsv::clsStart>();
  ASSERT_TRUE(loadObject(obj, dirs.propertyFile, 0, info));

  // An editor that writes its arguments, one a line.
  const std::string editor = dirs.root + "/test editor.sh";
  const std::string seen = dirs.root + "/seen.txt";
  // The script writes to a .part file and renames it when done, so the wait below cannot find
  // seen.txt half written.
  writeFile(editor, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + seen + ".part'\nmv '" + seen +
                        ".part' '" + seen + "'\n");
  fs::permissions(editor, fs::perms::owner_all);
  writeFile(dirs.sysRoot + "/zeltoCsvEditor.txt", editor + "\r\n");
  EXPECT_TRUE(callBool(obj, "RunMenu", {Variant("編集")}));
  // The editor runs as its own process and may finish after the menu call has returned. The wait
  // ends when the file appears, or after 1000 times 10 ms, about 10 s.
  for (int i = 0; i < 1000 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readFile(seen), body + "\n");
  EXPECT_TRUE(box.texts().empty());

  // An editor that cannot be started.
  const std::string missing = dirs.root + "/no-such-editor";
  writeFile(dirs.sysRoot + "/zeltoCsvEditor.txt", missing + "\r\n");
  EXPECT_FALSE(callBool(obj, "runMenuEdit"));
  EXPECT_EQ(box.texts(), std::vector<std::string>{"編集コマンド \n\"" + missing + "\" \"" + body +
                                                  "\"\n の実行に失敗しました。"});
  box.clear();
  // mnuEdit gives true all the same.
  EXPECT_TRUE(callBool(obj, "mnuEdit", {Variant(dirs.propertyFile), Variant(info)}));
  box.clear();

  // A body that is gone.
  fs::remove(body);
  // The editor file still names the missing program, so the single text shows that the body is
  // checked before a start is tried.
  EXPECT_FALSE(callBool(obj, "RunMenu", {Variant("編集")}));
  EXPECT_EQ(box.texts(), std::vector<std::string>{"参照先ファイル " + body + " が存在しません。"});
  box.clear();
  // Unknown captions do nothing.
  for (const char* caption : {"", "編集 ", "Edit", "プロパティー"})
    EXPECT_FALSE(callBool(obj, "RunMenu", {Variant(caption)})) << caption;
  EXPECT_TRUE(box.texts().empty());
}

// The copy is named after the info file's stem and the class's own extension, not after the body:
// b.dat becomes qelNode8.csv for the CSV node and qelNode8.dat for the model-data node.
TEST_F(ZeltoNode, ExportCopiesTheBodyUnderTheNodeStem) {
  const std::string project = testsupport::freshFolder("exported.kbx");
  const std::string body = dirs.work + "/b.dat";
  writeFile(body, "data");
  makeNode("qelNode8.data.ifo", body, "");
  struct Case {
    automation::ObjectPtr obj;
    const char* copy;
  } cases[] = {{make<ZeltoCsv::clsStart>(), "/qelNode8.csv"}, {make<ZeltoDat::clsStart>(), "/qelNode8.dat"}};
  for (const Case& c : cases) {
    // An older export of the node must be replaced.
    writeFile(project + c.copy, "old");
    EXPECT_TRUE(projectCall(c.obj, "export", "", dirs.work + "/qelNode8.ifo", project, "cap"));
    EXPECT_EQ(readFile(project + c.copy), "data");
  }
  fs::remove(body);
  // A missing body is no failure of the export, but a missing info file is.
  EXPECT_TRUE(projectCall(cases[0].obj, "export", "", dirs.work + "/qelNode8.ifo", project, "cap"));
  EXPECT_FALSE(projectCall(cases[0].obj, "export", "", dirs.work + "/none.ifo", project, "cap"));
}

namespace {

// An exported project "<root>/proj.kbx" with the version file (none when
// version is empty) and the named files.
std::string exportedProject(const std::string& version, const std::vector<std::string>& files) {
  const std::string project = testsupport::freshFolder("proj.kbx");
  if (!version.empty()) writeFile(project + "/KBXVersionNumber.txt", version + "\r\n");
  // Each file holds its own name, so the content of the imported copy tells which source was
  // taken.
  for (const auto& f : files) writeFile(project + "/" + f, f);
  return project;
}

}  // namespace

// From 2.2 on only the .csv counts, so a lone .txt gives no source. The older layout also accepts
// the .txt. A project without a version file may still have a .csv to take.
TEST_F(ZeltoNode, CsvImportTakesTheSourceOfTheProjectLayout) {
  struct Case {
    const char* version;
    std::vector<std::string> files;
    const char* source;  // "" for none
  } cases[] = {
      {"2.2", {"qelNode3.csv", "qelNode3.txt"}, "qelNode3.csv"},
      {"2.2", {"qelNode3.txt"}, ""},
      {"2.19", {"qelNode3.csv", "qelNode3.txt"}, "qelNode3.csv"},
      {"1.3", {"qelNode3.txt"}, "qelNode3.txt"},
      {"", {"qelNode3.csv"}, "qelNode3.csv"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    const std::string project = exportedProject(c.version, c.files);
    // Clears the copies of the case before, which would otherwise use up more numbers.
    fs::remove_all(dirs.userRoot + "/proj");
    fs::create_directories(dirs.userRoot + "/proj/files");
    // The caption names the copy. Numbering starts at 2: the plain name and (2) are taken, so the
    // copy becomes (3), and (1) is not used even though it is free.
    writeFile(dirs.userRoot + "/proj/files/売上.csv", "taken");
    writeFile(dirs.userRoot + "/proj/files/売上(2).csv", "taken");
    const std::string info = makeNode("qelNode3.ifo", "/old/body.csv", "1995/01/01");
    auto obj = std::make_shared<ZeltoCsv::clsStart>();
    ASSERT_TRUE(projectCall(obj, "import", dirs.propertyFile, info, project, "売上")) << c.version;
    const std::string dest = dirs.userRoot + "/proj/files/売上(3).csv";
    const auto lines = infoLines(info);
    ASSERT_EQ(lines.size(), 2u);
    if (*c.source) {
      EXPECT_EQ(readFile(dest), c.source) << c.version;
      EXPECT_EQ(lines[0], dest);
    } else {
      EXPECT_FALSE(fs::exists(dest));
      EXPECT_EQ(lines[0], "");  // the node names no body file any more
    }
    EXPECT_FALSE(fs::exists(dirs.userRoot + "/proj/files/売上(1).csv"));
    // The project gets a copy of the info file after its update, so both name the new body.
    EXPECT_EQ(readFile(project + "/qelNode3.ifo"), readFile(info)) << c.version;
  }
}

TEST_F(ZeltoNode, ImportFailures) {
  platform::ScriptedMsgBox box;
  const std::string info = makeNode("qelNode3.ifo", "/old/body.csv", "");
  auto csv = std::make_shared<ZeltoCsv::clsStart>();
  // An old-layout data sheet needs the node-run server.
  std::string project = exportedProject("1.3", {"qelNode3.qdt", "qelNode3.csv"});
  EXPECT_FALSE(projectCall(csv, "import", dirs.propertyFile, info, project, "c"));
  EXPECT_EQ(box.texts(), std::vector<std::string>{"ZeltoCsv.exe の dllRunNode が Nothing になっています。"});
  // No property file: nothing happens.
  project = exportedProject("2.2", {"qelNode3.csv"});
  EXPECT_FALSE(projectCall(csv, "import", dirs.root + "/none", info, project, "c"));
  EXPECT_FALSE(fs::exists(project + "/qelNode3.ifo"));
  // A version that is no number is the call's error, before any copy.
  project = exportedProject("two", {"qelNode3.csv"});
  // A bad version is raised as an error and not answered with false, unlike the two failures
  // above.
  EXPECT_THROW(projectCall(csv, "import", dirs.propertyFile, info, project, "c"), automation::Error);
  EXPECT_FALSE(fs::exists(dirs.userRoot + "/proj/files/c.csv"));
}

// From 2.2 on the source is the stem with .dat. Older or unversioned projects use "<stem>.*.dat",
// the first in name order, so data.dat comes before table.dat. 2.19 counts as older than 2.2,
// since versions compare as decimal numbers, and its plain qelNode7.dat is therefore not taken.
TEST_F(ZeltoNode, DatImportResolvesTheInfoFileAndWithoutSourceTouchesNothing) {
  struct Case {
    const char* version;
    std::vector<std::string> files;
    const char* source;
  } cases[] = {
      {"2.2", {"qelNode7.data.dat", "qelNode7.dat"}, "qelNode7.dat"},
      {"1.3", {"qelNode7.data.dat", "qelNode7.table.dat", "qelNode7.dat"}, "qelNode7.data.dat"},
      {"", {"qelNode7.table.dat"}, "qelNode7.table.dat"},
      {"2.19", {"qelNode7.dat"}, ""},
  };
  for (const Case& c : cases) {
    const std::string project = exportedProject(c.version, c.files);
    fs::remove_all(dirs.userRoot + "/proj");
    const std::string info = makeNode("qelNode7.data.ifo", "/old/body.dat", "1995/01/01");
    const std::string before = readFile(info);
    auto obj = std::make_shared<ZeltoDat::clsStart>();
    // The files folder does not exist at this point, so the import has to create it.
    ASSERT_TRUE(projectCall(obj, "import", dirs.propertyFile, dirs.work + "/qelNode7.ifo", project, "モデル"));
    const std::string dest = dirs.userRoot + "/proj/files/モデル.dat";
    if (*c.source) {
      EXPECT_EQ(readFile(dest), c.source);
      EXPECT_EQ(infoLines(info)[0], dest);
      EXPECT_EQ(readFile(project + "/qelNode7.data.ifo"), readFile(info));
    } else {
      // Unlike the CSV node, which blanks the body line, this node keeps its old body path when
      // there is no source.
      EXPECT_EQ(readFile(info), before);
      EXPECT_FALSE(fs::exists(project + "/qelNode7.data.ifo"));
      EXPECT_FALSE(fs::exists(dest));
    }
    // The copy in the project bears the resolved name, qelNode7.data.ifo, and not the name passed
    // to the call.
    EXPECT_FALSE(fs::exists(project + "/qelNode7.ifo"));
  }
}
