// k-means (CentroidCluster, 1,000,000 rows of four numbers around five
// centres, k = 5, "Euclid", 20 passes) and OPTICS (DensityOrder, 100,000 rows
// of two numbers, ε 0.02, MinPts 5, "Euclid") beside scikit-learn's KMeans
// (random starts, one run, 20 passes, Lloyd) and OPTICS (max_eps 0.02,
// min_samples 5, DBSCAN extraction) on the same rows, in the same run.  The
// reference times the fitting only, not the reading of its text file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"

namespace {

struct Table {
  int rows = 0, cols = 0;
  std::vector<double> x;
};

Table makeTable(int rows, int cols, int centres, double spread, uint64_t seed) {
  Table t{rows, cols, {}};
  std::vector<double> c(static_cast<size_t>(centres) * cols);
  for (double& v : c) v = benchdata::valueOf(seed) * 10;
  for (int r = 0; r < rows; ++r) {
    const int k = static_cast<int>(benchdata::valueOf(seed) * centres);
    for (int j = 0; j < cols; ++j) t.x.push_back(c[k * cols + j] + (benchdata::valueOf(seed) - 0.5) * spread);
  }
  return t;
}

dslib::DataSheet* sheetOf(const Table& t) {
  std::vector<std::string> names;
  for (int j = 0; j < t.cols; ++j) names.push_back("x" + std::to_string(j + 1));
  auto* sheet = new dslib::DataSheet(int64_t(512));
  sheet->create(t.cols, names, std::vector<int32_t>(t.cols, 3), t.rows);
  std::vector<char> row(sheet->row_width());
  for (int r = 0; r < t.rows; ++r) {
    std::memcpy(row.data(), &t.x[static_cast<size_t>(r) * t.cols], 8 * t.cols);
    sheet->append_row(row.data());
  }
  sheet->finish();
  return sheet;
}

void writeCsv(const Table& t, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (int r = 0; r < t.rows; ++r)
    for (int j = 0; j < t.cols; ++j) std::fprintf(f, "%.17g%c", t.x[static_cast<size_t>(r) * t.cols + j], j + 1 < t.cols ? ',' : '\n');
  std::fclose(f);
}

std::string params(const std::string& dir, const std::string& method, const std::string& entries, int cols) {
  const std::string path = dir + "/" + method + ".ifo";
  std::string names, input;
  for (int j = 0; j < cols; ++j) {
    names += (j ? ",x" : "x") + std::to_string(j + 1);
    input += (j ? ",x" : "x") + std::to_string(j + 1) + ",3";
  }
  std::ofstream(path, std::ios::binary) << "##" << method << "\r\nfunction=" << method
                                        << "\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n" << entries << "対象列名=" << names
                                        << "\r\n規格化オプション=なし\r\ninput_qdt_file=\r\nmax_memory=512\r\ninput=" << input
                                        << "\r\n";
  return path;
}

// Seconds scikit-learn takes to fit, printed by the script; negative on failure.
double sklearn(const std::string& dir, const std::string& csv, const std::string& fit) {
  const std::string script = dir + "/fit.py", out = dir + "/fit.out";
  std::ofstream(script) << "import sys, time, numpy\n"
                           "x = numpy.loadtxt(sys.argv[1], delimiter=',')\n"
                           "from sklearn.cluster import KMeans, OPTICS\n"
                           "t = time.perf_counter()\n"
                        << fit << "\nprint(time.perf_counter() - t)\n";
  if (std::system(("python3 '" + script + "' '" + csv + "' > '" + out + "'").c_str()) != 0) return -1;
  std::ifstream in(out);
  double s = -1;
  in >> s;
  return s;
}

}  // namespace

int main() {
  const std::string dir = benchrun::scratchRoot("cluster_bench");
  const bool haveSklearn = std::system("python3 -c 'import sklearn' > /dev/null 2>&1") == 0;
  if (!haveSklearn) std::printf("scikit-learn is not installed (Debian package python3-sklearn): only our figures\n");

  const Table big = makeTable(1000000, 4, 5, 2.0, 3);
  PluginEntryFn* kmeans = benchrun::loadExport(KBX_CMD_DIR, "CentroidCluster", "kmeans");
  if (!kmeans) return 1;
  double ourKm = 0;
  dslib::DataSheet* out = benchrun::call(
      kmeans, dir, params(dir, "K-MEANS", "クラスターの数=5\r\n繰り返し最大数=20\r\n距離計算方法=Euclid\r\n乱数の初期値=1\r\n", 4),
      {reinterpret_cast<intptr_t>(sheetOf(big))}, 512, ourKm);
  if (!out || out->row_count() != big.rows) return std::printf("kmeans failed\n"), 1;
  delete out;
  std::printf("kmeans: %d rows in %.3f s\n", big.rows, ourKm);

  const Table small = makeTable(100000, 2, 20, 0.3, 5);
  PluginEntryFn* optics = benchrun::loadExport(KBX_CMD_DIR, "DensityOrder", "optics");
  if (!optics) return 1;
  double ourOp = 0;
  out = benchrun::call(optics, dir,
                       params(dir, "OPTICS", "近傍値=0.02\r\n最小データ数=5\r\n閾値=0.02\r\n距離計算方法=Euclid\r\n", 2),
                       {reinterpret_cast<intptr_t>(sheetOf(small))}, 512, ourOp);
  if (!out || out->row_count() != small.rows) return std::printf("optics failed\n"), 1;
  delete out;
  std::printf("optics: %d rows in %.3f s\n", small.rows, ourOp);

  double refKm = -1, refOp = -1;
  if (haveSklearn) {
    writeCsv(big, dir + "/big.csv");
    refKm = sklearn(dir, dir + "/big.csv",
                    "KMeans(n_clusters=5, init='random', n_init=1, max_iter=20, algorithm='lloyd', random_state=1).fit(x)");
    writeCsv(small, dir + "/small.csv");
    refOp = sklearn(dir, dir + "/small.csv",
                    "OPTICS(min_samples=5, max_eps=0.02, metric='euclidean', cluster_method='dbscan', eps=0.02).fit(x)");
    std::printf("scikit-learn KMeans: %.3f s; OPTICS: %.3f s\n", refKm, refOp);
  }
  std::filesystem::remove_all(dir);
  auto figure = [](double rows, double sec) {
    char text[32] = "n/a";
    if (sec > 0) std::snprintf(text, sizeof text, "%.0f", rows / sec);
    return std::string(text);
  };
  std::printf("BENCH kmeans-1m %.0f rows/s vs scikit-learn-KMeans %s rows/s\n", big.rows / ourKm,
              figure(big.rows, refKm).c_str());
  std::printf("BENCH optics-100k %.0f rows/s vs scikit-learn-OPTICS %s rows/s\n", small.rows / ourOp,
              figure(small.rows, refOp).c_str());
  return 0;
}
