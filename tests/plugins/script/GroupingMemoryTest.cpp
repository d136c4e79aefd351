// The grouping node's memory: ScriptPlug's "grouping" export, loaded from the
// command folder with the real script engine, run in a child process on a
// generated table of 1M and of 4M rows at one work memory.  Its peak (above
// what the child held before the call) stays within the work memory and the
// fixed allowance of every table node, whatever the number of rows, and the
// result holds every row with its groups.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchRun.h"
#include "bench/MemoryCeiling.h"
#include "platform/ProgramFolders.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "tests/outside/norvex/Harness.h"
#include "tests/plugins/dslib/TestRoot.h"
#include "tests/support/ServerEnvironment.h"

namespace {

const std::string kCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
constexpr int kWorkMemoryMb = 32;
const char* const kKeys[] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"};

double xOf(int r) { return (r * 7919 % 1000) + 0.5; }
const char* keyOf(int r) { return kKeys[(r / 3) % 8]; }
// The groups the parameter file below gives a row.
std::string xGroupOf(int r) { return xOf(r) < 200 ? "G1" : xOf(r) < 400 ? "G2" : xOf(r) < 600 ? "G3" : xOf(r) < 800 ? "G4" : "G5"; }
std::string kGroupOf(int r) {
  const int k = (r / 3) % 8;
  return k < 3 ? "A" : k < 6 ? "B" : "C";
}

// id, x (real) and k (one of eight texts) as a data-sheet file, made a small
// window at a time.
void makeTable(const std::string& qdt, int rows) {
  dslib::DataSheet sheet(int64_t(4));
  ASSERT_TRUE(sheet.create(3, {"id", "x", "k"}, {2, 3, 1}, rows));
  sheet.begin_strings();
  char row[16];
  for (int r = 0; r < rows; ++r) {
    const double x = xOf(r);
    const int32_t code = sheet.intern_string(keyOf(r), 2);
    std::memcpy(row, &r, 4);
    std::memcpy(row + 4, &x, 8);
    std::memcpy(row + 12, &code, 4);
    ASSERT_TRUE(sheet.append_row(row));
  }
  sheet.end_strings();
  ASSERT_TRUE(sheet.finish());
  ASSERT_TRUE(sheet.write_to_binary_file(qdt));
}

struct ChildRun {
  double peakMb = -1;
  std::string fault;  // what the child found wrong, "" when nothing
};

// The grouping of the file in a child process: its peak memory during the
// call and the check of its result (every row counted, every 997th row's
// groups against the rule).
ChildRun groupInChild(const std::string& qdt, int rows) {
  const std::string params = enginetest::path("grouping" + std::to_string(rows) + ".ifo");
  enginetest::writeText(params, "##Grouping\r\nfunction=Grouping\r\nkey=1\r\nicon_name=grouping\r\nmemo=\r\n"
                                "指定列数=2\r\n指定列1=x,数値,x.Grp,20,5,-inf,G1,200,G2,400,G3,600,G4,800,G5\r\n"
                                "指定列2=k,カテゴリ,k.Grp,3,s0,A,s1,A,s2,A,s3,B,s4,B,s5,B,s6,C,s7,C\r\n"
                                "input_qdt_file=" + qdt + "\r\nmax_memory=" + std::to_string(kWorkMemoryMb) +
                                    "\r\ninput=x,3,k,1\r\n");
  const std::string answer = enginetest::path("grouping" + std::to_string(rows) + ".answer");
  const std::string temp = dslibtest::rootDir() + "/temp";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* out = std::fopen(answer.c_str(), "w");
    if (!out) ::_exit(2);
    auto say = [&](double peak, const std::string& fault) {
      std::fprintf(out, "%.3f\n%s\n", peak, fault.c_str());
      std::fclose(out);
      ::_exit(0);
    };
    void* lib = ::dlopen((kCmd + "/ScriptPlug.so").c_str(), RTLD_NOW);
    auto* grouping = lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, "grouping")) : nullptr;
    if (!grouping) say(-1, "ScriptPlug's grouping cannot be loaded");
    const std::string status = temp + "/st.txt", result = temp + "/res.txt", stop = temp + "/stop.txt";
    std::ofstream(stop) << "0";
    dslib::KbxRunStatus run("grouping", status.c_str(), result.c_str(), stop.c_str(), nullptr, 0, 0, kWorkMemoryMb);
    int16_t intArgs[4] = {-1, 0, 0, 0};
    double dblArgs[4] = {};
    intptr_t lngArgs[4] = {};
    benchrun::resetPeakMemory();
    grouping(intArgs, dblArgs, lngArgs, params.c_str(), "", &run);
    const double peak = benchrun::peakMemoryMb();
    std::unique_ptr<dslib::DataSheet> sheet(reinterpret_cast<dslib::DataSheet*>(lngArgs[0]));
    std::string fault;
    if (intArgs[0] != 0 || !sheet) {
      fault = "the grouping failed (result " + std::to_string(run.result) + ")";
    } else if (sheet->row_count() != rows || sheet->column_count() != 5) {
      fault = "the result has " + std::to_string(sheet->row_count()) + " rows";
    } else {
      sheet->reopen();
      for (int r = 0; r < rows && fault.empty(); r += 997) {
        int32_t id = -1;
        sheet->get_int_cell(r, 0, &id);
        const std::string got =
            sheet->string_cell(r, 2) + "," + sheet->string_cell(r, 3) + "," + sheet->string_cell(r, 4);
        const std::string want = std::string(keyOf(r)) + "," + xGroupOf(r) + "," + kGroupOf(r);
        if (id != r || got != want) fault = "row " + std::to_string(r) + ": " + got + " where " + want;
      }
    }
    sheet.reset();  // its row store's files go with it
    say(peak, fault);
  }
  ChildRun run;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.fault = "the child did not end well";
    return run;
  }
  std::ifstream in(answer);
  std::string peak;
  std::getline(in, peak);
  std::getline(in, run.fault);
  run.peakMb = std::strtod(peak.c_str(), nullptr);
  return run;
}

}  // namespace

// The grouping keeps a group's index a block of rows at a time, not a text a
// row, and its input and result share the work memory: four times the rows
// stay within the same ceiling.  (A text a row took some 64 MB a million
// rows for the two group columns alone.)
TEST(GroupingMemory, TheSameCeilingAtOneAndFourMillionRows) {
  platform::setProgramFolders(dslibtest::rootDir(), kCmd);
  testsupport::takeOnServerEnvironment();
  const double ceiling = benchrun::ceilingMb(kWorkMemoryMb);
  for (const int rows : {1000000, 4000000}) {
    const std::string qdt = enginetest::path("groups" + std::to_string(rows) + ".qdt");
    makeTable(qdt, rows);
    const ChildRun run = groupInChild(qdt, rows);
    EXPECT_EQ(run.fault, "") << rows << " rows";
    EXPECT_GT(run.peakMb, 0) << rows << " rows";
    EXPECT_LE(run.peakMb, ceiling) << rows << " rows: the grouping's peak above the work memory of " << kWorkMemoryMb
                                   << " MB and its allowance";
    std::printf("%d rows: the grouping's peak %.1f MB (ceiling %.0f MB)\n", rows, run.peakMb, ceiling);
    std::remove(qdt.c_str());
  }
}
