// Table scripts: the texts written for the script runner, their runs through
// the real runner, and how failures end.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "netmodule/toolbox/RangeScripts.h"
#include "tests/netmodule/ToolboxFixture.h"

using namespace cvmodule;
using namespace toolboxtest;
namespace fs = std::filesystem;

namespace {

// Node x with three bins and an "inf" row, category c, numeric y without a
// data column.
const RangeTable kRanges = {
    {"x", "001", "0", "0"},  {"x", "002", "0", "10"}, {"x", "inf", "0", "5"},
    {"c", "a", "1", "-1"},   {"c", "b", "1", "-1"},   {"y", "001", "0", "-1.5"},
};

}  // namespace

// Each case runs one toolbox call against a runner that only keeps the script, and the kept text
// must equal its golden file. None of the tables named here is created by the test; only their
// paths matter.
TEST_F(Toolbox, EveryScriptIsWrittenAsItsGoldenFile) {
  // Called without arguments, the capturing runner ends with exit code 3, which is why the
  // messages below name that code. Other tests pass 0 to let the run succeed.
  useCapturingRunner();
  // The golden files name the data folder "/data".
  const std::string d = root_ + "/data";
  fs::create_directories(d);
  // The search starts again from the front after each replacement. It ends because "/data" is
  // shorter than d, which has root_ in front, so no replacement brings d back.
  auto asGolden = [&](std::string text) {
    for (size_t at; (at = text.find(d)) != std::string::npos;) text.replace(at, d.size(), "/data");
    return text;
  };
  auto net = newNetwork();
  for (const char* n : {"A", "B", "C", "D"}) addNode(*net, n, {"s1", "s2"});
  // Passed as the target of the CSV conversion, which changes the variable itself: it goes in
  // ending in .csv and must come out ending in .qdt, as checked after the loop.
  std::string qdt = d + "/cpt.csv";
  struct Case {
    const char* golden;
    std::function<void()> run;
  } cases[] = {
      {"convert.edf", [&] { modKBXUtil::convertTableFile(record_, d + "/s.csv", d + "/s.qdt"); }},
      {"csv-to-qdt.edf", [&] { modKBXUtil::convertCsvToQdt(record_, d + "/cpt.csv", "5,str,str,str,str,dbl", qdt); }},
      {"add-missing.edf", [&] { modKBXUtil::addMissingColumns(d + "/t.qdt", *net, record_, d + "/t.out.qdt"); }},
      {"discretize.edf", [&] { modKBXUtil::discretizeTable(d + "/d.qdt", d + "/d.out.qdt", record_, kRanges); }},
      {"equal-width.edf",
       [&] { makeRangesEqualWidth(record_, d + "/in.qdt", d + "/in.range.csv", {{"x", "3"}, {"c", "カテゴリ"}}); }},
      {"equal-freq.edf",
       [&] { makeRangesEqualFreq(record_, d + "/in.qdt", d + "/in.range.csv", {{"x", "3"}, {"c", "カテゴリ"}}); }},
  };
  // discretizeTable reports a failure in a message box and returns false instead of throwing, so
  // the scripted boxes have to be in place before the loop.
  platform::ScriptedMsgBox boxes;
  for (const Case& c : cases) {
    // Without this a case that wrote no script would be compared with the text left by the case
    // before it.
    fs::remove(root_ + "/captured.edf");
    // A throw is allowed but not demanded, because the calls differ in how they report the exit
    // code. Where one does throw, the text must be this one.
    try {
      c.run();
    } catch (const AppError& e) {
      EXPECT_EQ(e.description(), "プログラム「kbxScript」がエラーで終了しました（終了コード 3）。") << c.golden;
    }
    EXPECT_EQ(asGolden(captured()), golden(c.golden)) << c.golden;
  }
  // The new name is set although the run itself ended with code 3.
  EXPECT_EQ(qdt, d + "/cpt.qdt");

  // The column-type script names a fresh result file in the temp folder.
  std::vector<std::string> names, kinds;
  // The failed run also has to leave both lists without entries.
  EXPECT_FALSE(modKBXUtil::getColumnKinds(d + "/t.qdt", record_, names, kinds));
  std::string text = asGolden(captured());
  // The temp folder lies beside the data folder, not in it, so asGolden has left this path as it
  // was. Its file name changes from run to run and can't stand in a golden file.
  const size_t at = text.find(root_ + "/temp/");
  ASSERT_NE(at, std::string::npos);
  const size_t end = text.find('"', at);
  // Only the path is cut out. The closing quote found at end stays in the text, so the golden file
  // still shows a quoted string.
  text.replace(at, end - at, "<result>");
  EXPECT_EQ(text, golden("column-kinds.edf"));
  EXPECT_TRUE(names.empty());
}

// Follows one failing run from its arguments to what it leaves on disk: the script and the old
// target must both be gone, and the user hears of it once.
TEST_F(Toolbox, TheRunnerGetsItsArgumentsAndFolderAndScriptsAreDeleted) {
  useCapturingRunner();
  record_.systemUserRoot = root_ + "/user root";  // blanks pass as one argument
  record_.max_work_memory = 12345;
  const std::string data = root_ + "/d.qdt", out = root_ + "/d.out.csv";
  // The capturing runner writes no table, so if this file is missing afterwards, it was
  // discretizeTable that removed it.
  writeFile(out, "old");
  platform::ScriptedMsgBox boxes;
  EXPECT_FALSE(modKBXUtil::discretizeTable(data, out, record_, kRanges));
  // One line for each value: the user root unsplit despite its blank, the script path, the work
  // memory and systemCmd. The script is named after the data file, so d.qdt gives d.revise.edf.
  EXPECT_EQ(readFile(root_ + "/captured.args"), root_ + "/user root\n" + root_ + "/d.revise.edf\n12345\n" +
                                                    record_.systemCmd + "\n");
  EXPECT_FALSE(fs::exists(root_ + "/d.revise.edf"));
  EXPECT_FALSE(fs::exists(out)) << "the old target is deleted before the run";
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "プログラム「kbxScript」がエラーで終了しました（終了コード 3）。");
  // Nothing of the conversions stays in the temp folder.
  EXPECT_THROW(modKBXUtil::convertTableFile(record_, data, out), AppError);
  // Folders may remain, but a plain file would be a script or result that a conversion forgot.
  for (const auto& entry : fs::directory_iterator(root_ + "/temp"))
    EXPECT_TRUE(entry.is_directory()) << entry.path();
}

// Runs real scripts and reads their results. Only columns found both in the data and in the range
// table reach the output: "other" has no range rows and is dropped, "z" has no data column and is
// passed over.
TEST_F(Toolbox, DiscretisingBinsNumericColumnsAndCopiesCategories) {
  const std::string data = makeTable("d", "x,c,other\r\n0,a,1\r\n5,b,2\r\n10,a,3\r\n20,b,4\r\n");
  // The fourth cell works as a lower bound that belongs to its own bin: 5 is below 10 and stays in
  // 001, 10 goes to 002 and 20 to 003. Category rows carry flag 1 and their values are copied
  // unchanged.
  RangeTable ranges = {{"x", "001", "0", "0"}, {"x", "002", "0", "10"}, {"x", "003", "0", "20"},
                       {"x", "inf", "0", "5"},  {"c", "a", "1", "-1"},  {"c", "b", "1", "-1"},
                       {"z", "001", "0", "0"}};
  const std::string out = root_ + "/d.out.csv";
  EXPECT_TRUE(modKBXUtil::discretizeTable(data, out, record_, ranges));
  EXPECT_EQ(readFile(out), "x,c\r\n001,a\r\n001,b\r\n002,a\r\n003,b\r\n");
  EXPECT_FALSE(fs::exists(root_ + "/d.revise.edf"));

  // No node column in the data: the whole table.
  EXPECT_TRUE(modKBXUtil::discretizeTable(data, out, record_, {{"z", "001", "0", "0"}}));
  EXPECT_EQ(readFile(out), "x,c,other\r\n0,a,1\r\n5,b,2\r\n10,a,3\r\n20,b,4\r\n");

  // An empty range table copies the data file as it is, with no script.
  useCapturingRunner(0);
  const std::string copy = root_ + "/copy.qdt";
  EXPECT_TRUE(modKBXUtil::discretizeTable(data, copy, record_, {}));
  EXPECT_EQ(readFile(copy), readFile(data));
  // The runner would have ended with 0, so the true result alone would not show that it was left
  // out; the absent capture does.
  EXPECT_FALSE(fs::exists(root_ + "/captured.edf"));
}

TEST_F(Toolbox, RangeScriptsWriteTheRangeFiles) {
  // The lone 10 lies far from the other values, so equal widths and equal counts give different
  // bins for the same column.
  const std::string data = makeTable("in", "x,c\r\n0,b\r\n1,a\r\n2,b\r\n3,a\r\n4,b\r\n10,a\r\n");
  const std::string range = root_ + "/in.range.csv";
  // Two bins over 0 to 10 are 5 wide, giving 0-5 and 5-10. A category column gets one row per
  // distinct value, sorted, with -1 for both bounds.
  makeRangesEqualWidth(record_, data, range, {{"x", "2"}, {"c", "カテゴリ"}});
  EXPECT_EQ(readFile(range),
            "列名,状態名,カテゴリFLG,下限,上限\r\n"
            "x,1,0,0,5\r\nx,2,0,5,10\r\n"
            "c,a,1,-1,-1\r\nc,b,1,-1,-1\r\n");
  EXPECT_FALSE(fs::exists(root_ + "/in.makerange.edf"));

  // Six rows in three bins make two rows each: 0 and 1, 2 and 3, 4 and 10. The bounds are values
  // from the data, so gaps remain between bins, and here the category rows come first. The range
  // file of the first call is replaced.
  makeRangesEqualFreq(record_, data, range, {{"x", "3"}, {"c", "カテゴリ"}});
  EXPECT_EQ(readFile(range),
            "列名,状態名,カテゴリFLG,下限,上限\r\n"
            "c,a,1,-1,-1\r\nc,b,1,-1,-1\r\n"
            "x,1,0,0,1\r\nx,2,0,2,3\r\nx,3,0,4,10\r\n");
}

// A and B keep their values, while C and D, which only the network knows, follow in node order
// with NULL in each row.
TEST_F(Toolbox, MissingNodeColumnsAreAddedAsNull) {
  const std::string data = makeTable("t", "A,B\r\n1,x\r\n2,y\r\n");
  auto net = newNetwork();
  for (const char* n : {"A", "B", "C", "D"}) addNode(*net, n, {"s1", "s2"});
  const std::string out = root_ + "/t.out.csv";
  EXPECT_TRUE(modKBXUtil::addMissingColumns(data, *net, record_, out));
  EXPECT_EQ(readFile(out), "A,B,C,D\r\n1,x,NULL,NULL\r\n2,y,NULL,NULL\r\n");
  EXPECT_FALSE(fs::exists(root_ + "/t.revise.edf"));

  // A network without nodes does nothing at all.
  useCapturingRunner(0);
  // True here means there was nothing to do. Unlike discretizeTable with an empty range table,
  // this call does not even copy the data to the target.
  EXPECT_TRUE(modKBXUtil::addMissingColumns(data, *newNetwork(), record_, root_ + "/none.csv"));
  EXPECT_FALSE(fs::exists(root_ + "/captured.edf"));
  EXPECT_FALSE(fs::exists(root_ + "/none.csv"));
}

// Takes one table from CSV to QDT and back through the real runner, then asks for the kinds of its
// columns.
TEST_F(Toolbox, ConversionsAndColumnKinds) {
  const std::string csv = root_ + "/cpt.csv";
  writeFile(csv, "ノード名,状態名,親ノード名,親状態名,条件付き確率\r\nA,1,Nothing,Nothing,0.25\r\n");
  std::string target = root_ + "/x.csv";
  // The format text gives the number of columns and then a type for each: four str and one dbl for
  // the five headings above.
  modKBXUtil::convertCsvToQdt(record_, csv, "5,str,str,str,str,dbl", target);
  EXPECT_EQ(target, root_ + "/x.qdt");
  // The asked name only serves to form the .qdt name; no file appears under it.
  EXPECT_FALSE(fs::exists(root_ + "/x.csv"));
  modKBXUtil::convertTableFile(record_, target, root_ + "/back.csv");
  EXPECT_EQ(readFile(root_ + "/back.csv"),
            "ノード名,状態名,親ノード名,親状態名,条件付き確率\r\nA,1,Nothing,Nothing,0.25\r\n");

  // The entries put in beforehand show that getColumnKinds appends to the lists and does not clear
  // them. Columns written as str come back as カテゴリ, dbl as 数値.
  std::vector<std::string> names{"kept"}, kinds{"kept"};
  EXPECT_TRUE(modKBXUtil::getColumnKinds(target, record_, names, kinds));
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "ノード名", "状態名", "親ノード名", "親状態名", "条件付き確率"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"kept", "カテゴリ", "カテゴリ", "カテゴリ", "カテゴリ", "数値"}));
  EXPECT_FALSE(modKBXUtil::getColumnKinds(root_ + "/none.qdt", record_, names, kinds));

  writeFile(csv, "a,b,c\r\n1,2,3\r\n");
  EXPECT_EQ(modKBXUtil::readCsvHeader(csv, ","), (std::vector<std::string>{"a", "b", "c"}));
}

// Paths holding the script language's quote, backslashes, a semicolon with
// statements after it and Japanese reach the real runner as they are: the
// table goes to text and back through exactly those files.
TEST_F(Toolbox, ConversionsCarryPathsAsTheyAre) {
  // Each text goes into the folder name and into the file names, so a single script has to carry
  // it several times.
  const std::string texts[] = {"a\"b\"\"c\"", "back\\slash\\", "x\");dump_to_file(a,\"evil.csv\");a=0;#",
                               "日本語 フォルダ", "デ\"ー\\タ;\"); #"};
  const std::string table = "ノード名,確率\r\nA,0.25\r\n";
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    const std::string folder = root_ + "/" + t;
    fs::create_directories(folder);
    writeFile(folder + "/in " + t + ".csv", table);
    std::string target = folder + "/mid " + t + ".csv";
    modKBXUtil::convertCsvToQdt(record_, folder + "/in " + t + ".csv", "2,str,dbl", target);
    EXPECT_EQ(target, folder + "/mid " + t + ".qdt");
    modKBXUtil::convertTableFile(record_, target, folder + "/out " + t + ".csv");
    EXPECT_EQ(readFile(folder + "/out " + t + ".csv"), table);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order. Sorted, the names follow their prefixes "in",
    // "mid" and "out".
    std::sort(files.begin(), files.end());
    // The exact list also rules out a file under a shortened name and a script left beside the
    // tables.
    EXPECT_EQ(files, (std::vector<std::string>{"in " + t + ".csv", "mid " + t + ".qdt", "out " + t + ".csv"}));
  }
}

// Goes through refused texts, failing scripts and a runner that can't start. Conversions and range
// scripts throw, whereas discretizeTable shows the same kind of text in a box and returns false.
TEST_F(Toolbox, FailuresEndWithTheirMessages) {
  const std::string data = makeTable("d", "x\r\n1\r\n");
  const std::string out = root_ + "/out.csv";

  // Names that a script cannot hold (a line end) are refused before anything
  // is written.
  useCapturingRunner(0);
  for (const std::string& bad : {std::string("a\rb"), std::string("a\nb")}) {
    EXPECT_EQ(failureOf([&] { modKBXUtil::convertTableFile(record_, data, root_ + "/" + bad); }),
              root_ + "/" + bad + "には使用できない文字が含まれています");
  }
  platform::ScriptedMsgBox boxes;
  // A bound is held to stricter rules than a path: its semicolon is refused here, while the paths
  // in the test above may contain one.
  EXPECT_FALSE(modKBXUtil::discretizeTable(data, out, record_, {{"x", "001", "0", "1;x=2"}}));
  EXPECT_FALSE(modKBXUtil::discretizeTable(data, out, record_, {{"x\n", "001", "0", "1"}}));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"1;x=2には使用できない文字が含まれています",
                                                     "x\nには使用できない文字が含まれています"}));
  EXPECT_EQ(failureOf([&] { makeRangesEqualWidth(record_, data, out, {{"x", "2\r"}}); }),
            "2\rには使用できない文字が含まれています");
  // Covers all the refusals above at once: not one of them got as far as the runner.
  EXPECT_FALSE(fs::exists(root_ + "/captured.edf"));

  // A failing script: its answer text, the old target gone.
  record_.systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
  writeFile(out, "old");
  const std::string message = failureOf([&] { modKBXUtil::convertTableFile(record_, root_ + "/none.qdt", out); });
  EXPECT_NE(message.find("1行目"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << "answer lines are joined";
  EXPECT_FALSE(fs::exists(out));
  // The conversion has just deleted the target, so it is written again to show that the range
  // script deletes it as well.
  writeFile(out, "old");
  EXPECT_NE(failureOf([&] { makeRangesEqualWidth(record_, root_ + "/none.qdt", out, {{"x", "2"}}); }).find("3行目"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(out));
  // The answer file lies beside the script under its name plus .ans, and has to go once its text
  // is in the message.
  EXPECT_FALSE(fs::exists(root_ + "/none.makerange.edf.ans"));

  // The answer lines are joined without separators.
  useCapturingRunner(1, "構文エラー: 3行目: a\r\n実行エラー: 5行目: b\r\n");
  EXPECT_EQ(failureOf([&] { makeRangesEqualFreq(record_, data, out, {{"x", "2"}}); }),
            "構文エラー: 3行目: a実行エラー: 5行目: b");
  EXPECT_FALSE(fs::exists(root_ + "/d.makerange.edf.ans"));

  // A missing runner.
  record_.systemCmd = root_ + "/nocmd";
  // -1 stands for a runner that did not start. runKbxScript only returns the code; its callers
  // turn it into a message.
  EXPECT_EQ(modKBXUtil::runKbxScript(record_, root_ + "/x.edf"), -1);
  EXPECT_EQ(failureOf([&] { modKBXUtil::convertTableFile(record_, data, out); }), "プログラム「kbxScript」を起動できませんでした。");
  EXPECT_FALSE(modKBXUtil::discretizeTable(data, out, record_, {{"x", "001", "0", "1"}}));
  // The list still holds the two refusals from above, so only the last entry belongs to this call.
  EXPECT_EQ(boxes.texts().back(), "プログラム「kbxScript」を起動できませんでした。");
  EXPECT_FALSE(fs::exists(root_ + "/d.revise.edf"));
}

// The runner asks the C library for huge pages for the columns it writes and
// for the host's heap, which keeps freed columns for reuse, beside any
// tunable the workbench was started with.
TEST_F(Toolbox, TheRunnerAsksForHugePagesAndTheHostHeap) {
  const std::string cmd = root_ + "/fakecmd", report = root_ + "/tunables.txt";
  fs::create_directories(cmd);
  writeFile(cmd + "/kbxScript", "#!/bin/sh\nprintf '%s' \"$GLIBC_TUNABLES\" > '" + report + "'\nexit 3\n");
  fs::permissions(cmd + "/kbxScript", fs::perms::owner_all);
  record_.systemCmd = cmd;
  // getenv returns a pointer into the environment, which setenv may invalidate, so the value is
  // copied before the loop changes it.
  const char* was = std::getenv("GLIBC_TUNABLES");
  const std::string saved = was ? was : "";
  struct Case {
    const char* given;  // null: none
    const char* seen;
  };
  // 33554432 is 32 MiB: smaller blocks normally come from the heap and not from mappings of their
  // own. 1073741824 is 1 GiB, the free space at the heap's top that is kept before memory goes
  // back to the system.
  const std::string heap = ":glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824";
  // With nothing given the list starts with the runner's own entry; a given tunable stays in
  // front, joined by a colon.
  for (const Case& c : {Case{nullptr, "glibc.malloc.hugetlb=1"},
                        Case{"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"}}) {
    if (c.given) ::setenv("GLIBC_TUNABLES", c.given, 1);
    else ::unsetenv("GLIBC_TUNABLES");
    // Otherwise the second case could read the report of the first.
    fs::remove(report);
    EXPECT_EQ(modKBXUtil::runKbxScript(record_, root_ + "/x.edf"), 3);
    EXPECT_EQ(readFile(report), c.seen + heap) << (c.given ? c.given : "none");
  }
  // The environment belongs to the whole test process. A variable that was not set is removed
  // again, not left as an empty one.
  if (was) ::setenv("GLIBC_TUNABLES", saved.c_str(), 1);
  else ::unsetenv("GLIBC_TUNABLES");
}
