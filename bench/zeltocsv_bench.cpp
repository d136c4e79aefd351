// The CSV-data node's run on a 1,000,000-row file (integer, real and text
// columns): the ZeltoCsv program, driven as the workbench drives it, turns
// the file into a data-sheet file through the node-run server.  The anchor
// is sqlite3's ".import" of the same file into a new database.  Our timer
// holds the node's run (its node-run server started before, as the
// workbench keeps it running); sqlite3's the whole sqlite3 process.  Best
// of three each, in turns.  The two tables are then compared cell by cell;
// a difference, or ours slower, fails the run.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "NodeRunTestKit.h"
#include "bench/ScratchFolder.h"
#include "bench/TableCheck.h"
#include "platform/Process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using automation::Args;
using automation::Variant;

namespace {

constexpr int kRows = 1000000;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void writeCsv(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "id,price,name\r\n";
  for (int r = 0; r < kRows; ++r) out << r << "," << r * 0.25 << ",item" << (r % 1000) << "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // the node program runs without a screen
  const std::string work =
      (fs::temp_directory_path() / ("zeltocsv-bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(work);
  fs::remove_all(work);
  fs::create_directories(work + "/sys");
  const std::string csv = work + "/rows.csv";
  writeCsv(csv);

  const std::string db = work + "/rows.db";

  kbxtest::NodeRunTestKit kit(work + "/root");
  const std::string property = work + "/systemInformationsForActiveX.txt";
  std::ofstream(property, std::ios::binary) << "==systemRoot==\r\n" << work << "/sys\r\n==systemUserRoot==\r\n"
                                             << kit.root() << "\r\n==systemCmd==\r\n" << kit.commandFolder()
                                             << "\r\n==systemTemp==\r\n" << kit.temp()
                                             << "\r\n==max_work_memory==\r\n1000\r\n";
  const std::string info = work + "/qelNode1.data.ifo";
  std::ofstream(info, std::ios::binary) << csv << "\r\n";

  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  auto node = automation::createObjectOrThrow("ZeltoCsv.clsStart");
  automation::put(node, "dllRunNode", Variant(kit.server()));
  Args load{Variant(property), Variant(int32_t{0}), Variant(automation::makeArray(std::vector<std::string>(1))),
            Variant(automation::makeArray(std::vector<int32_t>(1))), Variant(int32_t{1}),
            Variant(automation::makeArray(std::vector<std::string>(2))),
            Variant(automation::makeArray(std::vector<int32_t>(2))), Variant(info)};
  if (!automation::call(node, "loadObject", load).toBool()) return 1;
  // Best of three of each, in turns: sqlite3's .import into a new database
  // file, the node's run.
  double sqliteSeconds = 1e30, runSeconds = 1e30;
  for (int round = 0; round < 3; ++round) {
    fs::remove(db);
    auto t = Clock::now();
    const int rc = platform::process::runAndWait("sqlite3 \"" + db + "\" \".import --csv '" + csv + "' t\"");
    sqliteSeconds = std::min(sqliteSeconds, seconds(t));
    if (rc != 0) {
      std::fprintf(stderr, "sqlite3 failed: %d\n", rc);
      automation::tryCall(node, "disconnection");
      return 1;
    }
    fs::remove(work + "/qelNode1.data.qdt");
    t = Clock::now();
    const bool ran = automation::call(node, "run").toBool();
    runSeconds = std::min(runSeconds, seconds(t));
    if (!ran || !fs::exists(work + "/qelNode1.data.qdt")) {
      std::fprintf(stderr, "the node's run failed\n");
      automation::tryCall(node, "disconnection");
      return 1;
    }
  }
  automation::tryCall(node, "disconnection");
  // The data-sheet file against sqlite3's table, cell by cell (read with
  // the kit's folder as the system's root).
  ::setenv("ROOTDIR", kit.root().c_str(), 1);
  const std::string dump = work + "/sqlite.csv";
  std::string why;
  double sum = 0;
  const bool same = tablecheck::commandToFile("sqlite3 -csv '" + db + "' 'SELECT * FROM t'", dump) &&
                    tablecheck::fileMatches(work + "/qelNode1.data.qdt", tablecheck::readCsv(dump, false), why, sum);
  fs::remove_all(work);
  if (!same) {
    std::fprintf(stderr, "the data-sheet file differs from sqlite3's table: %s\n", why.c_str());
    return 1;
  }
  const double runRate = kRows / runSeconds, sqliteRate = kRows / sqliteSeconds;
  std::printf("ZeltoCsv run: %.2f s; sqlite3 .import: %.2f s (%d rows, every cell the same, number sum %.17g)\n",
              runSeconds, sqliteSeconds, kRows, sum);
  std::printf("BENCH zeltocsv-run %.0f rows/s vs sqlite3-import %.0f rows/s\n", runRate, sqliteRate);
  if (runRate < sqliteRate) return std::printf("behind the anchor\n"), 1;
  return 0;
}
