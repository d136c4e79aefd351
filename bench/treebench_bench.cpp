// Growing a decision tree on 1,000,000 rows (three number columns, a text
// target of three classes), in rows per second, beside scikit-learn's
// DecisionTreeClassifier fitting the same rows with the same settings (depth
// 5 below the root, at least 50 rows a leaf, Gini impurity), in the same run.
// Both sides are timed from the columns in memory to the grown tree (ours
// also routes every training row to its node), best of three each, one
// thread both.  Both trees then score the same 200,000 held-out rows: they
// must name the same class for 99.9 % of them and their accuracies lie
// within 0.01 of each other.  Each side's peak memory (resident set) is taken over its whole
// job: ours, this process from its data in memory to the grown tree; the
// anchor's, its script from reading the rows to the scores.  A failed check,
// a failed anchor, a tree slower than the anchor or a peak above the
// anchor's exits non-zero.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/PythonAnchor.h"
#include "bench/ScratchFolder.h"
#include "outside/treebench/TreeGrow.h"

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

constexpr int kDepth = 5, kMinLeaf = 50, kRuns = 3;
// Both trees split on the same cuts up to where between two training values
// a cut falls, so nearly every held-out row gets the same class.
constexpr double kAgreement = 0.999;

// x1..x3 and the class of each row; the class follows x1 - x2 / 2 with noise.
std::vector<learnkit::RawColumn> makeColumns(int rows, std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-3, 3);
  std::vector<learnkit::RawColumn> cols(4);
  for (int c = 0; c < 3; ++c) {
    cols[c].name = "x" + std::to_string(c + 1);
    cols[c].type = 3;
    cols[c].numbers.resize(rows);
  }
  cols[3].name = "cls";
  cols[3].type = 1;
  cols[3].texts.resize(rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 3; ++c) cols[c].numbers[r] = u(gen);
    const double s = cols[0].numbers[r] - 0.5 * cols[1].numbers[r] + 0.2 * u(gen);
    cols[3].texts[r] = s < -1 ? "a" : s < 1 ? "b" : "c";
  }
  return cols;
}

// The rows as text: x1, x2, x3 and the class as 0, 1, 2.
void writeCsv(const std::vector<learnkit::RawColumn>& cols, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (size_t r = 0; r < cols[3].texts.size(); ++r)
    std::fprintf(f, "%.17g,%.17g,%.17g,%d\n", cols[0].numbers[r], cols[1].numbers[r], cols[2].numbers[r],
                 cols[3].texts[r][0] - 'a');
  std::fclose(f);
}

// The class each row's leaf (its majority) names, as 0, 1, 2 ('a', 'b',
// 'c'; -1 for none), and in `accuracy` the share of rows it names rightly.
std::vector<int> predictions(const treebench::Tree& tree, const std::vector<learnkit::RawColumn>& cols,
                             double& accuracy) {
  size_t right = 0, rows = cols[3].texts.size();
  std::vector<int> out(rows, -1);
  for (size_t r = 0; r < rows; ++r) {
    int at = 0;
    while (!tree.nodes[at].children.empty()) {
      int next = -1;
      for (int ci : tree.nodes[at].children) {
        const treebench::Node& n = tree.nodes[ci];
        const double v = cols[n.column[1] - '1'].numbers[r];
        if (n.test == treebench::Node::Test::AtMost ? v <= n.cut : v > n.cut) next = ci;
      }
      if (next < 0) break;
      at = next;
    }
    const int k = tree.nodes[at].majority();
    if (k >= 0) out[r] = tree.target.classes[k][0] - 'a';
    right += k >= 0 && tree.target.classes[k] == cols[3].texts[r];
  }
  accuracy = static_cast<double>(right) / static_cast<double>(rows);
  return out;
}

// The peak resident set of this process so far, in MB.
double peakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

const char* kSklearnScript = R"(import sys, time, numpy, resource
from sklearn.tree import DecisionTreeClassifier
train = numpy.loadtxt(sys.argv[1], delimiter=',')
test = numpy.loadtxt(sys.argv[2], delimiter=',')
s = float('inf')
for _ in range(int(sys.argv[6])):
    t = time.perf_counter()
    model = DecisionTreeClassifier(criterion='gini', max_depth=int(sys.argv[4]), min_samples_leaf=int(sys.argv[5]),
                                   random_state=1).fit(train[:, :3], train[:, 3].astype(int))
    s = min(s, time.perf_counter() - t)
predicted = model.predict(test[:, :3])
accuracy = (predicted == test[:, 3].astype(int)).mean()
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
open(sys.argv[3], 'w').write('%r %r %d %r\n' % (s, accuracy, model.tree_.node_count, peak))
numpy.savetxt(sys.argv[7], predicted, fmt='%d')
)";

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000, heldOut = rows / 5;
  std::mt19937 gen(42);
  const auto cols = makeColumns(rows, gen);
  const auto test = makeColumns(heldOut, gen);

  treebench::GrowSpec spec{"cls", {"x1", "x2", "x3"}, kDepth, kMinLeaf};
  treebench::Tree tree;
  double growSeconds = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    treebench::Routing routing;
    tree = treebench::Tree{};
    const auto t = Clock::now();
    const std::string why = treebench::growTree(cols, spec, tree, routing);
    growSeconds = std::min(growSeconds, since(t));
    if (!why.empty()) {
      std::printf("the tree could not be grown: %s\n", why.c_str());
      return 1;
    }
  }
  const double ourPeak = peakMB();
  double ours = 0;
  const std::vector<int> ourClasses = predictions(tree, test, ours);

  const std::string dir = (std::filesystem::temp_directory_path() / ("treebench_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  writeCsv(cols, dir + "/train.csv");
  writeCsv(test, dir + "/test.csv");
  const bool ran = pyanchor::run(dir, "tree.py", kSklearnScript,
                                 {dir + "/train.csv", dir + "/test.csv", dir + "/tree.out", std::to_string(kDepth),
                                  std::to_string(kMinLeaf), std::to_string(kRuns), dir + "/classes.out"});
  const auto answer = pyanchor::numbers(dir + "/tree.out");
  const auto theirClasses = pyanchor::numbers(dir + "/classes.out");
  size_t sameClass = 0;
  for (size_t r = 0; r < ourClasses.size() && r < theirClasses.size(); ++r) sameClass += ourClasses[r] == theirClasses[r];
  const double agree = theirClasses.size() == ourClasses.size() && !ourClasses.empty()
                           ? static_cast<double>(sameClass) / static_cast<double>(ourClasses.size())
                           : 0.0;
  std::filesystem::remove_all(dir);
  if (!ran || answer.size() != 4) return std::printf("no answer from scikit-learn\n"), 1;
  const double fitSeconds = answer[0], theirs = answer[1], theirPeak = answer[3];
  const bool same = std::fabs(ours - theirs) <= 0.01 && agree >= kAgreement;
  const bool lighter = ourPeak <= theirPeak;
  std::printf("treebench: %d rows, %zu nodes, %.3f s, peak %.0f MB, held-out accuracy %.4f\n", rows,
              tree.nodes.size(), growSeconds, ourPeak, ours);
  std::printf("scikit-learn DecisionTreeClassifier: %d rows, %.0f nodes, %.3f s, peak %.0f MB, held-out accuracy "
              "%.4f%s\n",
              rows, answer[2], fitSeconds, theirPeak, theirs, same ? "" : ": CHECK FAILED");
  std::printf("the two trees name the same class for %.4f of the held-out rows (at least %.3f)\n", agree, kAgreement);
  std::printf("BENCH treebench-grow %.0f rows/s, peak %.0f MB vs scikit-learn-DecisionTree %.0f rows/s, peak %.0f MB%s\n",
              rows / growSeconds, ourPeak, rows / fitSeconds, theirPeak,
              lighter ? "" : ": PEAK ABOVE THE ANCHOR'S");
  if (growSeconds > fitSeconds) std::printf("behind: the tree grows slower than scikit-learn's\n");
  return same && lighter && growSeconds <= fitSeconds ? 0 : 1;
}
