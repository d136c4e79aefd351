// The rule-mining exports on made-up data, beside Weka in the same run:
// `assoc` on 1,000,000 rows of five item columns (minimum support 1 %,
// confidence 50 %, rules of any length) against weka.associations.Apriori with
// the same minimums, and `sequential` on 100,000 sequences of about five
// elements (two item columns, minimum support 2 %) against
// weka.associations.GeneralizedSequentialPatterns.  Weka reads ARFF files
// written here; its figure includes the start of its Java machine.  Weka's
// GSP takes many minutes on all 100,000 sequences, so it is given the first
// 10,000 of them and its figure is its rate on those.  Without
// Debian's weka (/usr/share/java/weka.jar) only the stand-ins' figures are
// printed.  The figures are rows (or sequences) per second of the whole run.
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kSequences = 100000;
constexpr int kWekaSequences = 10000;
const char* kWekaJar = "/usr/share/java/weka.jar";

// A skewed value 0..n-1: low values are common.
int skewed(uint64_t& state, int n) { return static_cast<int>(n * benchdata::valueOf(state) * benchdata::valueOf(state)); }

struct Table {
  std::vector<std::string> names;
  std::vector<std::vector<int>> rows;  // values as small integers
};

// Five item columns; b follows a in part, so that rules exist.
Table baskets() {
  Table t{{"a", "b", "c", "d", "e"}, {}};
  uint64_t state = 5;
  for (int i = 0; i < kRows; ++i) {
    const int a = skewed(state, 6);
    const int b = benchdata::valueOf(state) < 0.6 ? a : skewed(state, 6);
    t.rows.push_back({a, b, skewed(state, 8), skewed(state, 5), skewed(state, 10)});
  }
  return t;
}

// customer, step, two item columns; the second item follows the first's step before in part.
Table visits() {
  Table t{{"customer", "step", "x", "y"}, {}};
  uint64_t state = 9;
  for (int c = 0; c < kSequences; ++c) {
    const int steps = 3 + static_cast<int>(benchdata::valueOf(state) * 5);
    int previous = skewed(state, 12);
    for (int s = 0; s < steps; ++s) {
      const int x = benchdata::valueOf(state) < 0.4 ? (previous + 1) % 12 : skewed(state, 12);
      t.rows.push_back({c, s, x, skewed(state, 8)});
      previous = x;
    }
  }
  return t;
}

// String item columns ("v<n>"); with `numbers` the first `numbers` columns are integers.
dslib::DataSheet* sheetOf(const Table& t, int numbers) {
  const int cols = static_cast<int>(t.names.size());
  std::vector<int32_t> types(cols, 1);
  for (int c = 0; c < numbers; ++c) types[c] = 2;
  auto* sheet = new dslib::DataSheet(int64_t(1024));
  sheet->create(cols, t.names, types, static_cast<int>(t.rows.size()));
  sheet->begin_strings();
  std::vector<char> row(sheet->row_width());
  for (const auto& r : t.rows) {
    for (int c = 0; c < cols; ++c) {
      const int32_t v = c < numbers ? r[c] : sheet->intern_string(("v" + std::to_string(r[c])).c_str(), c);
      std::memcpy(row.data() + sheet->cell_offset(c), &v, 4);
    }
    sheet->append_row(row.data());
  }
  sheet->end_strings();
  sheet->finish();
  return sheet;
}

// Nominal attributes; with idLevels the first one takes that many values and
// only the rows whose first value is below it are written.
void writeArff(const Table& t, const std::vector<int>& columns, int levels, int idLevels, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "@relation r\n");
  for (size_t k = 0; k < columns.size(); ++k) {
    std::fprintf(f, "@attribute %s {", t.names[columns[k]].c_str());
    const int n = (k == 0 && idLevels > 0) ? idLevels : levels;
    for (int v = 0; v < n; ++v) std::fprintf(f, "%sv%d", v ? "," : "", v);
    std::fprintf(f, "}\n");
  }
  std::fprintf(f, "@data\n");
  for (const auto& r : t.rows) {
    if (idLevels > 0 && r[columns[0]] >= idLevels) continue;
    for (size_t k = 0; k < columns.size(); ++k) std::fprintf(f, "%sv%d", k ? "," : "", r[columns[k]]);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
}

std::string params(const std::string& dir, const std::string& method, const std::string& entries) {
  const std::string path = dir + "/" + method + ".ifo";
  std::ofstream(path, std::ios::binary) << "##" << method << "\r\nfunction=" << method
                                        << "\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n" << entries
                                        << "親子関係=\r\n出力オプション=列名\r\ninput_qdt_file=\r\nmax_memory=1024\r\n";
  return path;
}

// Weka's run of a class on an ARFF file; seconds, or -1 when it failed.
double weka(const std::string& options, const std::string& out) {
  const auto t = benchrun::Clock::now();
  const std::string command = "java -Xmx4g -cp " + std::string(kWekaJar) + " " + options + " > '" + out + "' 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  return benchrun::seconds(t);
}

}  // namespace

int main() {
  const std::string dir = benchrun::scratchRoot("rulemine_bench");
  const bool haveWeka = std::filesystem::exists(kWekaJar);

  const Table b = baskets();
  PluginEntryFn* assoc = benchrun::loadExport(KBX_CMD_DIR, "RuleMiner", "assoc");
  if (!assoc) return 1;
  double assocSec = 0;
  dslib::DataSheet* rules = benchrun::call(
      assoc, dir,
      params(dir, "Association",
             "最低サポート=1\r\n最低信頼度=50\r\nLift=0\r\nConviction=0\r\nルールの長さ=5\r\n対象列名=a,b,c,d,e\r\nキー列名=\r\n"),
      {reinterpret_cast<intptr_t>(sheetOf(b, 0))}, 1024, assocSec);
  if (!rules) return std::printf("assoc failed\n"), 1;
  std::printf("assoc: %d rows, %d rules in %.3f s\n", kRows, rules->row_count(), assocSec);
  delete rules;

  const Table v = visits();
  PluginEntryFn* sequential = benchrun::loadExport(KBX_CMD_DIR, "SeqMiner", "sequential");
  if (!sequential) return 1;
  double seqSec = 0;
  rules = benchrun::call(sequential, dir,
                         params(dir, "SequentialMining",
                                "最低サポート=2\r\nルールの長さ=10\r\n対象列名=x,y\r\n時系列名=step\r\nキー列名=customer\r\n"),
                         {reinterpret_cast<intptr_t>(sheetOf(v, 2))}, 1024, seqSec);
  if (!rules) return std::printf("sequential failed\n"), 1;
  std::printf("sequential: %d sequences (%zu rows), %d rules in %.3f s\n", kSequences, v.rows.size(),
              rules->row_count(), seqSec);
  delete rules;

  if (!haveWeka) {
    // An anchor that cannot run fails the benchmark.
    std::printf("weka is not installed (%s): no reference figures\n", kWekaJar);
    std::filesystem::remove_all(dir);
    return 1;
  }
  writeArff(b, {0, 1, 2, 3, 4}, 10, 0, dir + "/baskets.arff");
  const double apriori =
      weka("weka.associations.Apriori -N 1000000 -T 0 -C 0.5 -D 0.05 -U 0.01 -M 0.01 -t '" + dir + "/baskets.arff'",
           dir + "/apriori.txt");
  writeArff(v, {0, 2, 3}, 12, kWekaSequences, dir + "/visits.arff");
  const double gsp = weka("weka.associations.GeneralizedSequentialPatterns -S 0.02 -I 0 -t '" + dir + "/visits.arff'",
                          dir + "/gsp.txt");
  if (apriori < 0 || gsp < 0) return std::printf("weka failed (see %s)\n", dir.c_str()), 1;
  std::printf("weka Apriori: %d rows in %.3f s; weka GeneralizedSequentialPatterns: %d sequences in %.3f s\n", kRows,
              apriori, kWekaSequences, gsp);
  std::filesystem::remove_all(dir);
  std::printf("BENCH assoc %.0f rows/s vs weka-Apriori %.0f rows/s\n", kRows / assocSec, kRows / apriori);
  std::printf("BENCH sequential %.0f sequences/s vs weka-GSP %.0f sequences/s\n", kSequences / seqSec,
              kWekaSequences / gsp);
  return 0;
}
