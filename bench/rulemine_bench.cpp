// The rule-mining exports on made-up data, beside Weka in the same run:
// `assoc` on 1,000,000 rows of five item columns (minimum support 1 %,
// confidence 50 %, rules of any length) against weka.associations.Apriori with
// the same minimums, and `sequential` on 10,000 sequences of about five
// elements (two item columns, minimum support 2 %) against
// weka.associations.GeneralizedSequentialPatterns on the same sequences
// (Weka's GSP takes many minutes on 100,000).  Both sides are timed from
// their data in memory to their rules: ours from the sheet to the rule
// sheet; Weka's own "Elapsed time" of its mining, printed after it has read
// the ARFF file (its Java machine's start and the file's parse left out;
// the whole run prints beside it); best of two of each.
// Both sides must find the same association rules (premise and conclusion
// items of every rule) or the program fails; so it does when ours is behind.  Weka lists frequent
// sequences where ours lists sequence rules (a frequent sequence of two or
// more elements, its prefix then its last element): ours' rules, read back
// as sequences, must be Weka's frequent sequences of two or more elements,
// item for item.  Without Debian's weka
// (/usr/share/java/weka.jar) the program fails.  The figures are rows (or
// sequences) per second.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"
#include "bench/Installed.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kSequences = 10000;
constexpr int kRuns = 2;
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
  auto* sheet = new dslib::DataSheet(int64_t(benchrun::workMemoryMb()));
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
// only the rows whose first value is below it are written.  With `named`
// the other attributes' values carry their column's name ("x-v3"), as ours
// writes its items, since Weka's sequential patterns print values alone.
void writeArff(const Table& t, const std::vector<int>& columns, int levels, int idLevels, const std::string& path,
               bool named = false) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "@relation r\n");
  for (size_t k = 0; k < columns.size(); ++k) {
    std::fprintf(f, "@attribute %s {", t.names[columns[k]].c_str());
    const bool id = k == 0 && idLevels > 0;
    const std::string prefix = named && !id ? t.names[columns[k]] + "-" : "";
    for (int v = 0; v < (id ? idLevels : levels); ++v) std::fprintf(f, "%s%sv%d", v ? "," : "", prefix.c_str(), v);
    std::fprintf(f, "}\n");
  }
  std::fprintf(f, "@data\n");
  for (const auto& r : t.rows) {
    if (idLevels > 0 && r[columns[0]] >= idLevels) continue;
    for (size_t k = 0; k < columns.size(); ++k) {
      const std::string prefix = named && !(k == 0 && idLevels > 0) ? t.names[columns[k]] + "-" : "";
      std::fprintf(f, "%s%sv%d", k ? "," : "", prefix.c_str(), r[columns[k]]);
    }
    std::fprintf(f, "\n");
  }
  std::fclose(f);
}

std::string params(const std::string& dir, const std::string& method, const std::string& entries) {
  const std::string path = dir + "/" + method + ".ifo";
  std::ofstream(path, std::ios::binary) << "##" << method << "\r\nfunction=" << method
                                        << "\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n" << entries
                                        << "親子関係=\r\n出力オプション=列名\r\ninput_qdt_file=\r\nmax_memory="
                                        << benchrun::workMemoryMb() << "\r\n";
  return path;
}

// Weka's own figure of its mining ("Elapsed time: N s" after the data is
// read); -1 when absent.
double wekaElapsed(const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Elapsed time:", 0) == 0) return std::atof(line.c_str() + 13);
  return -1;
}

// Weka's run of a class on an ARFF file, best of kRuns: the whole run's
// seconds (-1 when it failed) and, in `mining`, the best of its own figure.
double weka(const std::string& options, const std::string& out, double& mining) {
  double best = 1e30;
  mining = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const auto t = benchrun::Clock::now();
    const std::string command = "java -Xmx4g -cp " + std::string(kWekaJar) + " " + options + " > '" + out + "' 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    best = std::min(best, benchrun::seconds(t));
    const double own = wekaElapsed(out);
    if (own <= 0) return -1;
    mining = std::min(mining, own);
  }
  return best;
}

// The lines of Weka's output that begin with a number followed by
// `prefixPattern` (its numbered rules or patterns).
int countLines(const std::string& path, const std::string& prefixPattern) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) continue;
    if (line[i] == '[') ++i;  // "[n] <...>" of the sequential patterns
    size_t j = i;
    while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
    if (j > i && line.compare(j, prefixPattern.size(), prefixPattern) == 0) ++n;
  }
  return n;
}

}  // namespace

// The items named in a text, each as "column=value" (ours writes
// "a-v0", Weka "a=v0"), sorted: the columns are a..e, the values v<n>.
std::string itemsOf(const std::string& text) {
  std::vector<std::string> items;
  for (size_t i = 0; i + 3 < text.size(); ++i) {
    const bool start = (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    if (!start || text[i] < 'a' || text[i] > 'e' || (text[i + 1] != '-' && text[i + 1] != '=') || text[i + 2] != 'v' ||
        !std::isdigit(static_cast<unsigned char>(text[i + 3])))
      continue;
    size_t j = i + 3;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    items.push_back(text.substr(i, 1) + "=" + text.substr(i + 2, j - i - 2));
    i = j - 1;
  }
  std::sort(items.begin(), items.end());
  std::string out;
  for (const auto& item : items) out += item + " ";
  return out;
}

// A sequence written with elements in brackets of `open` and `close` and
// items separated by commas ("(x-v1,y-v0)(y-v2)", "{x-v1,y-v0}{y-v2}") as
// "(items)..." with each element's items sorted; `elements` counts them.
std::string sequenceKey(const std::string& text, char open, char close, int& elements) {
  std::string key;
  elements = 0;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    std::vector<std::string> items;
    std::string item;
    for (size_t i = at + 1; i <= end; ++i) {
      if (i == end || text[i] == ',') {
        if (!item.empty()) items.push_back(item);
        item.clear();
      } else if (text[i] != ' ') {
        item += text[i];
      }
    }
    std::sort(items.begin(), items.end());
    key += "(";
    for (size_t k = 0; k < items.size(); ++k) key += (k ? "," : "") + items[k];
    key += ")";
    ++elements;
  }
  return key;
}

// Weka's frequent sequences ("[n] <{x-v1,y-v0}{y-v2}> (count)") of two or
// more elements, as keys, sorted.
std::vector<std::string> wekaSequences(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t from = line.find("] <"), to = line.rfind("> (");
    if (from == std::string::npos || to == std::string::npos || to < from) continue;
    int elements = 0;
    std::string key = sequenceKey(line.substr(from + 3, to - from - 3), '{', '}', elements);
    if (elements >= 2) out.push_back(std::move(key));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Weka's rules ("n. PREMISE count ==> CONCLUSION count conf:(c)") as
// "premise items => conclusion items", sorted.
std::vector<std::string> wekaRuleSet(const std::string& path) {
  std::vector<std::string> rules;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t arrow = line.find("==>");
    if (arrow == std::string::npos) continue;
    rules.push_back(itemsOf(line.substr(0, arrow)) + "=> " + itemsOf(line.substr(arrow + 3)));
  }
  std::sort(rules.begin(), rules.end());
  return rules;
}

// One run of a mining export on a fresh sheet of the table, best of kRuns;
// the rule sheet of the last run kept in `rules` (null when a run failed).
double mine(PluginEntryFn* fn, const std::string& dir, const std::string& params, const Table& t, int numbers,
            dslib::DataSheet*& rules) {
  double best = 1e30;
  rules = nullptr;
  for (int i = 0; i < kRuns; ++i) {
    delete rules;
    double taken = 0;
    rules = benchrun::call(fn, dir, params, {reinterpret_cast<intptr_t>(sheetOf(t, numbers))}, benchrun::workMemoryMb(),
                           taken);
    if (!rules) return -1;
    best = std::min(best, taken);
  }
  return best;
}

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  const std::string dir = benchrun::scratchRoot("rulemine_bench");
  const bool haveWeka = std::filesystem::exists(kWekaJar);

  const Table b = baskets();
  PluginEntryFn* assoc = benchrun::loadExport(KBX_CMD_DIR, "RuleMiner", "assoc");
  if (!assoc) return 1;
  dslib::DataSheet* rules = nullptr;
  const double assocSec = mine(
      assoc, dir,
      params(dir, "Association",
             "最低サポート=1\r\n最低信頼度=50\r\nLift=0\r\nConviction=0\r\nルールの長さ=5\r\n対象列名=a,b,c,d,e\r\nキー列名=\r\n"),
      b, 0, rules);
  if (!rules) return std::printf("assoc failed\n"), 1;
  const int assocRules = rules->row_count();
  std::vector<std::string> ourRules;
  for (int r = 0; r < assocRules; ++r)
    ourRules.push_back(itemsOf(rules->string_cell(r, 0)) + "=> " + itemsOf(rules->string_cell(r, 1)));
  std::sort(ourRules.begin(), ourRules.end());
  std::printf("assoc: %d rows, %d rules in %.3f s\n", kRows, assocRules, assocSec);
  for (int r = 0; r < std::min(assocRules, 3); ++r)
    std::printf("  %s => %s\n", rules->string_cell(r, 0).c_str(), rules->string_cell(r, 1).c_str());
  delete rules;

  const Table v = visits();
  PluginEntryFn* sequential = benchrun::loadExport(KBX_CMD_DIR, "SeqMiner", "sequential");
  if (!sequential) return 1;
  const double seqSec = mine(sequential, dir,
                             params(dir, "SequentialMining",
                                    "最低サポート=2\r\nルールの長さ=10\r\n対象列名=x,y\r\n時系列名=step\r\nキー列名=customer\r\n"),
                             v, 2, rules);
  if (!rules) return std::printf("sequential failed\n"), 1;
  const int patterns = rules->row_count();
  // Each rule is a frequent sequence of two or more elements: its prefix,
  // then its last element.
  std::vector<std::string> ourSequences;
  for (int r = 0; r < patterns && rules->column_count() > 1; ++r) {
    int elements = 0;
    ourSequences.push_back(sequenceKey(rules->string_cell(r, 0) + rules->string_cell(r, 1), '(', ')', elements));
  }
  std::sort(ourSequences.begin(), ourSequences.end());
  std::printf("sequential: %d sequences (%zu rows), %d rows of patterns in %.3f s\n", kSequences, v.rows.size(),
              patterns, seqSec);
  for (int r = 0; r < std::min(patterns, 3); ++r)
    std::printf("  %s | %s\n", rules->string_cell(r, 0).c_str(), rules->column_count() > 1 ? rules->string_cell(r, 1).c_str() : "");
  delete rules;

  if (!haveWeka) {
    // An anchor that cannot run fails the benchmark.
    std::printf("weka is not installed (%s): no reference figures\n", kWekaJar);
    std::filesystem::remove_all(dir);
    return 1;
  }
  writeArff(b, {0, 1, 2, 3, 4}, 10, 0, dir + "/baskets.arff");
  // Apriori mines one cycle at support 1.0 - 0.99 = 1 %, every rule kept
  // (-N): its upper bound -U drops items more frequent than it, so it stays
  // 1.0.
  double apriori = 0, gsp = 0;
  const double aprioriWhole =
      weka("weka.associations.Apriori -N 1000000 -T 0 -C 0.5 -D 0.99 -U 1.0 -M 0.01 -t '" + dir + "/baskets.arff'",
           dir + "/apriori.txt", apriori);
  writeArff(v, {0, 2, 3}, 12, kSequences, dir + "/visits.arff", true);
  const double gspWhole = weka(
      "weka.associations.GeneralizedSequentialPatterns -S 0.02 -I 0 -t '" + dir + "/visits.arff'", dir + "/gsp.txt",
      gsp);
  if (aprioriWhole < 0 || gspWhole < 0 || apriori <= 0 || gsp <= 0) {
    std::printf("weka failed; its output:\n");
    std::fflush(stdout);
    return std::system(("cat '" + dir + "/apriori.txt' '" + dir + "/gsp.txt'").c_str()), 1;
  }
  const std::vector<std::string> wekaRuleList = wekaRuleSet(dir + "/apriori.txt");
  const std::vector<std::string> wekaSequenceList = wekaSequences(dir + "/gsp.txt");
  const int wekaRules = countLines(dir + "/apriori.txt", ". "), wekaPatterns = countLines(dir + "/gsp.txt", "] <");
  std::printf("weka Apriori: %d rows, %d rules, mining %.3f s (whole run with Java's start and the parse %.3f s); "
              "weka GeneralizedSequentialPatterns: %d sequences, %d patterns, mining %.3f s (whole run %.3f s)\n",
              kRows, wekaRules, apriori, aprioriWhole, kSequences, wekaPatterns, gsp, gspWhole);
  std::filesystem::remove_all(dir);
  const std::string memory = benchrun::workMemoryNote(benchrun::workMemoryMb());
  std::printf("BENCH assoc %.0f rows/s vs weka-Apriori %.0f rows/s (%s)\n", kRows / assocSec, kRows / apriori,
              memory.c_str());
  std::printf("BENCH sequential %.0f sequences/s vs weka-GSP %.0f sequences/s (%s)\n", kSequences / seqSec,
              kSequences / gsp, memory.c_str());
  int status = 0;
  if (assocRules != wekaRules) status = 1, std::printf("assoc found %d rules, Weka %d\n", assocRules, wekaRules);
  // Both sorted lists alike, or what only one side holds printed.
  const auto same = [&](const char* what, const std::vector<std::string>& ours, const std::vector<std::string>& weka) {
    if (ours == weka && !ours.empty()) return true;
    status = 1;
    std::vector<std::string> onlyOurs, onlyWeka;
    std::set_difference(ours.begin(), ours.end(), weka.begin(), weka.end(), std::back_inserter(onlyOurs));
    std::set_difference(weka.begin(), weka.end(), ours.begin(), ours.end(), std::back_inserter(onlyWeka));
    std::printf("the %s differ: %zu only ours (first: %s), %zu only Weka's (first: %s)\n", what, onlyOurs.size(),
                onlyOurs.empty() ? "-" : onlyOurs[0].c_str(), onlyWeka.size(),
                onlyWeka.empty() ? "-" : onlyWeka[0].c_str());
    return false;
  };
  if (same("rules", ourRules, wekaRuleList))
    std::printf("assoc and Weka found the same %d rules (premise and conclusion items)\n", assocRules);
  if (same("sequences", ourSequences, wekaSequenceList))
    std::printf("sequential's %zu rules are Weka's %zu frequent sequences of two or more elements\n",
                ourSequences.size(), wekaSequenceList.size());
  if (assocSec > apriori) status = 1, std::printf("assoc is behind Weka\n");
  if (seqSec > gsp) status = 1, std::printf("sequential is behind Weka\n");
  return status;
}
