// 10,000 x 5 cells written into a new workbook, then saved as .xls, each
// side as its best user writes it: ours through the automation link, one
// Cells(r, 1).Resize(rows, 5).Value call of an array of rows per block of
// 1,000 rows, beside a Python script doing the same through Calc's own
// interface into the same running Calc (bench/uno_sheet_anchor.py cells),
// one setDataArray call per block over Calc's bridge, then storeToURL as
// .xls.  The script is the line's floor too: the least any program does
// through Calc's interface for the same cells, so ours holds when 10 %
// ahead of it or within 10 % of it (bench/FloorRule.h).  The script is set
// up as ours is: its interpreter connected once and warmed by an untimed
// run in the same process before its turns, as ours' link is made once
// before them, and the document's undo and row-height fitting paused for
// its block writes, as ours pauses them.  The same cells written one
// Cells(r, c).Value call each print beside them, a limit (one call a cell
// is our link's own way; no peer is raced writing a cell a call).  Neither
// timer holds a process start or Calc's start; the script times itself from
// the new workbook to the stored file.  Both warmed up by one untimed run
// (Calc's first new workbook and its .xls filter's loading fall in neither
// side's turns); then five runs each, in turns; the medians race, the bests
// print beside them, and both sides' steps, each timed on its own, print for
// their median runs.  All in cells per second.  The workbooks are read back
// as text by Calc and must agree before the figures print; the program
// fails when they differ or ours' median does not hold.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SofficeConvert.h"
#include "bench/FloorRule.h"
#include "bench/Samples.h"
#include "bench/ScratchFolder.h"
#include "bench/UnoSheetAnchor.h"
#include "platform/Process.h"
#include "platform/ScopeGuard.h"
#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcOffice.h"

using namespace automation;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 5;
constexpr int kBlockRows = 1000;  // the script's rows per setDataArray
constexpr int kTurns = 5;

// The seconds of one side's run: the new workbook, the cells put in, the
// workbook stored, and the whole.
struct Steps {
  double book = 0, put = 0, store = 0, total = 0;
};

// The run whose whole is the median of `runs` (the upper one of an even
// count).
const Steps& medianRun(const std::vector<Steps>& runs) {
  std::vector<double> totals;
  for (const Steps& s : runs) totals.push_back(s.total);
  const double mid = benchrun::median(totals);
  for (const Steps& s : runs)
    if (s.total == mid) return s;
  return runs.front();
}

std::vector<double> totals(const std::vector<Steps>& runs) {
  std::vector<double> out;
  for (const Steps& s : runs) out.push_back(s.total);
  return out;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

Variant cellValue(int r, int c) {
  if (c == 1) return Variant("row" + std::to_string(r));
  return Variant(r * 0.5 + c);
}

// Rows first..last as the array of rows a Range's Value takes.
Variant blockValue(int first, int last) {
  std::vector<Variant> rows;
  for (int r = first; r <= last; ++r) {
    std::vector<Variant> line;
    for (int c = 1; c <= kCols; ++c) line.push_back(cellValue(r, c));
    rows.emplace_back(SafeArray(0, std::move(line)));
  }
  return Variant(SafeArray(0, std::move(rows)));
}

// A new workbook of the application, its cells written by `write`, saved
// as `path`: the seconds of its steps, each timed on its own.
Steps timedBook(const ObjectPtr& app, const std::string& path, const std::function<void(const ObjectPtr&)>& write) {
  fs::remove(path);
  Steps s;
  const auto t0 = Clock::now();
  ObjectPtr book = call(get(app, "Workbooks").toObject(), "Add").toObject();
  ObjectPtr sheet = get(book, "Worksheets", {1}).toObject();
  s.book = seconds(t0);
  const auto t1 = Clock::now();
  write(sheet);
  s.put = seconds(t1);
  const auto t2 = Clock::now();
  call(book, "SaveAs", Args().add("Filename", path));
  s.store = seconds(t2);
  s.total = seconds(t0);
  call(book, "Close", Args().add("SaveChanges", false));
  return s;
}

void writeBlocks(const ObjectPtr& sheet) {
  for (int first = 1; first <= kRows; first += kBlockRows) {
    const int last = std::min(kRows, first + kBlockRows - 1);
    ObjectPtr first1 = get(sheet, "Cells", {first, 1}).toObject();
    ObjectPtr block = call(first1, "Resize", {last - first + 1, kCols}).toObject();
    put(block, "Value", blockValue(first, last));
  }
}

void writeCalls(const ObjectPtr& sheet) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) put(get(sheet, "Cells", {r, c}).toObject(), "Value", cellValue(r, c));
}

// One run of the script in its session: its steps as ours' (the new
// workbook, the blocks, the store), or none when it failed.
std::optional<Steps> scriptRun(unoanchor::Session& session, const std::string& xls) {
  fs::remove(xls);
  const auto ran = session.run({"cells", xls, std::to_string(kRows), std::to_string(kCols), std::to_string(kBlockRows)});
  if (!ran || !fs::exists(xls)) {
    std::fprintf(stderr, "the script's writes failed\n");
    return std::nullopt;
  }
  return Steps{ran->open, ran->put, ran->store, ran->total};
}

// Every workbook holds the same cells: each converted back to text by Calc.
bool sameCells(const fs::path& dir, const std::vector<std::string>& books) {
  benchrun::SofficeConverter reader(KBX_LO_PROGRAM "/soffice", dir);  // its profile, warmed up
  const fs::path back = dir / "back";
  const std::string profile = (dir / "convert-profile").string();
  auto text = [&](const std::string& book) {
    const fs::path folder = back / fs::path(book).stem();
    fs::create_directories(folder);
    if (benchrun::sofficeConvert(KBX_LO_PROGRAM "/soffice", profile, folder.string(), book, "csv") != 0)
      return std::string();
    std::ifstream in(folder / (fs::path(book).stem().string() + ".csv"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::vector<std::string> texts;
  for (const auto& book : books) texts.push_back(text(book));
  for (const auto& t : texts)
    if (texts.front().empty() || t != texts.front()) {
      std::fprintf(stderr, "the workbooks differ (as text: %zu, %zu and %zu bytes: blocks, calls, the script's)\n",
                   texts[0].size(), texts[1].size(), texts[2].size());
      return false;
    }
  return true;
}

// The lines of the figures; false when ours' median does not hold.
bool printFigures(const std::vector<Steps>& oursRuns, const std::vector<Steps>& callRuns,
                  const std::vector<Steps>& scriptRuns) {
  const double cells = static_cast<double>(kRows) * kCols;
  const double blockSeconds = benchrun::median(totals(oursRuns)), scriptSeconds = benchrun::median(totals(scriptRuns)),
               callSeconds = benchrun::median(totals(callRuns));
  const Steps &oursMid = medianRun(oursRuns), &theirMid = medianRun(scriptRuns);
  std::printf("%d cells, every cell alike in the three workbooks; medians of %d: blocks and save %.2f s, calls and "
              "save %.2f s, the script's blocks and store %.2f s\n",
              kRows * kCols, kTurns, blockSeconds, callSeconds, scriptSeconds);
  std::printf("ours' median run %.3f s: the new workbook %.3f s, the blocks %.3f s, SaveAs %.3f s; the script's "
              "median run %.3f s: the new workbook %.3f s, the blocks %.3f s, storeToURL %.3f s (each step timed on "
              "its own)\n",
              oursMid.total, oursMid.book, oursMid.put, oursMid.store, theirMid.total, theirMid.book, theirMid.put,
              theirMid.store);
  const std::string verdict =
      benchrun::floorVerdict(blockSeconds, scriptSeconds, scriptSeconds, "the script", "the script");
  std::printf("BENCH calc-cells %.0f cells/s vs uno-script-setDataArray %.0f cells/s, floor uno-script-setDataArray "
              "%.0f cells/s (race at a floor: the same cells into the same running Calc from a new workbook to its "
              ".xls stored, each side as its best user writes it, one call per block of %d rows: ours "
              "Cells(r, 1).Resize(%d, %d).Value of an array of rows through the automation link, the script "
              "setDataArray through Calc's bridge; the script the floor too, the least any program does through "
              "Calc's interface for the same cells: ours holds 10 %% ahead of it or within 10 %% of it; the script "
              "warmed and set as ours: connected once and run once untimed in its process before its turns, undo "
              "and row-height fitting paused for its block writes as ours pauses them; no process start in either "
              "timer; medians of %d in turns, best %.0f vs %.0f cells/s; %s)\n",
              cells / blockSeconds, cells / scriptSeconds, cells / scriptSeconds, kBlockRows, kBlockRows, kCols,
              kTurns, cells / benchrun::best(totals(oursRuns)), cells / benchrun::best(totals(scriptRuns)),
              verdict.c_str());
  std::printf("BENCH calc-cells-one-call-a-cell %.0f cells/s (limit: the same cells one Cells(r, c).Value call each "
              "through the automation link, the link sending them to Calc in blocks; no peer is raced writing a cell "
              "a call; median of %d, best %.0f cells/s)\n",
              cells / callSeconds, kTurns, cells / benchrun::best(totals(callRuns)));
  if (benchrun::floorTermHeld(blockSeconds, scriptSeconds, scriptSeconds, "", "").empty()) {
    std::printf("behind: ours' median is more than 10 %% behind the script's\n");
    return false;
  }
  return true;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("kbx-calc-bench." + std::to_string(::getpid()));
  benchscratch::removeAtEnd(dir.string());
  fs::create_directories(dir / "out");
  ::setenv("KBX_CALC_PROFILE", (dir / "profile").c_str(), 1);
  const std::string pipe = "kbx-bench-" + std::to_string(::getpid());
  ::setenv("KBX_CALC_PIPE", pipe.c_str(), 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("KBX_CALC_LOG");
  setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  if (const std::string why = unoanchor::missing(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  try {
    spreadsheet::connectOffice();  // Calc's start is not timed
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Calc does not start: %s\n", e.what());
    return 1;
  }
  // Calc is let go however the program ends, a failed turn included.
  auto calcGoes = platform::onScopeExit([] { spreadsheet::releaseOffice(); });
  ObjectPtr app = createObject("Excel.Application");
  if (!app) {
    std::fprintf(stderr, "cannot create Excel.Application\n");
    return 1;
  }
  const std::string saved = (dir / "out" / "calls.xls").string(), scripted = (dir / "out" / "script.xls").string(),
                    blocks = (dir / "out" / "blocks.xls").string();
  std::vector<Steps> oursRuns, callRuns, scriptRuns;
  {
    // The script's interpreter, connected once, as ours' link above.
    unoanchor::Session script(pipe);
    // Both warmed up by one untimed run: Calc's first new workbook and the
    // loading of its .xls filter fall in neither side's turns, and the
    // script's bridge has made its first calls.
    timedBook(app, blocks, writeBlocks);
    if (!scriptRun(script, scripted)) return 1;
    for (int turn = 0; turn < kTurns; ++turn) {
      oursRuns.push_back(timedBook(app, blocks, writeBlocks));
      callRuns.push_back(timedBook(app, saved, writeCalls));
      const auto s = scriptRun(script, scripted);
      if (!s) return 1;
      scriptRuns.push_back(*s);
      std::printf("turn %d: blocks and save %.2f s, calls and save %.2f s, the script's blocks and store %.2f s\n",
                  turn + 1, oursRuns.back().total, callRuns.back().total, s->total);
      std::fflush(stdout);
    }
  }
  call(app, "Quit");
  app.reset();
  spreadsheet::releaseOffice();
  calcGoes.release();
  if (!sameCells(dir, {blocks, saved, scripted})) return 1;
  return printFigures(oursRuns, callRuns, scriptRuns) ? 0 : 1;
}
