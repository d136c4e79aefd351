// The prediction node evaluating two models on 1,000,000 rows (two numbers
// and a colour, class yes/no): the tree and naive-Bayes libraries answer,
// then the node's scripts join the answers and make the cross tables through
// the script engine.  The anchor is sort | uniq -c counting the same
// (actual, predicted) pairs of both answers as text, in the same run; the
// counts are compared with the cross table.  Figures: seconds of the cross
// tables, and rows per second of the whole evaluation.  A cell that differs
// or a line behind its anchor exits non-zero.  The node's steps are fixed:
// each model library answers into its own file, a script joins the answers,
// and per model a script reads the answer, counts the (actual, predicted)
// pairs with the engine's item counter, sorts them, turns the list into a
// matrix and takes row and column rates; the anchor of the evaluation only
// counts the pairs of answers it is given.
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"
#include "bench/PredictModels.h"
#include "dialogs/analysis/PredictScripts.h"

namespace {

using benchmodels::kBayes;
using benchmodels::kTree;

constexpr int kRows = 1000000;


void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void makeRows(const std::string& qdt) {
  dslib::DataSheet sheet(int64_t(512));
  sheet.create(4, {"x", "y", "z", "cls"}, {3, 3, 1, 1}, kRows);
  sheet.begin_strings();
  std::vector<char> row(sheet.row_width());
  uint64_t state = 7;
  for (int i = 0; i < kRows; ++i) {
    const double x = benchdata::valueOf(state) * 10, y = benchdata::valueOf(state) * 10;
    const bool red = benchdata::valueOf(state) < 0.5, yes = x + (red ? 2 : -2) < y;
    std::memcpy(row.data() + sheet.cell_offset(0), &x, 8);
    std::memcpy(row.data() + sheet.cell_offset(1), &y, 8);
    int32_t code = sheet.intern_string(red ? "red" : "blue", 2);
    std::memcpy(row.data() + sheet.cell_offset(2), &code, 4);
    code = sheet.intern_string(yes ? "yes" : "no", 3);
    std::memcpy(row.data() + sheet.cell_offset(3), &code, 4);
    sheet.append_row(row.data());
  }
  sheet.end_strings();
  sheet.finish();
  sheet.write_to_binary_file(qdt);
}

std::string params(const std::string& dir, const std::string& name, const std::string& model) {
  const std::string path = dir + "/" + name + ".ifo";
  write(path, "##予測\r\nfunction=予測\r\nkey=1\r\nicon_name=n\r\nmemo=\r\nモデルタイプ=判別\r\n目的変数名=cls\r\n"
              "予測オプション=検証\r\n出力オプション=NO\r\n欠損値対処方法=判定不能\r\ninput_qdt_file=\r\n"
              "input_mod_file=" + model + "\r\nmax_memory=512\r\n");
  return path;
}

// Runs a script through the engine's exprEval; the output sheets (kept by
// the caller) or none on failure.
bool runScript(PluginEntryFn* eval, const std::string& dir, const predictdlg::ScriptLines& lines,
               const std::string& names, int outputs) {
  const std::string path = dir + "/script.txt";
  write(path, predictdlg::scriptText(lines));
  const std::string result = dir + "/temp/runDllResult.txt", stop = dir + "/temp/stop.txt",
                    statusFile = dir + "/temp/status.txt";
  std::ofstream(stop) << "0";
  dslib::KbxRunStatus status("bench", statusFile.c_str(), result.c_str(), stop.c_str(), nullptr, 0, 0, 2048);
  int16_t flag[4] = {};
  double budget[4] = {2048.0 * 1024 * 1024};
  std::vector<intptr_t> argv(12, 0);
  argv[1] = outputs;
  eval(flag, budget, argv.data(), path.c_str(), names.c_str(), &status);
  for (int j = 0; j < outputs; ++j) delete reinterpret_cast<dslib::DataSheet*>(argv[j]);
  if (flag[0] != 0) {
    std::ifstream ans(path + ".ans");
    std::string line;
    std::getline(ans, line);
    std::printf("script failed: %s\n", line.c_str());
  }
  return flag[0] == 0;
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

int main() {
  const std::string dir = benchrun::scratchRoot("predict_node_bench");
  const std::string data = dir + "/rows.qdt";
  makeRows(data);
  write(dir + "/tree.mod", kTree);
  write(dir + "/bayes.mod", kBayes);
  PluginEntryFn* eval = benchrun::loadExport(KBX_CMD_DIR, "Norvex", "exprEval");
  if (!eval) return 1;

  const auto start = benchrun::Clock::now();
  struct Model {
    const char *library, *fn, *name;
    std::string answer;
  } models[] = {{"TreePredict", "predictTree1", "tree", dir + "/tree.answer.qdt"},
                {"IndepBayes", "nbayes_pred", "bayes", dir + "/bayes.answer.qdt"}};
  for (auto& m : models) {
    PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, m.library, m.fn);
    if (!fn) return 1;
    auto* input = new dslib::DataSheet(int64_t(512));
    input->read_from_binary_file(data);
    double secs = 0;
    dslib::DataSheet* out = benchrun::call(fn, dir, params(dir, m.name, dir + "/" + m.name + ".mod"),
                                           {reinterpret_cast<intptr_t>(input)}, 512, secs);
    if (!out || out->row_count() != kRows) return std::printf("%s failed\n", m.fn), 1;
    out->write_to_binary_file(m.answer);
    delete out;
  }
  const std::string base = dir + "/qelNode9";
  if (!runScript(eval, dir,
                 predictdlg::joinScript({{models[0].answer, "tree"}, {models[1].answer, "bayes"}},
                                        predictdlg::Mode::Validate, false, data),
                 "ans", 1))
    return 1;
  const auto crossStart = benchrun::Clock::now();
  std::vector<predictdlg::TableFiles> perModel;
  for (int i = 0; i < 2; ++i) {
    const std::string p = dir + "/cross" + std::to_string(i);
    perModel.push_back({p + ".count.qdt", p + ".rw.qdt", p + ".cw.qdt"});
    if (!runScript(eval, dir, predictdlg::crossTableScript(models[i].answer, models[i].name, i == 0, "cls", perModel[i]),
                   "b,rw,cw", 3))
      return 1;
  }
  if (!runScript(eval, dir, predictdlg::crossJoinScript(perModel, base), "ansCnt,ansRRW,ansRCW", 3)) return 1;
  const double crossSeconds = benchrun::seconds(crossStart);
  const double evalSeconds = benchrun::seconds(start);

  // The anchor: the same pairs counted by sort | uniq -c.
  double uniqSeconds = 0;
  std::map<std::string, long> uniqCounts;
  for (int i = 0; i < 2; ++i) {
    const std::string csv = dir + "/pairs" + std::to_string(i) + ".csv", out = csv + ".uniq";
    writePairs(models[i].answer, csv);
    const auto t = benchrun::Clock::now();
    const std::string cmd = "LC_ALL=C sort -S 256M -T '" + dir + "' '" + csv + "' | uniq -c > '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return std::printf("sort | uniq -c failed\n"), 1;
    uniqSeconds += benchrun::seconds(t);
    std::ifstream in(out);
    long n;
    std::string pair;
    while (in >> n >> pair) uniqCounts[std::string(models[i].name) + ":" + pair] = n;
  }
  // The cross table against the counts.
  dslib::DataSheet summary(int64_t(512));
  if (!summary.read_from_binary_file(base + ".summary.qdt")) return std::printf("no cross table\n"), 1;
  const auto names = summary.column_names();
  int mismatches = 0;
  for (int64_t r = 0; r < summary.row_count(); ++r)
    for (size_t c = 1; c < names.size(); ++c) {
      const std::string title = names[c];
      const size_t dot = title.rfind('.');
      const std::string key =
          title.substr(dot + 1) + ":" + summary.string_cell(static_cast<int>(r), 0) + "," + title.substr(0, dot);
      const long expected = uniqCounts.count(key) ? uniqCounts[key] : 0;
      double v = 0;
      int32_t n = 0;
      if (summary.column_type(static_cast<int>(c)) == dslib::kRealColumn)
        summary.get_real_cell(static_cast<int>(r), static_cast<int>(c), &v);
      else if (summary.get_int_cell(static_cast<int>(r), static_cast<int>(c), &n))
        v = n;
      if (static_cast<long>(v) != expected) ++mismatches;
    }
  std::printf("cross tables of two models on %d rows: %.3f s; sort | uniq -c on the same columns: %.3f s; "
              "%d cells differ\n", kRows, crossSeconds, uniqSeconds, mismatches);
  std::printf("evaluation (two models, join, cross tables): %.3f s\n", evalSeconds);
  std::printf("BENCH predict-cross-tables %.3f s vs sort-uniq %.3f s\n", crossSeconds, uniqSeconds);
  std::printf("BENCH predict-evaluation %.0f rows/s vs sort-uniq %.0f rows/s\n", kRows / evalSeconds,
              2.0 * kRows / uniqSeconds);
  return mismatches == 0 && crossSeconds <= uniqSeconds && evalSeconds <= uniqSeconds / 2 ? 0 : 1;
}
