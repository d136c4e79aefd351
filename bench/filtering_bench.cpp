// The filter node's run as the node-run server makes it: the export
// `filtering` of ScriptPlug reads a 10-million-row binary data-sheet file,
// keeps the rows of a numeric condition through the script engine and hands
// back the result sheet.  Beside it, in the same run, awk filters the same
// rows from the same data as comma-separated text into a file.
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/FilterTable.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 10000000;
constexpr int64_t kBudgetMb = 2000;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace

int main() {
  const std::string dir = (fs::temp_directory_path() / "filtering_bench").string();
  fs::remove_all(dir);
  fs::create_directories(dir + "/temp/ds");
  ::setenv("ROOTDIR", dir.c_str(), 1);
  ::setenv("ROOTDIR_CMD", KBX_CMD_DIR, 1);
  const std::string qdt = dir + "/data.qdt", csv = dir + "/data.csv";
  std::printf("making %d rows ...\n", kRows);
  if (!benchdata::makeFilterTable(qdt, csv, kRows, kBudgetMb)) {
    std::printf("cannot make the data\n");
    return 1;
  }
  const std::string params = dir + "/filter.ifo";
  std::ofstream(params, std::ios::binary)
      << "## Filtering\r\nfunction=Filtering\r\nkey=1\r\nicon_name=filter\r\nmemo=\r\n定義=\r\n$$$start\r\n"
      << "table(\"x\")>0.5\r\n$$$end\r\nmax_memory=" << kBudgetMb << "\r\ninput_qdt_file=" << qdt << "\r\n";

  void* lib = ::dlopen((std::string(KBX_CMD_DIR) + "/ScriptPlug.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  auto* filtering = lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, "filtering")) : nullptr;
  if (!filtering) {
    std::printf("cannot load ScriptPlug.so: %s\n", ::dlerror());
    return 1;
  }
  // The status object keeps the file names' addresses: they live to the end.
  const std::string result = dir + "/temp/runDllResult.txt", stop = dir + "/temp/stop.txt",
                    statusFile = dir + "/temp/status.txt";
  std::ofstream(stop) << "0";

  double exportSec = 1e30, awkSec = 1e30;
  int64_t kept = -1, awkLines = 0;
  for (int round = 0; round < 3; ++round) {
    dslib::KbxRunStatus status("filtering", statusFile.c_str(), result.c_str(), stop.c_str(),
                               nullptr, 0, 0, kBudgetMb);
    int16_t intArgs[4] = {-1, 0, 0, 0};
    double dblArgs[4] = {};
    intptr_t lngArgs[4] = {};
    auto t = Clock::now();
    filtering(intArgs, dblArgs, lngArgs, params.c_str(), "", &status);
    exportSec = std::min(exportSec, seconds(t));
    auto* out = reinterpret_cast<dslib::DataSheet*>(lngArgs[0]);
    if (intArgs[0] != 0 || status.result != 0 || !out) {
      std::printf("the filtering run failed (result %d)\n", status.result);
      return 1;
    }
    kept = out->row_count();
    delete out;

    const std::string awk = "awk -F, 'NR>1 && $2>0.5' '" + csv + "' > '" + dir + "/awk.out'";
    t = Clock::now();
    if (std::system(awk.c_str()) != 0) return std::printf("awk failed\n"), 1;
    awkSec = std::min(awkSec, seconds(t));
  }
  {
    std::ifstream in(dir + "/awk.out");
    std::string line;
    while (std::getline(in, line)) ++awkLines;
  }
  fs::remove_all(dir);
  std::printf("kept rows: filtering %lld, awk %lld\n", static_cast<long long>(kept), static_cast<long long>(awkLines));
  if (kept != awkLines) return std::printf("the row counts differ\n"), 1;
  std::printf("%d rows: filtering export %.3f s, awk %.3f s\n", kRows, exportSec, awkSec);
  std::printf("BENCH filtering-export %.2f Mrows/s vs awk %.2f Mrows/s\n", kRows / exportSec / 1e6,
              kRows / awkSec / 1e6);
  return 0;
}
