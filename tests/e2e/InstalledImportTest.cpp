// Imports of hostile files through the installed workbench: while one runs
// the windows answer, its Stop refuses it leaving nothing, and closing the
// main window ends the workbench.  The import's host is held (SIGSTOP) once
// it runs, so that the import is still under way whatever the machine's
// speed.
//
// A CSV import through the installed workbench onto a full disk: the user's
// folder on a small file system of this test's own mount namespace (the
// workbench and what it starts share it), too small for the imported table.
// The import fails once with the file and the reason in Japanese, never as a
// data-format problem, and leaves no file of it behind; the workbench goes on
// and ends.
#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/LongReals.h"
#include "tests/support/ProcessLives.h"
#include "tests/support/SmallDisk.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

const char* kFile = "売上明細.csv";

// The bytes of the files under a folder.
uintmax_t bytesUnder(const fs::path& root) {
  uintmax_t n = 0;
  for (const fs::path& f : installed::filesUnder(root)) n += installed::sizeOf(f);
  return n;
}

using testsupport::freeBytes;

// The user's sales table of `rows` rows of five numbers and a text (about
// 35 bytes a row) in the data folder.
fs::path writeSales(const fs::path& userRoot, int rows) {
  const fs::path csv = userRoot / "データ" / kFile;
  std::ofstream out(csv, std::ios::binary);
  out << "番号,店,数量,単価,金額,割引\n";
  for (int r = 1; r <= rows; ++r)
    out << r << ",店" << r % 17 << ',' << r % 9 + 1 << ',' << 100 + r % 400 << ',' << (r % 9 + 1) * (100 + r % 400)
        << ',' << (r % 10) * 0.5 << '\n';
  return csv;
}

// The user's folder left with `bytes` free: one file takes the rest.
fs::path fillDisk(const fs::path& userRoot, uintmax_t bytes) {
  const fs::path filler = userRoot / "filler.bin";
  testsupport::fillDiskTo(filler, bytes);
  return filler;
}

// The files of the user's folder made since `before` (sorted), but the
// run's own small files in the temp folder, which every run rewrites.
std::set<fs::path> madeSince(std::vector<fs::path> before) {
  const fs::path& root = installed::scratch().userRoot;
  const std::set<std::string> runFiles = {"kbxDllShareFile", "qelRuNExeStopFile.txt", "qelRunExeStatusFile.txt",
                                          "runDllResult.txt"};
  std::set<fs::path> made;
  std::vector<fs::path> after = installed::filesUnder(root);
  std::sort(after.begin(), after.end());
  std::sort(before.begin(), before.end());
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(made, made.end()));
  std::erase_if(made, [&](const fs::path& f) {
    return f.parent_path() == root / "temp" && runFiles.count(f.filename().string());
  });
  return made;
}

// A CSV file of the user's data folder, written by `body`.
fs::path dataFile(const std::string& name, const std::function<void(std::ostream&)>& body) {
  const fs::path csv = installed::scratch().userRoot / "データ" / name;
  std::ofstream out(csv, std::ios::binary);
  body(out);
  return csv;
}

// The data node of the file double-clicked and its import window answered
// OK; the host that runs the import, held, once it runs (0 when none came).
long heldImport(Workbench& w, int data) {
  w.click(installed::icon(data), 2);
  if (!w.waitShown("Data Import*")) return ADD_FAILURE() << installed::stateOf(w), 0;
  w.click("Data Import*/Command2");
  std::vector<long> hosts;
  if (!installed::waitFor(
          [&] { return !(hosts = installed::programProcesses(installed::scratch().home, "kbxDllHost")).empty(); }, 120))
    return ADD_FAILURE() << "no import ran\n" << installed::stateOf(w), 0;
  ::kill(static_cast<pid_t>(hosts[0]), SIGSTOP);
  return hosts[0];
}

// What an import the disk refused told since `from` (the message window)
// and `boxesBefore` (the boxes): the refusal once, in one line or one box
// that names the user's file before the reason; no file of the workbench's
// own temp folder, no data-format problem, no line or box of a failed import
// that says no more.
void expectRefusalToldOnceByTheFile(Workbench& w, size_t from, size_t boxesBefore, const fs::path& csv) {
  const std::vector<std::string> boxes = w.boxes();
  std::string told = w.messages().substr(from);
  for (size_t b = boxesBefore; b < boxes.size(); ++b) {
    told += boxes[b] + "\n";
    EXPECT_NE(boxes[b].find("(ディスクに空きがありません)"), std::string::npos) << "a box that says no more:\n" << told;
  }
  EXPECT_EQ(installed::countOf(told, "ディスクに空きがありません"), 1u) << told;
  const size_t reason = told.find("(ディスクに空きがありません)");
  ASSERT_NE(reason, std::string::npos) << told;
  const size_t line = told.rfind('\n', reason);
  const size_t named = told.find(csv.string(), line == std::string::npos ? 0 : line);
  EXPECT_LT(named, reason) << "the line names not the user's file:\n" << told;
  for (const std::string& wrong : {std::string("データ形式"), std::string("データ導入が失敗しました"),
                                   std::string("結果がありません"), std::string("Cannot"), std::string("internal error"),
                                   std::string("不正な記号"), (installed::scratch().userRoot / "temp").string()})
    EXPECT_EQ(told.find(wrong), std::string::npos) << wrong << " in:\n" << told;
}

// The windows answer while the import is held: queued input is done and
// the progress window shows.
void answersDuringTheImport(Workbench& w) {
  EXPECT_TRUE(w.waitShown("PrgrssForm")) << installed::stateOf(w);
  w.call("Move", {"frmMain", 10, 10});
  EXPECT_TRUE(w.settle()) << installed::stateOf(w);
}

TEST(InstalledImportTest, AnImportOntoAFullDiskSaysWhichFileAndWhyAndLeavesNothing) {
  ASSERT_TRUE(installed::makeUserRoot());
  const installed::Scratch& s = installed::scratch();
  // 60,000 rows of five numbers and a text: about 2 MB of text, a table of
  // about 1.7 MB.
  const fs::path csv = writeSales(s.userRoot, 60000);
  // Room for what the user has, and 1 MB more.
  const uintmax_t room = bytesUnder(s.userRoot) + 1024 * 1024;
  const testsupport::SmallDisk disk(s.userRoot, room, s.base / "user-stage");
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";
  const uintmax_t freeBefore = freeBytes(s.userRoot);

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::place(w, std::string("データ\\") + kFile, 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  std::vector<fs::path> before = installed::filesUnder(s.userRoot);
  std::sort(before.begin(), before.end());
  const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
  w.click(installed::icon(data), 2);
  ASSERT_TRUE(w.waitShown("Data Import*")) << installed::stateOf(w);
  w.click("Data Import*/Command2");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(installed::waitFor(
      [&] { return !w.running() || w.messages().find("ディスクに空きがありません", from) != std::string::npos; }, 300))
      << installed::stateOf(w);
  ASSERT_TRUE(w.waitGone("Data Import*")) << installed::stateOf(w);
  // The data view the double click opens after the import says no more.
  ASSERT_TRUE(w.settle());
  const std::string said = w.messages().substr(from);
  expectRefusalToldOnceByTheFile(w, from, boxesBefore, csv);
  // Nothing of the failed import stays: the files are those of before, and
  // the disk has its room again once the server has let the sheet go.
  // (The run's own small files in the temp folder, which every run
  // rewrites, are no part of it.)
  EXPECT_EQ(madeSince(before), std::set<fs::path>{}) << said;
  EXPECT_TRUE(installed::waitFor([&] { return freeBytes(s.userRoot) + 64 * 1024 >= freeBefore; }, 60))
      << freeBytes(s.userRoot) << " bytes free against " << freeBefore;
  EXPECT_TRUE(w.running()) << w.output();

  // The workbench goes on: with room again, the project saves and the
  // workbench ends as asked.
  fs::remove(csv);
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
}

// A data node imported once, its table read again in the same form (the
// import without its dialog, from the kept parameter file) when the disk is
// full: one line with the file and the reason, no box of a data format or
// of an internal error, nothing of the failed import left, and the table
// imported before still the node's.
TEST(InstalledImportTest, AnImportWithoutItsDialogOntoAFullDiskSaysWhichFileAndWhyOnce) {
  ASSERT_TRUE(installed::makeUserRoot());
  const installed::Scratch& s = installed::scratch();
  const fs::path csv = writeSales(s.userRoot, 20000);  // about 700 KB
  const testsupport::SmallDisk disk(s.userRoot, bytesUnder(s.userRoot) + 8 * 1024 * 1024, s.base / "user-stage");
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::place(w, std::string("データ\\") + kFile, 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  ASSERT_TRUE(installed::importData(w, data)) << installed::stateOf(w);
  ASSERT_TRUE(installed::waitFor([&] { return !installed::newestFile("qelNode" + std::to_string(data) + ".", ".qdt").empty(); }, 120))
      << installed::stateOf(w);
  const fs::path table = installed::newestFile("qelNode" + std::to_string(data) + ".", ".qdt");
  const uintmax_t tableSize = installed::sizeOf(table);
  ASSERT_TRUE(w.settle());

  const fs::path filler = fillDisk(s.userRoot, 48 * 1024);
  const std::vector<fs::path> before = installed::filesUnder(s.userRoot);
  const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
  ASSERT_NO_FATAL_FAILURE(installed::readInTheSameForm(w, data));
  // The read ends with the refusal told, in the message window or a box.
  const auto toldSince = [&] {
    std::string told = w.messages().substr(from);
    const std::vector<std::string> boxes = w.boxes();
    for (size_t b = boxesBefore; b < boxes.size(); ++b) told += boxes[b] + "\n";
    return told;
  };
  ASSERT_TRUE(installed::waitFor(
      [&] { return !w.running() || toldSince().find("ディスクに空きがありません") != std::string::npos; }, 300))
      << installed::stateOf(w);
  ASSERT_TRUE(w.settle(120)) << installed::stateOf(w);
  const std::string told = toldSince();
  expectRefusalToldOnceByTheFile(w, from, boxesBefore, csv);
  EXPECT_TRUE(installed::waitFor([&] { return madeSince(before).empty(); }, 60))
      << ::testing::PrintToString(madeSince(before)) << "\n" << told;
  EXPECT_EQ(installed::sizeOf(table), tableSize) << "the table imported before stays the node's";
  EXPECT_TRUE(w.running()) << w.output();

  // With room again the project saves and the workbench ends.
  fs::remove(filler);
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
}

// The tests below start as a new user: an earlier test's saved project
// opens at the start otherwise.
TEST(InstalledImportTest, StopDuringTheImportOfALargeFileRefusesItAndLeavesNothing) {
  ASSERT_TRUE(installed::makeNewUser());
  const installed::Scratch& s = installed::scratch();
  // 400,000 rows of four numbers and a text: about 14 MB.
  dataFile("大量行.csv", [](std::ostream& out) {
    out << "a,b,c,d,e\n";
    for (int r = 0; r < 400000; ++r) out << r << ',' << r % 13 << ',' << r * 0.25 << ",店" << r % 7 << ',' << -r << '\n';
  });
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::place(w, "データ\\大量行.csv", 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  std::vector<fs::path> before = installed::filesUnder(s.userRoot);
  std::sort(before.begin(), before.end());
  const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
  const long host = heldImport(w, data);
  ASSERT_GT(host, 0);
  answersDuringTheImport(w);
  w.click("PrgrssForm/Command1");
  EXPECT_TRUE(w.settle());
  ::kill(static_cast<pid_t>(host), SIGCONT);
  EXPECT_TRUE(w.waitGone("PrgrssForm")) << installed::stateOf(w);
  EXPECT_TRUE(w.waitGone("Data Import*")) << installed::stateOf(w);
  EXPECT_TRUE(installed::waitFor([&] { return !testsupport::processLives(host); }, 60)) << "the import's host still runs";
  // Refused, told in one line, with no box after it; nothing of it stays
  // in the user's folder.
  EXPECT_TRUE(w.settle());
  const std::string said = w.messages().substr(from);
  EXPECT_EQ(installed::countOf(said, "強制終了"), 1u) << said;
  EXPECT_EQ(said.find("データ導入が失敗しました"), std::string::npos) << said;
  const std::vector<std::string> boxes = w.boxes();
  EXPECT_EQ(boxes.size(), boxesBefore) << boxes.back();
  EXPECT_EQ(madeSince(before), std::set<fs::path>{}) << said;
  EXPECT_TRUE(w.running()) << w.output();
  // The workbench goes on: the project saves and the workbench ends.
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
  EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
      << ::testing::PrintToString(installed::leftovers());
}

TEST(InstalledImportTest, HostileHeadersAnswerAndClosingTheMainWindowDuringTheImportEndsTheWorkbench) {
  ASSERT_TRUE(installed::makeNewUser());
  // One line of one name 655,000 times (5 MB): refused at once.
  dataFile("一行.csv", [](std::ostream& out) {
    for (int c = 0; c < 655000; ++c) out << "xxxxxxx,";
    out << '\n';
  });
  // 20,000 columns all named x, ten rows.
  dataFile("x列.csv", [](std::ostream& out) {
    for (int c = 0; c < 20000; ++c) out << (c ? "," : "") << 'x';
    out << '\n';
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 20000; ++c) out << r << (c + 1 < 20000 ? ',' : '\n');
  });
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int line = installed::place(w, "データ\\一行.csv", 60, 40);
  ASSERT_GT(line, 0) << w.messages();
  w.click(installed::icon(line), 2);
  EXPECT_TRUE(w.waitMessage("最大列数(30000列)を超えています")) << installed::stateOf(w);
  EXPECT_FALSE(w.exists("Data Import*"));
  const int wide = installed::place(w, "データ\\x列.csv", 60, 160);
  ASSERT_GT(wide, 0) << w.messages();
  const long host = heldImport(w, wide);
  ASSERT_GT(host, 0);
  answersDuringTheImport(w);
  // The title bar's close: asked, the import stopped, the project's change
  // handled as at any end (the question's default, no save), the end.
  w.call("Close", {"frmMain"});
  // The new project is saved where the save window proposes.
  EXPECT_TRUE(w.waitShown("オブジェクトパス選択")) << installed::stateOf(w);
  w.click("オブジェクトパス選択/QPushButton[0]");
  const bool ended = installed::waitFor([&] { return !w.running(); }, 60);
  ::kill(static_cast<pid_t>(host), SIGCONT);
  ASSERT_TRUE(ended) << installed::stateOf(w);
  EXPECT_EQ(w.exit(), 0) << w.output();
  EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
      << ::testing::PrintToString(installed::leftovers());
}

// A user's file of reals written with more digits than a double needs
// (numpy's savetxt default, %.17g, %.20g, R's 15 digits, a typed decimal)
// through the import window as it proposes, then read again in the same form
// (再取り込み, 同形式): each time real columns whose every double is
// strtod's to the bit, nothing told of them; the whole numbers a number
// column would not give back as written stay texts, told per column.
TEST(InstalledImportTest, LongRealsThroughTheImportWindowAndItsReadingAgainAreTheirNearestDoubles) {
  ASSERT_TRUE(installed::makeNewUser());
  const testsupport::LongRealTable table = testsupport::longRealTable();
  dataFile("numpy.csv", [&](std::ostream& out) { out << testsupport::longRealCsv(table); });
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::place(w, "データ\\numpy.csv", 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  const std::string head = "qelNode" + std::to_string(data) + ".";
  // The notes of one import, all told since `from`, and nothing else of the
  // file.
  const auto toldOnce = [&](size_t from) {
    return installed::waitFor(
        [&] {
          const std::string said = w.messages().substr(from);
          for (const std::string& note : testsupport::longRealNotes())
            if (said.find("」の" + note) == std::string::npos) return false;
          return true;
        },
        300);
  };
  size_t from = w.messages().size();
  const size_t boxesBefore = w.boxes().size();
  ASSERT_TRUE(installed::importData(w, data)) << installed::stateOf(w);
  EXPECT_TRUE(toldOnce(from)) << w.messages().substr(from);
  ASSERT_TRUE(installed::waitFor([&] { return !installed::newestFile(head, ".qdt").empty(); }, 120))
      << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
  EXPECT_EQ(installed::countOf(w.messages().substr(from), "numpy.csv」"), 2u) << w.messages().substr(from);
  const fs::path first = installed::newestFile(head, ".qdt");
  {
    dslib::DataSheet sheet(100);
    ASSERT_TRUE(installed::readSheet(first, sheet)) << first;
    EXPECT_EQ(testsupport::longRealFaults(sheet, table), "");
  }
  const auto firstTime = fs::last_write_time(first);

  from = w.messages().size();
  ASSERT_NO_FATAL_FAILURE(installed::readInTheSameForm(w, data));
  EXPECT_TRUE(toldOnce(from)) << w.messages().substr(from);
  ASSERT_TRUE(installed::waitFor(
      [&] {
        const fs::path now = installed::newestFile(head, ".qdt");
        return !now.empty() && (now != first || fs::last_write_time(now) != firstTime);
      },
      120))
      << installed::stateOf(w);
  ASSERT_TRUE(w.settle(120)) << installed::stateOf(w);
  EXPECT_EQ(installed::countOf(w.messages().substr(from), "numpy.csv」"), 2u) << w.messages().substr(from);
  {
    dslib::DataSheet sheet(100);
    const fs::path again = installed::newestFile(head, ".qdt");
    ASSERT_TRUE(installed::readSheet(again, sheet)) << again;
    EXPECT_EQ(testsupport::longRealFaults(sheet, table), "");
  }
  EXPECT_EQ(w.boxes().size(), boxesBefore) << ::testing::PrintToString(w.boxes());
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
}

}  // namespace
