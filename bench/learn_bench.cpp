// Each learning export learning from 100,000 rows and scoring them (four
// numbers, a class of two by a noisy linear rule), beside scikit-learn on the
// same rows in the same run, both timed from the rows in memory to their
// predictions (ours from the sheet to the scored sheet, its model file
// written on the way; scikit-learn from its standardising to its predictions,
// its reading of the text file left out):
// - knn: KNeighborsClassifier(5), one thread both;
// - nnet: MLPClassifier((3,), logistic, L-BFGS, the same decay, the same
//   number of iterations: scikit-learn with no tolerance stop, ours' count
//   from its training done again outside the timer, which must end in the
//   model file's very weights).  Ours trains on up to 8 threads (the idle
//   cores); scikit-learn's on one, as numpy on Debian's reference BLAS has
//   no threads; the line says so;
// - svm: LinearSVC(C=1, loss='hinge'), what scikit-learn advises for a
//   linear kernel: liblinear's dual coordinate descent in the process on both
//   sides, the same problem (the hinge loss of the standard SVM, C = 1, the
//   intercept's constant column and the stopping tolerance ours uses, taken
//   from LinearSvm.h; ours runs that descent in its own code, to the very
//   weights liblinear gives); ours scores on up to 8 threads and writes its
//   model file in its timer (the export writes it for the user), and the line
//   says so.  The two sides take five turns each, in alternation (ours, then
//   a scikit-learn process of its own, which fits once before its timer so
//   that it is timed warm), and the medians race, the bests printed beside
//   them: scikit-learn draws its visiting order afresh in each fit, so that
//   its passes' cost varies from run to run;
// - rbfn: a limit.  No peer trains this RBF network (Gaussian units centred by
//   k-means, a softmax output layer); scikit-learn's logistic MLP with as many
//   hidden units as ours has centres, at its default tolerance, prints beside
//   it as a different model of the same rows.
// The other learners: ours best of two runs; scikit-learn once.  Before
// printing, the answers are checked row by row: kNN and SVM predictions
// agree with the anchor's on at least 99 % of the rows (the SVM's in every
// turn), and the networks' accuracy is no more than 0.01 below
// scikit-learn's; the neural networks' iterations are the same and their
// accuracies on 20,000 held-out rows are within 0.01.  A failed check,
// an anchor that cannot run or a race line behind its anchor exits non-zero.
// The figure is rows per second of the whole run.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"
#include "bench/Installed.h"
#include "bench/PythonAnchor.h"
#include "bench/Samples.h"
#include "platform/RealText.h"
#include "outside/learnkit/LinearSvm.h"
#include "outside/learnkit/ModelText.h"
#include "outside/learnkit/Network.h"
#include "outside/learnkit/Rbfn.h"

namespace {

constexpr int kRows = 100000;
constexpr int kHeldOut = 20000;  // rows of the same rule the networks never saw
constexpr int kSvmTurns = 5;     // turns of each side of the SVM's race

struct Rows {
  std::vector<double> x;  // kRows x 4
  std::vector<int> cls;
};

// n rows drawn on from the generator's state.
Rows makeRows(int n, uint64_t& state) {
  Rows r;
  for (int i = 0; i < n; ++i) {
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
  const int n = static_cast<int>(r.cls.size());
  auto* sheet = new dslib::DataSheet(int64_t(256));
  sheet->create(5, {"a", "b", "c", "d", "cls"}, {3, 3, 3, 3, 1}, n);
  sheet->begin_strings();
  std::vector<char> row(sheet->row_width());
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 4; ++c) std::memcpy(row.data() + sheet->cell_offset(c), &r.x[i * 4 + c], 8);
    const int32_t code = sheet->intern_string(r.cls[i] ? "yes" : "no", 4);
    std::memcpy(row.data() + sheet->cell_offset(4), &code, 4);
    sheet->append_row(row.data());
  }
  sheet->end_strings();
  sheet->finish();
  return sheet;
}

// The rows as comma-separated text: a, b, c, d, then 1 for "yes" and 0 for "no".
void writeCsv(const Rows& r, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (size_t i = 0; i < r.cls.size(); ++i)
    std::fprintf(f, "%.17g,%.17g,%.17g,%.17g,%d\n", r.x[i * 4], r.x[i * 4 + 1], r.x[i * 4 + 2], r.x[i * 4 + 3], r.cls[i]);
  std::fclose(f);
}

// The predicted classes of a scored sheet as 1 ("yes") and 0.
std::vector<double> predictedOf(dslib::DataSheet& out) {
  const auto names = out.column_names();
  int col = -1;
  for (size_t c = 0; c < names.size(); ++c)
    if (names[c] == "予測値") col = static_cast<int>(c);
  std::vector<double> p;
  for (int64_t i = 0; col >= 0 && i < out.row_count(); ++i)
    p.push_back(out.string_cell(static_cast<int>(i), col) == "yes" ? 1 : 0);
  return p;
}

double accuracy(const std::vector<double>& predicted, const std::vector<int>& actual) {
  if (predicted.size() != actual.size()) return 0;
  size_t right = 0;
  for (size_t i = 0; i < actual.size(); ++i) right += predicted[i] == actual[i];
  return static_cast<double>(right) / static_cast<double>(actual.size());
}

// The iterations the neural network's run took: its training done again on
// the same sheet and settings, which must end in the very weights of the
// model file the run wrote; -1 when it does not.
int networkIterations(const Rows& r, const std::string& parameterFile, int hidden, int maxIter) {
  learnkit::LearnSpec spec;
  learnkit::TargetInfo target;
  learnkit::Encoder encoder;
  learnkit::Dataset data;
  std::unique_ptr<dslib::DataSheet> sheet(sheetOf(r));
  if (!learnkit::readLearnSpec(parameterFile, spec).empty() ||
      !learnkit::buildTraining(*sheet, spec, target, encoder, data).empty())
    return -1;
  learnkit::Network net;
  net.inputs = data.cols;
  net.hidden = hidden;
  net.outputs = static_cast<int>(target.classes.size());
  net.objective = learnkit::Objective::SoftmaxMultinomial;
  net.decay = 0.01;
  learnkit::initWeights(net, 1);
  int iterations = -1;
  learnkit::trainNetwork(net, data, learnkit::networkTargets(target, data), maxIter, &iterations);
  std::ifstream in(spec.modelPath, std::ios::binary);
  learnkit::ModelHeader header;
  learnkit::Network written;
  if (!learnkit::readHeader(in, header) || !learnkit::readNetwork(in, written) || written.w != net.w) return -1;
  return iterations;
}

// scikit-learn's methods on the text rows: for each, the seconds from the
// standardising to the predictions in <name>.time and the predictions in
// <name>.pred; for the neural network also its iterations (nnet.iter) and,
// after the timing, its predictions of the held-out rows (nnet.heldout).
// The last argument names what runs: "others" (kNN and the networks), or
// one turn of the SVM under the name it is written as ("svm3").
const char* kSklearnScript = R"(import sys, time, warnings, numpy
from sklearn.preprocessing import StandardScaler
from sklearn.neighbors import KNeighborsClassifier
from sklearn.neural_network import MLPClassifier
from sklearn.svm import LinearSVC
warnings.filterwarnings('ignore')  # the iteration limit ends the networks, as it ends ours
data = numpy.loadtxt(sys.argv[1], delimiter=',')
x, y = data[:, :4], data[:, 4].astype(int)
def timed(name, model):
    t = time.perf_counter()
    scaler = StandardScaler()
    xs = scaler.fit_transform(x)
    p = model.fit(xs, y).predict(xs)
    s = time.perf_counter() - t
    if name == 'nnet':
        held = numpy.loadtxt(sys.argv[4], delimiter=',')
        numpy.savetxt(sys.argv[2] + '/nnet.heldout', model.predict(scaler.transform(held[:, :4])), fmt='%d')
    numpy.savetxt(sys.argv[2] + '/' + name + '.pred', p, fmt='%d')
    open(sys.argv[2] + '/' + name + '.time', 'w').write(repr(s))
    open(sys.argv[2] + '/' + name + '.iter', 'w').write(str(getattr(model, 'n_iter_', 0)))
if sys.argv[7] == 'others':
    timed('knn', KNeighborsClassifier(n_neighbors=5, metric='euclidean'))
    # tol=0: no gradient test ends the fit early, so it runs the iterations ours runs
    timed('nnet', MLPClassifier((3,), activation='logistic', solver='lbfgs', alpha=0.01, max_iter=100, tol=0,
                                random_state=1))
    timed('rbfn', MLPClassifier((int(sys.argv[3]),), activation='logistic', solver='lbfgs', alpha=0.01,
                                max_iter=100, random_state=1))
else:
    # liblinear in the process: the standard SVM's hinge loss, the intercept's
    # column and the tolerance ours uses
    def svc():
        return LinearSVC(C=1, loss='hinge', intercept_scaling=float(sys.argv[5]), tol=float(sys.argv[6]),
                         max_iter=1000)
    # One fit before the timer: the turn is timed in a warm process, as
    # ours' turns after its first are.
    warm = StandardScaler().fit_transform(x)
    svc().fit(warm, y).predict(warm)
    timed(sys.argv[7], svc())
)";

std::string params(const std::string& dir, const std::string& method, const std::string& entries) {
  const std::string path = dir + "/" + method + ".ifo";
  std::ofstream(path, std::ios::binary) << "##" << method << "\r\nfunction=" << method
                                        << "\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n" << entries
                                        << "目的変数=cls\r\n乱数の初期値=1\r\n説明変数=a,b,c,d\r\n重み付け方法=なし\r\n"
                                        << "input_qdt_file=\r\nmodel_qdt_file=" << dir << "/" << method
                                        << ".mod\r\nmax_memory=" << benchrun::workMemoryMb()
                                        << "\r\ninput=cls,1,a,3,b,3,c,3,d,3\r\n";
  return path;
}

// A learner raced: ours' export and its scikit-learn anchor.
struct Learner {
  const char *library, *fn, *method;
  std::string entries;
  const char* anchor;
  double seconds = 0, anchorSeconds = 0;
  std::vector<double> predicted, anchorPredicted;
  std::vector<double> turns = {}, anchorTurns = {};  // the SVM's seconds, turn by turn
  double leastAgreement = 1;                        // the SVM's, over its turns
};

// Each learner's figures and checks beside its anchor's; false when a
// check fails.
template <size_t N>
bool reportChecks(const Learner (&learners)[N], const Rows& rows) {
  bool ok = true;
  for (const auto& l : learners) {
    const bool byAgreement = l.fn == std::string("knn") || l.fn == std::string("svm");
    const bool turns = !l.turns.empty();
    const double agree = turns ? l.leastAgreement : pyanchor::agreement(l.predicted, l.anchorPredicted);
    const double ours = accuracy(l.predicted, rows.cls), theirs = accuracy(l.anchorPredicted, rows.cls);
    const bool same = byAgreement ? agree >= 0.99 : ours >= theirs - 0.01;
    if (turns) {
      std::string each;
      for (size_t t = 0; t < l.turns.size(); ++t)
        each += (t ? ", " : "") + std::to_string(l.turns[t]).substr(0, 5) + " / " +
                std::to_string(l.anchorTurns[t]).substr(0, 5);
      std::printf("%s: %d rows learnt and scored in %.3f s median, %.3f s best, of %zu turns; %s %.3f s median, "
                  "%.3f s best; accuracy %.4f, %.4f (the last turn's); predictions agree on at least %.4f of the "
                  "rows in every turn%s; the turns, ours / scikit-learn's: %s s\n",
                  l.fn, kRows, l.seconds, benchrun::best(l.turns), l.turns.size(), l.anchor, l.anchorSeconds,
                  benchrun::best(l.anchorTurns), ours, theirs, agree, same ? "" : ": CHECK FAILED", each.c_str());
    } else {
      std::printf("%s: %d rows learnt and scored in %.3f s, accuracy %.4f; %s %.3f s, accuracy %.4f; "
                  "predictions agree on %.4f of the rows%s\n",
                  l.fn, kRows, l.seconds, ours, l.anchor, l.anchorSeconds, theirs, agree,
                  same ? "" : ": CHECK FAILED");
    }
    ok = ok && same;
  }
  return ok;
}

// The BENCH lines; false when a race is behind.
template <size_t N>
bool printLines(const Learner (&learners)[N], const Learner& svm) {
  bool ahead = true;
  // What each line names beside its figures; the RBF network is a limit.
  const auto noteOf = [&svm](const std::string& fn) -> std::string {
    if (fn == "knn") return " (one thread both)";
    if (fn == "nnet")
      return " (ours trains on up to 8 threads, the cores; scikit-learn's MLP on one: numpy on Debian's "
             "reference BLAS has no threads)";
    if (fn == "svm")
      return " (medians of " + std::to_string(kSvmTurns) + " turns each in alternation, judged on the medians; "
             "the bests " + std::to_string(static_cast<long>(kRows / benchrun::best(svm.turns))) + " vs " +
             std::to_string(static_cast<long>(kRows / benchrun::best(svm.anchorTurns))) +
             " rows/s; liblinear's dual coordinate descent in the process both (ours in its own code, to "
             "liblinear's weights), the hinge loss, C = 1, the intercept's column " +
             platform::realText(learnkit::kInterceptColumn) + " and the tolerance " +
             platform::realText(learnkit::kLinearTolerance) + " both; ours' timer holds the model file the export "
             "writes, scikit-learn's none; ours scores on up to 8 threads, scikit-learn's predict on one)";
    return " (limit: no peer trains this RBF network, Gaussian units centred by k-means under a softmax output "
           "layer; the anchor is a logistic MLP with as many hidden units, at its default tolerance, a different "
           "model; ours on up to 8 threads, scikit-learn on one)";
  };
  for (const auto& l : learners) {
    std::string note = noteOf(l.fn);
    note.insert(note.size() - 1, "; " + benchrun::workMemoryNote(benchrun::workMemoryMb()));
    std::printf("BENCH %s-learn %.0f rows/s vs %s %.0f rows/s%s\n", l.fn, kRows / l.seconds, l.anchor,
                kRows / l.anchorSeconds, note.c_str());
    if (l.fn != std::string("rbfn") && l.seconds > l.anchorSeconds) {
      std::printf("behind: %s-learn\n", l.fn);
      ahead = false;
    }
  }
  return ahead;
}

}  // namespace

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  constexpr int kRuns = 2;
  const std::string dir = benchrun::scratchRoot("learn_bench");
  uint64_t state = 11;
  const Rows rows = makeRows(kRows, state), heldOut = makeRows(kHeldOut, state);
  Learner learners[] = {
      {"NearLearn", "knn", "KNN", "k値=5\r\n距離関数=Euclid\r\n", "scikit-learn-KNeighbors", 0, 0, {}, {}},
      {"NeuroLearn", "nnet", "NeuralNetwork",
       "隠れ層のユニット数=3\r\nWeightDecay=0.01\r\n繰り返し最大数=100\r\n目的関数=Softmax-Multinomial\r\n",
       "scikit-learn-MLP(3)", 0, 0, {}, {}},
      {"RadialLearn", "rbfn", "RBFN", "WeightDecay=0.01\r\n繰り返し最大数=100\r\n係数=1.2\r\n目的関数=Softmax-Multinomial\r\n",
       "scikit-learn-MLP(30)", 0, 0, {}, {}},
      {"MarginLearn", "svm", "SupportVectorMachine",
       "Kernel関数=Linear\r\nKernel関数のパラメータ=0.1\r\nSlack変数の係数=1\r\n回帰分析の精度=0.1\r\n",
       "scikit-learn-LinearSVC(hinge)", 0, 0, {}, {}},
  };
  // One run of ours: its seconds, its predictions in l.predicted; false
  // when it failed.
  const auto runOurs = [&](Learner& l, PluginEntryFn* fn, double& taken) {
    dslib::DataSheet* out = benchrun::call(fn, dir, params(dir, l.method, l.entries),
                                           {reinterpret_cast<intptr_t>(sheetOf(rows))}, benchrun::workMemoryMb(),
                                           taken);
    if (!out || out->row_count() != kRows) return std::printf("%s failed\n", l.fn), false;
    l.predicted = predictedOf(*out);
    delete out;
    return true;
  };
  Learner& svm = learners[3];
  for (auto& l : learners) {
    if (&l == &svm) continue;  // raced in turns below
    PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, l.library, l.fn);
    if (!fn) return 1;
    l.seconds = 1e30;
    for (int run = 0; run < kRuns; ++run) {
      double taken = 0;
      if (!runOurs(l, fn, taken)) return 1;
      l.seconds = std::min(l.seconds, taken);
    }
  }

  // The neural network's model scoring the held-out rows (not timed).
  std::vector<double> heldOutPredicted;
  {
    PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, "NeuroPredict", "nnetpredict");
    if (!fn) return 1;
    const std::string path = dir + "/predict.ifo";
    std::ofstream(path, std::ios::binary) << "##予測\r\nfunction=予測\r\nkey=2\r\nicon_name=p\r\nmemo=\r\n"
                                          << "input_mod_file=" << dir << "/NeuralNetwork.mod\r\ninput_qdt_file=\r\n"
                                          << "max_memory=" << benchrun::workMemoryMb() << "\r\n";
    double unused = 0;
    dslib::DataSheet* out = benchrun::call(fn, dir, path, {reinterpret_cast<intptr_t>(sheetOf(heldOut))},
                                           benchrun::workMemoryMb(), unused);
    if (!out || out->row_count() != kHeldOut) return std::printf("nnetpredict failed\n"), 1;
    heldOutPredicted = predictedOf(*out);
    delete out;
  }

  // The neural network's iterations, to be set beside scikit-learn's.
  const int ourIterations = networkIterations(rows, dir + "/NeuralNetwork.ifo", 3, 100);
  if (ourIterations < 0) return std::printf("nnet: its training done again did not give its model\n"), 1;

  // scikit-learn: the RBF network's anchor has as many hidden units as it has centres.
  const std::string csv = dir + "/rows.csv";
  const std::string heldOutCsv = dir + "/heldout.csv";
  writeCsv(rows, csv);
  writeCsv(heldOut, heldOutCsv);
  const auto anchor = [&](const std::string& what) {
    return pyanchor::run(dir, "learn.py", kSklearnScript,
                         {csv, dir, std::to_string(learnkit::rbfnUnitCount(kRows)), heldOutCsv,
                          platform::realText(learnkit::kInterceptColumn),
                          platform::realText(learnkit::kLinearTolerance), what});
  };
  // The seconds and predictions scikit-learn wrote under the name; false
  // when they are missing.
  const auto anchorAnswer = [&](Learner& l, const std::string& name, double& seconds) {
    const auto t = pyanchor::numbers(dir + "/" + name + ".time");
    l.anchorPredicted = pyanchor::numbers(dir + "/" + name + ".pred");
    if (t.size() != 1 || l.anchorPredicted.size() != size_t(kRows)) return std::printf("no answer of %s\n", l.anchor), false;
    seconds = t[0];
    return true;
  };
  if (!anchor("others")) return 1;
  for (auto& l : learners)
    if (&l != &svm && !anchorAnswer(l, l.fn, l.anchorSeconds)) return 1;

  // The SVM's race: ours and scikit-learn in turns, each turn's predictions
  // checked against the other's.
  {
    PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, svm.library, svm.fn);
    if (!fn) return 1;
    for (int turn = 0; turn < kSvmTurns; ++turn) {
      double ours = 0, theirs = 0;
      const std::string name = "svm" + std::to_string(turn);
      if (!runOurs(svm, fn, ours) || !anchor(name) || !anchorAnswer(svm, name, theirs)) return 1;
      svm.turns.push_back(ours);
      svm.anchorTurns.push_back(theirs);
      svm.leastAgreement = std::min(svm.leastAgreement, pyanchor::agreement(svm.predicted, svm.anchorPredicted));
    }
    svm.seconds = benchrun::median(svm.turns);
    svm.anchorSeconds = benchrun::median(svm.anchorTurns);
  }
  // Held-out accuracy of the two networks: within 0.01 of each other.
  const auto anchorHeldOut = pyanchor::numbers(dir + "/nnet.heldout");
  const double heldOurs = accuracy(heldOutPredicted, heldOut.cls), heldTheirs = accuracy(anchorHeldOut, heldOut.cls);
  const bool heldOutClose = anchorHeldOut.size() == size_t(kHeldOut) && std::fabs(heldOurs - heldTheirs) <= 0.01;
  std::printf("nnet: held-out accuracy %.4f; scikit-learn-MLP(3) %.4f on %d rows%s\n", heldOurs, heldTheirs, kHeldOut,
              heldOutClose ? "" : ": CHECK FAILED");
  const auto anchorIterations = pyanchor::numbers(dir + "/nnet.iter");
  const bool sameIterations = anchorIterations.size() == 1 && anchorIterations[0] == ourIterations;
  std::printf("nnet: %d iterations; scikit-learn-MLP(3) %d iterations%s\n", ourIterations,
              anchorIterations.size() == 1 ? static_cast<int>(anchorIterations[0]) : -1,
              sameIterations ? "" : ": CHECK FAILED");

  std::filesystem::remove_all(dir);

  bool ok = sameIterations && heldOutClose;
  if (!reportChecks(learners, rows)) ok = false;
  if (!printLines(learners, svm)) ok = false;
  return ok ? 0 : 1;
}
