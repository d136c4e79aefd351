#include "outside/learnkit/Svm.h"
#include "outside/learnkit/LinearSvm.h"
#include "outside/learnkit/NetworkLoss.h"
#include "outside/learnkit/OwnSymbols.h"
#include "platform/FailureFrames.h"
#include "platform/ParallelLoop.h"
#include "platform/ScopeGuard.h"
#include "outside/learnkit/RunSteps.h"

#include <dlfcn.h>
#include <libsvm/svm.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace learnkit {

namespace {

// libsvm's printing: nothing is printed; the solver prints now and then
// while it trains, which is where a stop request can be seen.
void quiet(const char*) { runStep(10); }

// libsvm opened with its own symbols first (OwnSymbols.h).
struct LibSvm {
  decltype(&::svm_train) train = nullptr;
  decltype(&::svm_check_parameter) checkParameter = nullptr;
  decltype(&::svm_save_model) saveModel = nullptr;
  decltype(&::svm_load_model) loadModel = nullptr;
  decltype(&::svm_free_and_destroy_model) freeModel = nullptr;
  decltype(&::svm_predict_values) predictValues = nullptr;
  decltype(&::svm_get_nr_class) nrClass = nullptr;
  decltype(&::svm_get_labels) labels = nullptr;
  decltype(&::svm_set_print_string_function) setPrint = nullptr;
  bool ok = false;

  static const LibSvm& get() {
    static const LibSvm lib = [] {
      LibSvm l;
      void* h = openOwnSymbols({"libsvm.so.3", "libsvm.so"});
      if (!h) return l;
      bindSymbol(h, l.train, "svm_train");
      bindSymbol(h, l.checkParameter, "svm_check_parameter");
      bindSymbol(h, l.saveModel, "svm_save_model");
      bindSymbol(h, l.loadModel, "svm_load_model");
      bindSymbol(h, l.freeModel, "svm_free_and_destroy_model");
      bindSymbol(h, l.predictValues, "svm_predict_values");
      bindSymbol(h, l.nrClass, "svm_get_nr_class");
      bindSymbol(h, l.labels, "svm_get_labels");
      bindSymbol(h, l.setPrint, "svm_set_print_string_function");
      l.ok = l.train && l.checkParameter && l.saveModel && l.loadModel && l.freeModel && l.predictValues &&
             l.nrClass && l.labels && l.setPrint;
      return l;
    }();
    return lib;
  }
};

// A new empty temporary file for libsvm's own reader and writer (its
// caller removes it afterwards); empty when none could be made.
std::string newTempFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/learnkit-svm-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return "";
  ::close(fd);
  return path;
}

void removeTempFile(const std::string& path) {
  if (!path.empty()) std::remove(path.c_str());
}

// Rows as libsvm nodes (indices from 1, zeros left out, -1 ending each row).
struct Nodes {
  std::vector<svm_node> all;
  std::vector<size_t> start;
  Nodes() = default;
  explicit Nodes(const Dataset& d) {
    for (int r = 0; r < d.rows; ++r) {
      start.push_back(all.size());
      for (int c = 0; c < d.cols; ++c) {
        const double v = d.at(r, c);
        if (v != 0) all.push_back({c + 1, v});
      }
      all.push_back({-1, 0});
    }
  }
  svm_node* row(int r) { return &all[start[r]]; }
};

svm_parameter parameters(SvmKind kind, const SvmSettings& s) {
  svm_parameter p{};
  p.svm_type = kind == SvmKind::Regression ? EPSILON_SVR : C_SVC;
  p.degree = 3;
  p.gamma = s.kernelParameter;
  p.coef0 = 0;
  if (s.kernel == "Gaussian") {
    p.kernel_type = RBF;
  } else if (s.kernel == "Polynomial") {
    p.kernel_type = POLY;
    p.coef0 = 1;
  } else if (s.kernel == "Sigmoid") {
    p.kernel_type = SIGMOID;
  } else {
    p.kernel_type = LINEAR;
  }
  p.cache_size = s.cacheMB;
  p.eps = 1e-3;
  p.C = s.slack;
  p.p = s.precision;
  p.shrinking = 1;
  p.probability = 0;
  return p;
}

struct LoadedModel {
  svm_model* m = nullptr;
  ~LoadedModel() {
    if (m) LibSvm::get().freeModel(&m);
  }
};

// With a linear kernel and one decision function (two classes, or a
// regression) the support vectors fold into one weight per column, so that
// a row's decision value is one dot product rather than one per support
// vector; it differs from libsvm's own sum in the last digits only.
struct LinearDecision {
  std::vector<double> w;
  double rho = 0;
  bool ok = false;
  LinearDecision(const svm_model* m, int cols) {
    if (m->param.kernel_type != LINEAR || m->nr_class != 2 || !m->sv_coef || !m->rho) return;
    w.assign(cols, 0.0);
    for (int i = 0; i < m->l; ++i)
      for (const svm_node* p = m->SV[i]; p->index != -1; ++p) {
        if (p->index < 1 || p->index > cols) return;
        w[p->index - 1] += m->sv_coef[0][i] * p->value;
      }
    rho = m->rho[0];
    ok = true;
  }
  double operator()(const Dataset& d, int r) const {
    double sum = 0;
    for (int c = 0; c < d.cols; ++c) sum += w[c] * d.at(r, c);
    return sum - rho;
  }
};

// A whole number token.
bool wholeToken(const std::string& t, long& n) {
  char* end = nullptr;
  n = std::strtol(t.c_str(), &end, 10);
  return !t.empty() && *end == 0;
}

bool numberToken(const std::string& t) {
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return !t.empty() && *end == 0;
}

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// Whether libsvm's model text has the layout the kit writes, checked before
// libsvm's own reader sees it: that reader trusts its input (a missing field
// of a support vector line is read through a null pointer, a class count
// sizes its arrays unchecked).  The kind line, at most `classes` classes, the
// counts of every list, one line per support vector with a coefficient per
// other class and index:value pairs; no NUL byte anywhere.
bool libsvmTextSound(const std::string& text, SvmKind kind, size_t classes) {
  if (text.find('\0') != std::string::npos) return false;
  std::istringstream in(text);
  std::string line;
  long nrClass = -1, totalSv = -1;
  bool sv = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto t = tokens(line);
    if (t.empty()) return false;
    const std::string& key = t[0];
    if (key == "SV" && t.size() == 1) {
      sv = true;
      break;
    }
    if (key == "svm_type") {
      if (t.size() != 2 || t[1] != (kind == SvmKind::Regression ? "epsilon_svr" : "c_svc")) return false;
    } else if (key == "kernel_type") {
      if (t.size() != 2 || (t[1] != "linear" && t[1] != "polynomial" && t[1] != "rbf" && t[1] != "sigmoid"))
        return false;
    } else if (key == "degree" || key == "gamma" || key == "coef0") {
      if (t.size() != 2 || !numberToken(t[1])) return false;
    } else if (key == "nr_class") {
      const long most = kind == SvmKind::Regression ? 2 : static_cast<long>(classes);
      if (t.size() != 2 || !wholeToken(t[1], nrClass) || nrClass < 1 || nrClass > most) return false;
    } else if (key == "total_sv") {
      if (t.size() != 2 || !wholeToken(t[1], totalSv) || totalSv < 0) return false;
    } else if (key == "rho" || key == "label" || key == "nr_sv" || key == "probA" || key == "probB") {
      if (nrClass < 1) return false;
      const size_t want = key == "label" || key == "nr_sv" ? static_cast<size_t>(nrClass)
                                                           : static_cast<size_t>(nrClass * (nrClass - 1) / 2);
      if (t.size() != want + 1) return false;
      for (size_t i = 1; i < t.size(); ++i)
        if (!numberToken(t[i])) return false;
    } else {
      return false;
    }
  }
  if (!sv || nrClass < 1 || totalSv < 0) return false;
  const size_t coefficients = static_cast<size_t>(nrClass - 1);
  long lines = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto t = tokens(line);
    if (t.empty() && lines == totalSv) continue;
    if (t.size() < coefficients || coefficients == 0 || ++lines > totalSv) return false;
    for (size_t i = 0; i < t.size(); ++i) {
      const size_t colon = t[i].find(':');
      if (i < coefficients ? colon != std::string::npos || !numberToken(t[i]) : colon == std::string::npos)
        return false;
      long index = 0;
      if (i >= coefficients && (!wholeToken(t[i].substr(0, colon), index) || index < 1 ||
                                !numberToken(t[i].substr(colon + 1))))
        return false;
    }
  }
  return lines == totalSv;
}

}  // namespace

std::string svmKindLine(SvmKind kind) {
  switch (kind) {
    case SvmKind::Binary: return "SVM";
    case SvmKind::Dag: return "DAG-SVM";
    case SvmKind::Regression: return "SVR";
  }
  return "";
}

std::string svmTrain(const Dataset& data, SvmKind kind, const SvmSettings& settings,
                     const std::vector<double>& classWeights, SvmModel& model) {
  model.kind = kind;
  model.header.kind = svmKindLine(kind);
  // Classes by a linear kernel are trained by the linear solver, in the
  // same model form.
  if (settings.kernel == "Linear" && kind != SvmKind::Regression)
    return linearSvmTrain(data, settings, classWeights, model.libsvmText);
  const LibSvm& lib = LibSvm::get();
  if (!lib.ok) return "libsvmを読み込めません。";
  lib.setPrint(quiet);
  Nodes nodes(data);
  std::vector<svm_node*> rows;
  std::vector<double> labels;
  for (int r = 0; r < data.rows; ++r) {
    if (data.w[r] <= 0) continue;  // a class weighted 0 is left out
    rows.push_back(nodes.row(r));
    labels.push_back(data.y[r]);
  }
  svm_problem prob{static_cast<int>(rows.size()), labels.data(), rows.data()};
  svm_parameter param = parameters(kind, settings);
  std::vector<int> weightLabel;
  std::vector<double> weight;
  for (size_t k = 0; k < classWeights.size(); ++k) {
    weightLabel.push_back(static_cast<int>(k));
    weight.push_back(classWeights[k]);
  }
  param.nr_weight = static_cast<int>(weight.size());
  param.weight_label = weightLabel.data();
  param.weight = weight.data();
  if (const char* why = lib.checkParameter(&prob, &param)) return why;
  runStep(5);
  svm_model* trained = lib.train(&prob, &param);
  const std::string file = newTempFile();
  const auto removeFile = platform::onScopeExit([&] { removeTempFile(file); });
  const bool saved = !file.empty() && lib.saveModel(file.c_str(), trained) == 0;
  lib.freeModel(&trained);
  if (!saved) return "モデルを書き込めません。";
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  model.libsvmText = text.str();
  return "";
}

std::string svmScore(const SvmModel& model, const Dataset& data, Scores& s) {
  const LibSvm& lib = LibSvm::get();
  if (!lib.ok) return "libsvmを読み込めません。";
  const std::string file = newTempFile();
  const auto removeFile = platform::onScopeExit([&] { removeTempFile(file); });
  {
    std::ofstream out(file, std::ios::binary);
    out << model.libsvmText;
  }
  LoadedModel lm;
  lm.m = lib.loadModel(file.c_str());
  if (!lm.m) return platform::frameText<platform::Frame::ModelNotRead>();
  // libsvm's own model must be of the kind the header names: a regression
  // gives one decision value, a classification one per pair of classes.
  if (lm.m->param.svm_type != (model.kind == SvmKind::Regression ? EPSILON_SVR : C_SVC))
    return platform::frameText<platform::Frame::ModelNotRead>();
  const LinearDecision linear(lm.m, data.cols);
  // libsvm's rows only where libsvm scores them: the folded weights need none.
  Nodes nodes = linear.ok ? Nodes() : Nodes(data);
  s = Scores{};
  // The rows are scored block by block on several threads; each row's
  // answer depends on that row alone.
  if (model.kind == SvmKind::Regression) {
    s.value.resize(data.rows);
    platform::forEachRowBlock(data.rows, [&](int, int from, int to) {
      runStep(80, 95, from, data.rows);
      double value = 0;
      for (int r = from; r < to; ++r)
        s.value[r] = linear.ok ? linear(data, r) : lib.predictValues(lm.m, nodes.row(r), &value);
    });
    return "";
  }
  const int K = static_cast<int>(model.header.target.classes.size());
  const int nr = lib.nrClass(lm.m);
  std::vector<int> labels(std::max(nr, 0));
  lib.labels(lm.m, labels.data());
  // The model's class labels index the target's classes, each once.
  std::vector<char> seen(K, 0);
  for (int label : labels) {
    if (label < 0 || label >= K || seen[label]) return platform::frameText<platform::Frame::ModelNotRead>();
    seen[label] = 1;
  }
  s.predicted.resize(data.rows);
  s.confidence.resize(data.rows);
  s.perClass.assign(static_cast<size_t>(data.rows) * K, 0.0);
  auto scoreRow = [&](int r, std::vector<double>& dec) {
    double* per = &s.perClass[static_cast<size_t>(r) * K];
    if (nr < 2) {  // one class only in the training rows
      s.predicted[r] = labels.empty() ? 0 : labels[0];
      per[s.predicted[r]] = 1;
      s.confidence[r] = 1;
      return;
    }
    if (linear.ok) dec[0] = linear(data, r);
    else lib.predictValues(lm.m, nodes.row(r), dec.data());
    if (model.kind == SvmKind::Binary && nr == 2) {
      const int win = dec[0] > 0 ? labels[0] : labels[1];
      per[labels[0]] = dec[0];
      per[labels[1]] = -dec[0];
      s.predicted[r] = win;
      s.confidence[r] = logistic(std::fabs(dec[0]));
      return;
    }
    // The decision DAG: the first and last candidates meet; the loser leaves.
    auto pairIndex = [nr](int i, int j) { return i * nr - i * (i + 1) / 2 + (j - i - 1); };
    int lo = 0, hi = nr - 1;
    std::vector<int> alive(nr);
    for (int i = 0; i < nr; ++i) alive[i] = i;
    while (lo < hi) {
      const int i = alive[lo], j = alive[hi];
      if (dec[pairIndex(i, j)] > 0) --hi;
      else ++lo;
    }
    const int winner = alive[lo];
    std::vector<int> wins(nr, 0);
    for (int i = 0; i < nr; ++i)
      for (int j = i + 1; j < nr; ++j) ++wins[dec[pairIndex(i, j)] > 0 ? i : j];
    for (int i = 0; i < nr; ++i) per[labels[i]] = static_cast<double>(wins[i]) / (nr - 1);
    s.predicted[r] = labels[winner];
    s.confidence[r] = per[labels[winner]];
  };
  platform::forEachRowBlock(data.rows, [&](int, int from, int to) {
    runStep(80, 95, from, data.rows);
    std::vector<double> dec(std::max(1, nr * (nr - 1) / 2));
    for (int r = from; r < to; ++r) scoreRow(r, dec);
  });
  return "";
}

bool writeSvmModel(const std::string& path, const SvmModel& m) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  writeHeader(out, m.header);
  out << "libsvm\n" << m.libsvmText;
  return static_cast<bool>(out);
}

bool readSvmModel(const std::string& path, SvmModel& m) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !readHeader(in, m.header) || !readLine(in, line) || line != "libsvm") return false;
  if (m.header.kind == "SVM") m.kind = SvmKind::Binary;
  else if (m.header.kind == "DAG-SVM") m.kind = SvmKind::Dag;
  else if (m.header.kind == "SVR") m.kind = SvmKind::Regression;
  else return false;
  // The kind fits the target: two classes, more than one, or a number.
  const size_t classes = m.header.target.classes.size();
  if (m.kind == SvmKind::Regression ? m.header.target.isClass()
                                    : !m.header.target.isClass() || classes < 2 ||
                                          (m.kind == SvmKind::Binary && classes != 2))
    return false;
  std::ostringstream rest;
  rest << in.rdbuf();
  m.libsvmText = rest.str();
  return libsvmTextSound(m.libsvmText, m.kind, classes);
}

}  // namespace learnkit
