// Each learning export learning from 100,000 rows and scoring them (four
// numbers, a class of two by a noisy linear rule), beside libsvm's svm-train
// and svm-predict (linear kernel, C = 1) on the same rows as libsvm text, in
// the same run.  The figure is rows per second of the whole run.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"

namespace {

constexpr int kRows = 100000;

struct Rows {
  std::vector<double> x;  // kRows x 4
  std::vector<int> cls;
};

Rows makeRows() {
  Rows r;
  uint64_t state = 11;
  for (int i = 0; i < kRows; ++i) {
    double s = 0;
    for (int c = 0; c < 4; ++c) {
      const double v = benchdata::valueOf(state) * 2 - 1;
      r.x.push_back(v);
      s += (c + 1) * v;
    }
    r.cls.push_back(s + (benchdata::valueOf(state) - 0.5) > 0 ? 1 : 0);
  }
  return r;
}

dslib::DataSheet* sheetOf(const Rows& r) {
  auto* sheet = new dslib::DataSheet(int64_t(256));
  sheet->create(5, {"a", "b", "c", "d", "cls"}, {3, 3, 3, 3, 1}, kRows);
  sheet->begin_strings();
  std::vector<char> row(sheet->row_width());
  for (int i = 0; i < kRows; ++i) {
    for (int c = 0; c < 4; ++c) std::memcpy(row.data() + sheet->cell_offset(c), &r.x[i * 4 + c], 8);
    const int32_t code = sheet->intern_string(r.cls[i] ? "yes" : "no", 4);
    std::memcpy(row.data() + sheet->cell_offset(4), &code, 4);
    sheet->append_row(row.data());
  }
  sheet->end_strings();
  sheet->finish();
  return sheet;
}

// The rows in libsvm's text form, standardised as the stand-ins do.
void writeLibsvm(const Rows& r, const std::string& path) {
  double mean[4] = {}, sd[4] = {};
  for (int i = 0; i < kRows; ++i)
    for (int c = 0; c < 4; ++c) mean[c] += r.x[i * 4 + c] / kRows;
  for (int i = 0; i < kRows; ++i)
    for (int c = 0; c < 4; ++c) sd[c] += std::pow(r.x[i * 4 + c] - mean[c], 2) / kRows;
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (int i = 0; i < kRows; ++i) {
    std::fprintf(f, "%d", r.cls[i]);
    for (int c = 0; c < 4; ++c) std::fprintf(f, " %d:%.17g", c + 1, (r.x[i * 4 + c] - mean[c]) / std::sqrt(sd[c]));
    std::fprintf(f, "\n");
  }
  std::fclose(f);
}

std::string params(const std::string& dir, const std::string& method, const std::string& entries) {
  const std::string path = dir + "/" + method + ".ifo";
  std::ofstream(path, std::ios::binary) << "##" << method << "\r\nfunction=" << method
                                        << "\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n" << entries
                                        << "目的変数=cls\r\n乱数の初期値=1\r\n説明変数=a,b,c,d\r\n重み付け方法=なし\r\n"
                                        << "input_qdt_file=\r\nmodel_qdt_file=" << dir << "/" << method
                                        << ".mod\r\nmax_memory=512\r\ninput=cls,1,a,3,b,3,c,3,d,3\r\n";
  return path;
}

}  // namespace

int main() {
  using benchrun::Clock;
  const std::string dir = benchrun::scratchRoot("learn_bench");
  const Rows rows = makeRows();
  struct Learner {
    const char *library, *fn, *method;
    std::string entries;
    double seconds = 0;
  } learners[] = {
      {"NearLearn", "knn", "KNN", "k値=5\r\n距離関数=Euclid\r\n"},
      {"NeuroLearn", "nnet", "NeuralNetwork",
       "隠れ層のユニット数=3\r\nWeightDecay=0.01\r\n繰り返し最大数=100\r\n目的関数=Softmax-Multinomial\r\n"},
      {"RadialLearn", "rbfn", "RBFN", "WeightDecay=0.01\r\n繰り返し最大数=100\r\n係数=1.2\r\n目的関数=Softmax-Multinomial\r\n"},
      {"MarginLearn", "svm", "SupportVectorMachine",
       "Kernel関数=Linear\r\nKernel関数のパラメータ=0.1\r\nSlack変数の係数=1\r\n回帰分析の精度=0.1\r\n"},
  };
  for (auto& l : learners) {
    PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, l.library, l.fn);
    if (!fn) return 1;
    dslib::DataSheet* out = benchrun::call(fn, dir, params(dir, l.method, l.entries),
                                           {reinterpret_cast<intptr_t>(sheetOf(rows))}, 512, l.seconds);
    if (!out || out->row_count() != kRows) return std::printf("%s failed\n", l.fn), 1;
    delete out;
  }
  const std::string text = dir + "/rows.txt";
  writeLibsvm(rows, text);
  const auto t = Clock::now();
  const std::string train = "svm-train -q -t 0 -c 1 '" + text + "' '" + dir + "/ref.model' > /dev/null";
  const std::string predict =
      "svm-predict -q '" + text + "' '" + dir + "/ref.model' '" + dir + "/ref.out' > /dev/null";
  if (std::system(train.c_str()) != 0 || std::system(predict.c_str()) != 0)
    return std::printf("svm-train or svm-predict failed\n"), 1;
  const double refSec = benchrun::seconds(t);
  std::filesystem::remove_all(dir);
  for (const auto& l : learners)
    std::printf("%s: %d rows learnt and scored in %.3f s\n", l.fn, kRows, l.seconds);
  std::printf("svm-train + svm-predict: %.3f s\n", refSec);
  for (const auto& l : learners)
    std::printf("BENCH %s-learn %.0f rows/s vs svm-train+svm-predict %.0f rows/s\n", l.fn, kRows / l.seconds,
                kRows / refSec);
  return 0;
}
