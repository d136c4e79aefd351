// The installed workbench's data-sheet window on a table of several pages:
// a model of the user's solved, its result table (100 columns, 4,537 rows)
// shown by the result display, paged forward, to the last page and back.
// Each page shows exactly its rows of the table; the pages are cut by the
// install's own sheetCut (one run a page, from the install's command
// folder); closing the window leaves no page, parameter or answer file and
// no process of the cut behind.
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/Automation.h"
#include "tests/e2e/InstalledWorkbench.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

// 100 columns give pages of 225,000 / 100 = 2,250 rows: two full pages and a
// last one of 37 rows.
constexpr int kColumns = 100, kPageRows = 2250, kRows = 2 * kPageRows + 37;

// The cells of row r (from 1) of the model's result table: the row's
// number, the solution's value (r mod 5), then numbers that differ from
// column to column.
int cell(int r, int c) { return (r * 7 + c * 13) % 1000; }
std::vector<std::string> tableRow(int r) {
  std::vector<std::string> cells{std::to_string(r), std::to_string(r % 5)};
  for (int c = 3; c <= kColumns; ++c) cells.push_back(std::to_string(cell(r, c)));
  return cells;
}

std::string joined(const std::vector<std::string>& cells, char separator) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i ? std::string(1, separator) : "") + cells[i];
  return line;
}

// The model and its data as a user writes them: each x[i] at its least,
// i mod 5, written out with the further columns as the table "x".
struct ModelFiles {
  fs::path model, data;
};
ModelFiles writeModel() {
  const fs::path folder = installed::scratch().home / "ページ";
  fs::create_directories(folder);
  ModelFiles files{folder / "pages.sbm", folder / "pages.dat"};
  std::ofstream model(files.model, std::ios::binary);
  model << "param n integer > 0;\nset I := 1..n;\nvar x{I} >= 0;\n"
           "minimize total: sum{i in I} x[i];\ns.t. least{i in I}: x[i] >= i mod 5;\nsolve;\n"
           "table result {i in I} OUT \"CSV\" \"x.csv\": i ~ no, x[i] ~ x";
  for (int c = 3; c <= kColumns; ++c) model << ", (i * 7 + " << c * 13 << ") mod 1000 ~ v" << c;
  model << ";\nend;\n";
  std::ofstream(files.data, std::ios::binary) << "data;\nparam n := " << kRows << ";\nend;\n";
  return files;
}

// Counts the starts of a program file: every exec opens it.
class StartCounter {
 public:
  explicit StartCounter(const fs::path& program) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Its closes are watched too: the kernel folds an event into the one
    // before it when they are alike and unread, and a close parts two opens.
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, program.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  }
  ~StartCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool watching() const { return watch_ >= 0; }
  // The opens since the last call (the kernel queues them as they happen).
  int opens() {
    int n = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->mask & IN_OPEN) ++n;
        p += sizeof(inotify_event) + e->len;
      }
    return n;
  }

 private:
  int fd_ = -1, watch_ = -1;
};

std::set<std::string> without(std::set<std::string> all, const std::set<std::string>& some) {
  for (const auto& s : some) all.erase(s);
  return all;
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

// The model's run from its icon's menu, to its whole end: its result table
// written and its info file holding the solution's objective (the end's
// message comes before the results are taken in), its program gone; false
// when it failed or did not end.
bool runModel(Workbench& w, int key) {
  const std::string prefix = "qelNode" + std::to_string(key) + ".";
  const size_t failures = installed::countOf(w.messages(), "の実行に失敗しました。");
  installed::iconCommand(w, key, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
  bool ended = false;
  installed::waitFor(
      [&] {
        if (!w.running() || installed::countOf(w.messages(), "の実行に失敗しました。") > failures) return true;
        const fs::path info = installed::newestFile(prefix, ".ifo");
        std::ifstream in(info);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return ended = !installed::newestFile(prefix + "x.", ".qdt").empty() &&
                       text.find("Objective:") != std::string::npos;
      },
      300);
  return ended && installed::waitServersGone(w, {"ZeltoSbm"}) && w.settle();
}

TEST(InstalledSheetPages, ATableOfThreePagesShowsEachPagesRowsCutByTheInstalledSheetCut) {
  const installed::Scratch& s = installed::scratch();
  const fs::path sheetCut = s.kbxHome / "Cmd" / "sheetCut";
  ASSERT_TRUE(fs::exists(sheetCut)) << "no sheetCut in the install's command folder " << sheetCut;
  ASSERT_TRUE(installed::makeNewUser());
  const ModelFiles files = writeModel();

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::drop(w, files.data, 60, 40, "Sabrelデータ");
  ASSERT_GT(data, 0) << w.messages();
  const int model = installed::drop(w, files.model, 60, 160);
  ASSERT_GT(model, 0) << w.messages();
  ASSERT_TRUE(installed::waitServersGone(w, {"ZeltoDat", "ZeltoSbm"})) << installed::stateOf(w);
  installed::link(w, data, model);
  ASSERT_TRUE(installed::waitServersGone(w, {"ZeltoDat", "ZeltoSbm"})) << installed::stateOf(w);
  ASSERT_TRUE(runModel(w, model)) << installed::stateOf(w);
  const int display = installed::placeAddOn(w, "結果表示", 240, 160);
  ASSERT_GT(display, 0) << installed::stateOf(w);
  installed::link(w, model, display);
  ASSERT_TRUE(installed::waitServersGone(w, {"ZeltoSbm", "ZeltoDisplay"})) << installed::stateOf(w);

  const std::set<std::string> tempBefore = installed::tempFiles();
  installed::iconCommand(w, display, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
  long pid = 0;
  automation::ObjectPtr viewer = installed::programWindow(w, "ZeltoDisplay", "DataSheet/Combo3", pid);
  ASSERT_TRUE(viewer) << installed::stateOf(w);
  ASSERT_TRUE(installed::settle(viewer));
  const auto call = [&](const std::string& member, automation::Args args) {
    return automation::call(viewer, member, std::move(args)).toString();
  };

  // The user picks the table: one run of the installed sheetCut a page, all
  // ended; the page files in the temp folder, the order and the answer of
  // the cut gone.
  StartCounter starts(sheetCut);
  ASSERT_TRUE(starts.watching());
  automation::call(viewer, "ClickItem", {"DataSheet/Combo3", "x", "left", 1});
  ASSERT_TRUE(installed::settle(viewer));
  EXPECT_EQ(call("Text", {"DataSheet/Combo3"}), "x");
  EXPECT_EQ(starts.opens(), 3);
  EXPECT_EQ(installed::programProcesses(s.home, "sheetCut"), std::vector<long>{});
  EXPECT_EQ(installed::programProcesses(s.home, "sheetCutWhole"), std::vector<long>{});
  const std::set<std::string> made = without(installed::tempFiles(), tempBefore);
  EXPECT_EQ(made.count("qelSplitParTmp.txt") + made.count("qelSplitAnsTmp.txt"), 0u)
      << ::testing::PrintToString(made);
  std::string base;
  for (const std::string& name : made)
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ".1") == 0) base = name.substr(0, name.size() - 2);
  EXPECT_TRUE(!base.empty() && made.count(base + ".2") && made.count(base + ".3") && !made.count(base + ".4"))
      << "no page files of three pages in the user's temp folder: " << ::testing::PrintToString(made);

  EXPECT_EQ(call("Items", {"DataSheet/Combo2"}), "Page. 1\nPage. 2\nPage. 3");
  EXPECT_TRUE(automation::call(viewer, "Exists", {"DataSheet/Combo2"}).toBool()) << "the page selector is hidden";
  // Forward, to the last page, back: each page holds its rows of the table,
  // first and last checked cell by cell.
  const struct {
    int page, first, last;
  } steps[] = {{1, 1, kPageRows},
               {2, kPageRows + 1, 2 * kPageRows},
               {3, 2 * kPageRows + 1, kRows},
               {2, kPageRows + 1, 2 * kPageRows},
               {1, 1, kPageRows}};
  for (const auto& step : steps) {
    SCOPED_TRACE("page " + std::to_string(step.page));
    const std::string page = "Page. " + std::to_string(step.page);
    automation::call(viewer, "ClickItem", {"DataSheet/Combo2", page, "left", 1});
    ASSERT_TRUE(installed::settle(viewer));
    EXPECT_EQ(call("Text", {"DataSheet/Combo2"}), page);
    const std::vector<std::string> rows = linesOf(call("Items", {"DataSheet/MSFlexGrid1"}));
    ASSERT_EQ(rows.size(), static_cast<size_t>(step.last - step.first + 1));
    EXPECT_EQ(rows.front(), joined(tableRow(step.first), '\t'));
    EXPECT_EQ(rows.back(), joined(tableRow(step.last), '\t'));
  }
  // Paging runs no cut again.
  EXPECT_EQ(starts.opens(), 0);

  // Closed: the display program ends (the test lets its driver go) and
  // nothing of the paging is left.
  automation::call(viewer, "Close", {"DataSheet"});
  viewer.reset();
  EXPECT_TRUE(installed::waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(pid)); }, 60))
      << "the display program " << pid << " still runs\n" << installed::stateOf(w);
  EXPECT_EQ(without(installed::tempFiles(), tempBefore), std::set<std::string>{});
  EXPECT_EQ(installed::programProcesses(s.home, "sheetCut"), std::vector<long>{});
  EXPECT_EQ(installed::programProcesses(s.home, "sheetCutWhole"), std::vector<long>{});
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
  EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
      << ::testing::PrintToString(installed::leftovers());
}

}  // namespace
