// k-means (CentroidCluster, 1,000,000 rows of four numbers around five
// centres, k = 5, "Euclid", 20 passes), OPTICS (DensityOrder, 100,000 rows
// of two numbers, ε 0.02, MinPts 5, "Euclid") and BIRCH (CfTree, 100,000
// rows of four numbers around five centres, threshold 0.5, five clusters,
// "Euclid") beside scikit-learn's KMeans (from the rows ours starts from, 20
// passes, Lloyd), OPTICS (max_eps 0.02, min_samples 5, DBSCAN extraction) and Birch
// (threshold 0.5, branching 50, five clusters) on the same rows, in the same
// run.  Both sides start from the rows in memory: ours from the sheet to
// the result sheet, the reference the fitting only (not the reading of its
// text file); best of three of each (scikit-learn's OPTICS fits once, about
// a minute).  k-means runs on up to 8 threads on both sides (ours on the
// cores, scikit-learn's OpenMP at its default); OPTICS and BIRCH on one.  The two clusterings of each method must agree (adjusted Rand index
// at least 0.999 for k-means, which starts from the same rows on both
// sides, 0.9 for the others); a failed check, an anchor that cannot run or a method
// slower than its anchor exits non-zero.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"
#include "bench/Installed.h"
#include "bench/PythonAnchor.h"
#include "outside/clusterkit/KMeans.h"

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
  auto* sheet = new dslib::DataSheet(int64_t(benchrun::workMemoryMb()));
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
                                        << "\r\n規格化オプション=なし\r\ninput_qdt_file=\r\nmax_memory="
                                        << benchrun::workMemoryMb() << "\r\ninput=" << input
                                        << "\r\n";
  return path;
}

// The cluster numbers of a result sheet, one a line.
bool writeClusters(dslib::DataSheet& out, const std::string& path) {
  const auto names = out.column_names();
  int col = -1;
  for (size_t c = 0; c < names.size(); ++c)
    if (names[c] == "クラスター") col = static_cast<int>(c);
  if (col < 0) return false;
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (int64_t r = 0; r < out.row_count(); ++r) {
    int32_t v = 0;
    out.get_int_cell(static_cast<int>(r), col, &v);
    std::fprintf(f, "%d\n", v);
  }
  std::fclose(f);
  return true;
}

// scikit-learn's method (argv[3], an expression of x) fitted on the rows;
// the seconds of the fit and the adjusted Rand index of its clusters against
// ours (argv[2]) go to argv[4]; best of argv[5] fits.
const char* kSklearnScript = R"(import sys, time, numpy
from sklearn.cluster import KMeans, OPTICS, Birch
from sklearn.metrics import adjusted_rand_score
x = numpy.loadtxt(sys.argv[1], delimiter=',')
ours = numpy.loadtxt(sys.argv[2], dtype=int)
s = float('inf')
for _ in range(int(sys.argv[5])):
    t = time.perf_counter()
    labels = eval(sys.argv[3]).fit(x).labels_
    s = min(s, time.perf_counter() - t)
open(sys.argv[4], 'w').write('%r %r\n' % (s, adjusted_rand_score(ours, labels)))
)";

struct Line {
  const char *name, *library, *fn, *method, *anchor;
  std::string entries, fit;
  const Table* table;
  int anchorRuns;     // the anchor's fits (ours: kRuns)
  const char* setup;  // the threads of each side, for the line
  double seconds = 0, anchorSeconds = 0, agreement = 0;
};

constexpr int kRuns = 3;

// Runs our method and scikit-learn's on the table; false when either fails.
bool runLine(const std::string& dir, Line& l) {
  PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, l.library, l.fn);
  if (!fn) return false;
  // Best of kRuns, each on a fresh sheet of the rows (the export takes it over).
  dslib::DataSheet* out = nullptr;
  l.seconds = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    delete out;
    double taken = 0;
    out = benchrun::call(fn, dir, params(dir, l.method, l.entries, l.table->cols),
                         {reinterpret_cast<intptr_t>(sheetOf(*l.table))}, benchrun::workMemoryMb(), taken);
    if (!out || out->row_count() != l.table->rows) return std::printf("%s failed\n", l.fn), false;
    l.seconds = std::min(l.seconds, taken);
  }
  const std::string csv = dir + "/rows.csv", ours = dir + "/ours.txt", answer = dir + "/answer.txt";
  const bool written = writeClusters(*out, ours);
  delete out;
  if (!written) return std::printf("%s left no cluster column\n", l.fn), false;
  writeCsv(*l.table, csv);
  if (!pyanchor::run(dir, "cluster.py", kSklearnScript, {csv, ours, l.fit, answer, std::to_string(l.anchorRuns)})) return false;
  const auto a = pyanchor::numbers(answer);
  if (a.size() != 2) return std::printf("no answer of %s\n", l.anchor), false;
  l.anchorSeconds = a[0];
  l.agreement = a[1];
  return true;
}

}  // namespace

// With names given (BENCH line names), only those lines run.
int main(int argc, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  const std::string dir = benchrun::scratchRoot("cluster_bench");
  const Table big = makeTable(1000000, 4, 5, 2.0, 3), small = makeTable(100000, 2, 20, 0.3, 5),
              blobs = makeTable(100000, 4, 5, 2.0, 7);
  // scikit-learn's k-means starts from the rows ours starts from.
  const std::string starts = dir + "/starts.csv";
  {
    Table t{5, big.cols, {}};
    for (int r : clusterkit::kmeansStartRows(big.rows, 5, 1))
      t.x.insert(t.x.end(), big.x.begin() + static_cast<long>(r) * big.cols, big.x.begin() + static_cast<long>(r + 1) * big.cols);
    writeCsv(t, starts);
  }
  Line lines[] = {
      {"kmeans-1m", "CentroidCluster", "kmeans", "K-MEANS", "scikit-learn-KMeans",
       "クラスターの数=5\r\n繰り返し最大数=20\r\n距離計算方法=Euclid\r\n乱数の初期値=1\r\n",
       "KMeans(n_clusters=5, init=numpy.loadtxt(\"" + starts + "\", delimiter=\",\"), n_init=1, max_iter=20, tol=0, "
       "algorithm=\"lloyd\")", &big, kRuns,
       "up to 8 threads both: ours on the cores, scikit-learn's OpenMP default"},
      {"optics-100k", "DensityOrder", "optics", "OPTICS", "scikit-learn-OPTICS",
       "近傍値=0.02\r\n最小データ数=5\r\n閾値=0.02\r\n距離計算方法=Euclid\r\n",
       "OPTICS(min_samples=5, max_eps=0.02, metric=\"euclidean\", cluster_method=\"dbscan\", eps=0.02)", &small, 1,
       "one thread both; scikit-learn's fit once, it takes about a minute"},
      {"birch-100k", "CfTree", "birch", "BIRCH", "scikit-learn-Birch",
       "閾値=0.5\r\nクラスターの数=5\r\n繰り返し最大数=1\r\n距離計算方法=Euclid\r\n",
       "Birch(threshold=0.5, branching_factor=50, n_clusters=5)", &blobs, kRuns, "one thread both"},
  };
  auto chosen = [&](const Line& l) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (l.name == std::string(argv[i])) return true;
    return false;
  };
  bool ok = true;
  for (auto& l : lines) {
    if (!chosen(l)) continue;
    if (!runLine(dir, l)) return 1;
    // k-means from the same starting rows must end in the same clusters.
    const bool same = l.agreement >= (l.fn == std::string("kmeans") ? 0.999 : 0.9);
    std::printf("%s: %d rows in %.3f s; %s %.3f s; adjusted Rand index of the two clusterings %.4f%s\n", l.fn,
                l.table->rows, l.seconds, l.anchor, l.anchorSeconds, l.agreement, same ? "" : ": CHECK FAILED");
    if (l.seconds > l.anchorSeconds) std::printf("%s is behind %s\n", l.fn, l.anchor);
    ok = ok && same && l.seconds <= l.anchorSeconds;
  }
  std::filesystem::remove_all(dir);
  for (const auto& l : lines)
    if (chosen(l))
      std::printf("BENCH %s %.0f rows/s vs %s %.0f rows/s (%s; %s)\n", l.name, l.table->rows / l.seconds, l.anchor,
                  l.table->rows / l.anchorSeconds, l.setup, benchrun::workMemoryNote(benchrun::workMemoryMb()).c_str());
  return ok ? 0 : 1;
}
