// The prediction node evaluating two models on 1,000,000 rows (two numbers
// and a colour, class yes/no): the tree and naive-Bayes libraries answer,
// then the node's scripts join the answers, make the agreement table and
// the cross tables through the script engine.  The anchor of the evaluation
// is one awk program a user would write for the same job from the same rows
// as text: both models computed row by row (the awk models of the prediction
// library benchmark), the actual class and both predictions written as
// comma-separated text, the (actual, predicted) pairs counted in awk's own
// arrays with their row and column rates, and the agreement per class.  The
// anchor of the cross tables is sort | uniq -c counting the (actual,
// predicted) pairs of both answers as text.  Before anything prints, every
// row's actual class and predictions, in the node's result and in both
// answers, are compared with awk's, and every cell of the count, rate and
// agreement tables with awk's and uniq's.  Figures: seconds of the
// cross tables, and rows per second of the whole evaluation.  A value that
// differs or a line behind its anchor exits non-zero.  The node's steps are
// fixed: each model library answers into its own file, a script joins the
// answers (written as the node's result), a script makes the agreement
// table, and per model a script reads the answer, counts the (actual,
// predicted) pairs with the engine's item counter, sorts them, turns the
// list into a matrix and takes row and column rates.  Our timer holds the
// whole node from its data-sheet file (the input read, each answer file,
// the result and table files written); awk's reads the text and writes its
// lines; sort | uniq -c reads the pairs' text.  Best of three of each side,
// in turns; the values are checked after the timers on the last run's files.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/Installed.h"
#include "bench/PredictModels.h"
#include "dialogs/analysis/PredictScripts.h"

namespace {

using benchmodels::kBayes;
using benchmodels::kTree;

constexpr int kRows = 1000000;
constexpr int kRuns = 3;

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string params(const std::string& dir, const std::string& name, const std::string& model) {
  const std::string path = dir + "/" + name + ".ifo";
  write(path, "##予測\r\nfunction=予測\r\nkey=1\r\nicon_name=n\r\nmemo=\r\nモデルタイプ=判別\r\n目的変数名=cls\r\n"
              "予測オプション=検証\r\n出力オプション=NO\r\n欠損値対処方法=判定不能\r\ninput_qdt_file=\r\n"
              "input_mod_file=" + model + "\r\nmax_memory=" + std::to_string(benchrun::workMemoryMb()) + "\r\n");
  return path;
}

// Runs a script through the engine's exprEval; with `keep`, the first output
// sheet is written there (as the node writes its result).  False on failure.
bool runScript(PluginEntryFn* eval, const std::string& dir, const predictdlg::ScriptLines& lines,
               const std::string& names, int outputs, const std::string& keep = "") {
  const std::string path = dir + "/script.txt";
  write(path, predictdlg::resultScriptFileText(lines));
  const std::string result = dir + "/temp/runDllResult.txt", stop = dir + "/temp/stop.txt",
                    statusFile = dir + "/temp/status.txt";
  std::ofstream(stop) << "0";
  const int workMb = benchrun::workMemoryMb();
  dslib::KbxRunStatus status("bench", statusFile.c_str(), result.c_str(), stop.c_str(), nullptr, 0, 0, workMb);
  int16_t flag[4] = {};
  double budget[4] = {workMb * 1024.0 * 1024};
  std::vector<intptr_t> argv(12, 0);
  argv[1] = outputs;
  eval(flag, budget, argv.data(), path.c_str(), names.c_str(), &status);
  bool kept = keep.empty();
  if (flag[0] == 0 && !keep.empty() && argv[0])
    kept = reinterpret_cast<dslib::DataSheet*>(argv[0])->write_to_binary_file(keep);
  for (int j = 0; j < outputs; ++j) delete reinterpret_cast<dslib::DataSheet*>(argv[j]);
  if (flag[0] != 0) {
    std::ifstream ans(path + ".ans");
    std::string line;
    std::getline(ans, line);
    std::printf("script failed: %s\n", line.c_str());
  } else if (!kept) {
    std::printf("cannot write %s\n", keep.c_str());
  }
  return flag[0] == 0 && kept;
}

// The awk program of the whole evaluation: both models on each row, the
// line "actual,tree,bayes,agreement" into `joined`, and at the end one line
// "model,actual,predicted,count,row rate,column rate" a pair met and
// "agreement,actual,percent" a class.
std::string evaluationAwk() {
  return std::string(benchmodels::kBayesAwkFunctions) +
         "BEGIN{print \"cls,tree,bayes,全モデル一致\" > joined}"
         "NR>1{" + benchmodels::kTreeAwkWeights + "t=(a>=b?\"yes\":\"no\");" + benchmodels::kBayesAwkWeights +
         "p=(a>=b?\"yes\":\"no\");s=(t==p?1:0);print $4 \",\" t \",\" p \",\" s > joined;"
         "n[\"tree,\" $4 \",\" t]++;n[\"bayes,\" $4 \",\" p]++;c[\"tree,\" t]++;c[\"bayes,\" p]++;r[$4]++;g[$4]+=s}"
         "END{for(k in n){split(k,f,\",\");print k \",\" n[k] \",\" n[k]/r[f[2]] \",\" n[k]/c[f[1] \",\" f[3]]}"
         "for(k in r)print \"agreement,\" k \",\" 100*g[k]/r[k]}";
}

// The cells of a result table against the values expected, keyed
// "<row label>|<column title>" (a key missing: 0); the count that differ,
// with each expected value the table lacks.
int cellsDiffering(const std::string& qdt, const std::map<std::string, double>& expected, double tolerance) {
  dslib::DataSheet table(int64_t(512));
  if (!table.read_from_binary_file(qdt)) return std::printf("cannot read %s\n", qdt.c_str()), 1;
  const auto names = table.column_names();
  int differ = 0;
  size_t met = 0;
  for (int r = 0; r < table.row_count(); ++r)
    for (int c = 1; c < int(names.size()); ++c) {
      const auto it = expected.find(table.string_cell(r, 0) + "|" + names[c]);
      met += it != expected.end();
      const double want = it == expected.end() ? 0 : it->second;
      double v = 0;
      int32_t n = 0;
      if (table.column_type(c) == dslib::kRealColumn)
        table.get_real_cell(r, c, &v);
      else if (table.get_int_cell(r, c, &n))
        v = n;
      if (std::fabs(v - want) > tolerance) ++differ;
    }
  return differ + int(expected.size() - met);
}

// The node's result (actual class, both predictions, agreement) and the two
// answers (actual class, prediction) against awk's lines, row by row; the
// count of rows that differ.
int64_t rowsDiffering(const std::string& qdt, const std::string& treeAnswer, const std::string& bayesAnswer,
                      const std::string& awkLines) {
  dslib::DataSheet result(int64_t(512)), tree(int64_t(512)), bayes(int64_t(512));
  std::ifstream in(awkLines);
  std::string line;
  if (!result.read_from_binary_file(qdt) || result.column_count() != 4 || !tree.read_from_binary_file(treeAnswer) ||
      !bayes.read_from_binary_file(bayesAnswer) || !std::getline(in, line))
    return std::printf("the result or an answer cannot be read\n"), kRows;
  int64_t differ = 0, r = 0;
  for (; std::getline(in, line); ++r) {
    if (r >= result.row_count() || r >= tree.row_count() || r >= bayes.row_count()) return differ + 1;
    const int row = int(r);
    int32_t agree = -1;
    result.get_int_cell(row, 3, &agree);
    const std::string ours = result.string_cell(row, 0) + "," + result.string_cell(row, 1) + "," +
                             result.string_cell(row, 2) + "," + std::to_string(agree);
    const std::string answers = tree.string_cell(row, 0) + "," + tree.string_cell(row, 1) + "," +
                                bayes.string_cell(row, 1) + "," + std::to_string(agree);
    if (ours != line || answers != line || bayes.string_cell(row, 0) != tree.string_cell(row, 0)) ++differ;
  }
  return differ + (result.row_count() - r) + (tree.row_count() - r) + (bayes.row_count() - r);
}

// "actual,predicted" of an answer sheet as text.
void writePairs(const std::string& qdt, const std::string& csv) {
  dslib::DataSheet s(int64_t(512));
  s.read_from_binary_file(qdt);
  std::FILE* f = std::fopen(csv.c_str(), "w");
  for (int64_t i = 0; i < s.row_count(); ++i)
    std::fprintf(f, "%s,%s\n", s.string_cell(static_cast<int>(i), 0).c_str(),
                 s.string_cell(static_cast<int>(i), 1).c_str());
  std::fclose(f);
}

}  // namespace

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  const std::string dir = benchrun::scratchRoot("predict_node_bench");
  const std::string data = dir + "/rows.qdt", csv = dir + "/rows.csv";
  if (!benchmodels::writeRows(data, csv, kRows)) return std::printf("cannot write the rows\n"), 1;
  write(dir + "/tree.mod", kTree);
  write(dir + "/bayes.mod", kBayes);
  PluginEntryFn* eval = benchrun::loadExport(KBX_CMD_DIR, "Norvex", "exprEval");
  if (!eval) return 1;

  struct Model {
    const char *library, *fn, *name;
    std::string answer;
  } models[] = {{"TreePredict", "predictTree1", "tree", dir + "/tree.answer.qdt"},
                {"IndepBayes", "nbayes_pred", "bayes", dir + "/bayes.answer.qdt"}};
  const std::string base = dir + "/qelNode9";
  // The node's parts and their seconds: each library's answer, the join,
  // the agreement and the cross tables.
  struct Times {
    double answers = 1e30, join = 1e30, agreement = 1e30, cross = 1e30, eval = 1e30;
  } best;
  std::vector<predictdlg::TableFiles> perModel;
  const auto node = [&](Times& t) {
    const auto start = benchrun::Clock::now();
    for (auto& m : models) {
      PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, m.library, m.fn);
      if (!fn) return false;
      auto* input = new dslib::DataSheet(int64_t(benchrun::workMemoryMb()));
      input->read_from_binary_file(data);
      double secs = 0;
      dslib::DataSheet* out = benchrun::call(fn, dir, params(dir, m.name, dir + "/" + m.name + ".mod"),
                                             {reinterpret_cast<intptr_t>(input)}, benchrun::workMemoryMb(), secs);
      if (!out || out->row_count() != kRows) return std::printf("%s failed\n", m.fn), false;
      out->write_to_binary_file(m.answer);
      delete out;
    }
    t.answers = benchrun::seconds(start);
    if (!runScript(eval, dir,
                   predictdlg::joinScript({{models[0].answer, "tree"}, {models[1].answer, "bayes"}},
                                          predictdlg::Mode::Validate, false, data),
                   "ans", 1, base + ".result.qdt"))
      return false;
    t.join = benchrun::seconds(start) - t.answers;
    if (!runScript(eval, dir, predictdlg::agreementScript(models[0].answer, base, "cls"), "a", 1)) return false;
    t.agreement = benchrun::seconds(start) - t.answers - t.join;
    const auto crossStart = benchrun::Clock::now();
    perModel.clear();
    for (int i = 0; i < 2; ++i) {
      const std::string p = dir + "/cross" + std::to_string(i);
      perModel.push_back({p + ".count.qdt", p + ".rw.qdt", p + ".cw.qdt"});
      if (!runScript(eval, dir,
                     predictdlg::crossTableScript(models[i].answer, models[i].name, i == 0, "cls", perModel[i]),
                     "b,rw,cw", 3))
        return false;
    }
    if (!runScript(eval, dir, predictdlg::crossJoinScript(perModel, base), "ansCnt,ansRRW,ansRCW", 3)) return false;
    t.cross = benchrun::seconds(crossStart);
    t.eval = benchrun::seconds(start);
    return true;
  };

  // The anchor of the evaluation: awk from the rows as text; of the cross
  // tables: the same pairs counted by sort | uniq -c.
  const std::string joined = dir + "/awk.joined.csv", tables = dir + "/awk.tables.csv";
  write(dir + "/evaluation.awk", evaluationAwk());
  const std::string awkCmd = "awk -F, -v joined='" + joined + "' -f '" + dir + "/evaluation.awk' '" + csv +
                             "' > '" + tables + "'";
  double awkSeconds = 1e30, uniqSeconds = 1e30;
  // Best of kRuns of each side, in turns.
  for (int run = 0; run < kRuns; ++run) {
    Times t;
    if (!node(t)) return 1;
    if (t.eval < best.eval) best = t;
    best.cross = std::min(best.cross, t.cross);
    const auto awkStart = benchrun::Clock::now();
    if (std::system(awkCmd.c_str()) != 0) return std::printf("awk failed\n"), 1;
    awkSeconds = std::min(awkSeconds, benchrun::seconds(awkStart));
    double uniq = 0;
    for (int i = 0; i < 2; ++i) {
      const std::string pairs = dir + "/pairs" + std::to_string(i) + ".csv", out = pairs + ".uniq";
      if (run == 0) writePairs(models[i].answer, pairs);
      const auto t0 = benchrun::Clock::now();
      const std::string cmd = "LC_ALL=C sort -S 256M -T '" + dir + "' '" + pairs + "' | uniq -c > '" + out + "'";
      if (std::system(cmd.c_str()) != 0) return std::printf("sort | uniq -c failed\n"), 1;
      uniq += benchrun::seconds(t0);
    }
    uniqSeconds = std::min(uniqSeconds, uniq);
  }
  const double answerSeconds = best.answers, joinSeconds = best.join, agreementSeconds = best.agreement,
               crossSeconds = best.cross, evalSeconds = best.eval;
  std::map<std::string, double> uniqCounts;
  for (int i = 0; i < 2; ++i) {
    std::ifstream in(dir + "/pairs" + std::to_string(i) + ".csv.uniq");
    long n;
    std::string pair;
    while (in >> n >> pair) {
      const size_t comma = pair.find(',');
      uniqCounts[pair.substr(0, comma) + "|" + pair.substr(comma + 1) + "." + models[i].name] = double(n);
    }
  }

  // The values: every row's predictions, and every cell of the tables.
  std::map<std::string, double> counts, rowRates, columnRates, agreement;
  {
    std::ifstream in(tables);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      for (size_t from = 0;;) {
        const size_t comma = line.find(',', from);
        f.push_back(line.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      if (f.size() == 3 && f[0] == "agreement") {
        agreement[f[1] + "|一致度"] = std::atof(f[2].c_str());
      } else if (f.size() == 6) {
        const std::string key = f[1] + "|" + f[2] + "." + f[0];
        counts[key] = std::atof(f[3].c_str());
        rowRates[key] = std::atof(f[4].c_str());
        columnRates[key] = std::atof(f[5].c_str());
      } else {
        return std::printf("awk's line \"%s\"\n", line.c_str()), 1;
      }
    }
  }
  const int64_t rowsDiffer = rowsDiffering(base + ".result.qdt", models[0].answer, models[1].answer, joined);
  // awk prints rates in 6 significant digits.
  const int cellsDiffer = cellsDiffering(base + ".summary.qdt", uniqCounts, 0) +
                          cellsDiffering(base + ".summary.qdt", counts, 0) +
                          cellsDiffering(base + ".recall.qdt", rowRates, 1e-6) +
                          cellsDiffering(base + ".precision.qdt", columnRates, 1e-6) +
                          cellsDiffering(base + ".agreement.qdt", agreement, 1e-4);
  std::filesystem::remove_all(dir);

  std::printf("evaluation of two models on %d rows: %.3f s (answers %.3f s, join and result %.3f s, agreement "
              "%.3f s, cross tables %.3f s); awk (both models, joined text, counts and rates) %.3f s; "
              "%lld rows and %d cells differ\n",
              kRows, evalSeconds, answerSeconds, joinSeconds, agreementSeconds, crossSeconds, awkSeconds,
              static_cast<long long>(rowsDiffer), cellsDiffer);
  std::printf("cross tables: %.3f s; sort | uniq -c of the same pairs: %.3f s\n", crossSeconds, uniqSeconds);
  if (rowsDiffer != 0 || cellsDiffer != 0) return std::printf("the node and its anchors disagree\n"), 1;
  const std::string memory = benchrun::workMemoryNote(benchrun::workMemoryMb());
  std::printf("BENCH predict-cross-tables %.3f s vs sort-uniq %.3f s (%s)\n", crossSeconds, uniqSeconds,
              memory.c_str());
  std::printf("BENCH predict-evaluation %.0f rows/s vs awk-evaluation %.0f rows/s (%s)\n", kRows / evalSeconds,
              kRows / awkSeconds, memory.c_str());
  const bool behind = crossSeconds > uniqSeconds || evalSeconds > awkSeconds;
  if (behind) std::printf("a line is behind its anchor\n");
  return behind ? 1 : 0;
}
