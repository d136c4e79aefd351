// Opens a table of 1,000,000 rows and 10 columns in the data-sheet window
// (offscreen): the whole table is cut into pages of 8,999 rows by sheetCut,
// compared with `split -l 8999` of the same file; then switches pages (the
// grid written back into its page file, the next page read and shown),
// compared with `sed` printing the same rows of the source.
#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "datasheet/DataSheet.h"
#include "platform/MsgBox.h"
#include "shell/SystemPaths.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 10;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double timeCommand(const std::string& command) {
  const auto t = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return seconds(t);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const fs::path work = fs::temp_directory_path() / ("kbx_datasheet_bench_" + std::to_string(getpid()));
  fs::create_directories(work / "temp");
  fs::create_directories(work / "split");
  initGS::systemUserRoot = work.string();
  initGS::systemTemp = (work / "temp").string();
  initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";

  const std::string table = (work / "big.csv").string();
  {
    std::ofstream out(table, std::ios::binary);
    for (int c = 1; c <= kCols; ++c) out << (c > 1 ? "," : "") << "col" << c;
    out << "\r\n";
    std::string line;
    for (int r = 1; r <= kRows; ++r) {
      line.clear();
      for (int c = 1; c <= kCols; ++c) {
        if (c > 1) line += ',';
        line += std::to_string(r * 7 % 100003 + c);
      }
      line += "\r\n";
      out << line;
    }
  }
  std::printf("table: %d rows x %d columns, %.1f MB\n", kRows, kCols, fs::file_size(table) / 1e6);

  platform::ScriptedMsgBox boxes;
  auto* window = new DataSheet;
  auto t = Clock::now();
  window->loadObject(1, {table}, {"big"}, {true});
  const double paging = seconds(t);
  const double split = timeCommand("split -l 8999 '" + table + "' '" + (work / "split" / "x").string() + "'");
  std::printf("paging: %d pages in %.3f s; split -l 8999: %.3f s\n", window->pageCount(), paging, split);

  const int switches = 10;
  t = Clock::now();
  for (int i = 0; i < switches; ++i) window->selectPage(i % 2 == 0 ? 50 + i : 100 - i);
  const double perSwitch = seconds(t) / switches;
  const double sed = timeCommand("sed -n '449951,458950p' '" + table + "' > /dev/null");
  std::printf("page switch: %.3f s each (%d switches); sed of one page: %.3f s\n", perSwitch, switches, sed);

  delete window;
  fs::remove_all(work);
  std::printf("BENCH datasheet-paging %.3f s vs split %.3f s\n", paging, split);
  std::printf("BENCH datasheet-page-switch %.3f s vs sed %.3f s\n", perSwitch, sed);
  return 0;
}
