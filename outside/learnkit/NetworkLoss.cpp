#include "outside/learnkit/NetworkLoss.h"
#include "platform/ParallelLoop.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace learnkit {

namespace {

constexpr double kTiny = 1e-300;
// Kept blocks may take up to this many bytes; a larger training set is laid
// out at every evaluation.
constexpr double kKeptBytes = 256.0 * 1024 * 1024;

using Block = NetworkLoss::Block;

// What one evaluation of a block works in: its hidden outputs and output
// errors, a thread's own and used again block after block, so that they stay
// in the cache between the pass forward and the gradient.
struct Room {
  std::vector<double> hs, ds;
  std::vector<double> ys;  // a stretch's outputs (kStrip apart), then room for its totals
  void fit(const Network& net, size_t ld);
};
// The room of the thread: the threads that share an evaluation's blocks end
// with it; the calling thread's room is let go with the NetworkLoss.

// The loss's exp and log, through one name each so the loops read the same.
using MathFn = double (*)(double);
double stdExp(double x) { return std::exp(x); }
double stdLog(double x) { return std::log(x); }
MathFn expCore() { return stdExp; }
MathFn logCore() { return stdLog; }

// Sum of a[r] * b[r] over n rows, in four running sums.
double dot(const double* __restrict a, const double* __restrict b, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int r = 0;
  for (; r + 4 <= n; r += 4) {
    s0 += a[r] * b[r];
    s1 += a[r + 1] * b[r + 1];
    s2 += a[r + 2] * b[r + 2];
    s3 += a[r + 3] * b[r + 3];
  }
  for (; r < n; ++r) s0 += a[r] * b[r];
  return (s0 + s1) + (s2 + s3);
}

double sum(const double* a, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int r = 0;
  for (; r + 4 <= n; r += 4) {
    s0 += a[r];
    s1 += a[r + 1];
    s2 += a[r + 2];
    s3 += a[r + 3];
  }
  for (; r < n; ++r) s0 += a[r];
  return (s0 + s1) + (s2 + s3);
}

// Rows a block's forward pass takes together: the values of one stretch of
// rows stay in the first-level cache from one step to the next.
constexpr int kStrip = 256;

// One layer for n rows: out[k][r] = bias + weights . in[.][r] (input columns
// inLd apart, output columns outLd apart), each unit's weights starting at
// w + k * (ins + 1); the terms are added in the order of the inputs.
void layer(const double* w, int units, int ins, const double* __restrict in, size_t inLd, int n,
           double* __restrict out, size_t outLd) {
  for (int k = 0; k < units; ++k) {
    const double* wk = w + static_cast<size_t>(k) * (ins + 1);
    double* __restrict o = out + static_cast<size_t>(k) * outLd;
    if (ins == 0) {
      std::fill(o, o + n, wk[0]);
      continue;
    }
    const double bias = wk[0], w1 = wk[1];
    for (int r = 0; r < n; ++r) o[r] = bias + w1 * in[r];
    for (int i = 1; i < ins; ++i) {
      const double wi = wk[i + 1];
      const double* __restrict c = in + static_cast<size_t>(i) * inLd;
      for (int r = 0; r < n; ++r) o[r] += wi * c[r];
    }
  }
}

// The logistic function of n values in place: the exponentials first, then
// the divisions all together (the same operations as logistic() on each).
void logistics(double* __restrict v, int n) {
  const MathFn expOf = expCore();
  for (int r = 0; r < n; ++r) v[r] = expOf(-v[r]);
  for (int r = 0; r < n; ++r) v[r] = 1.0 / (1.0 + v[r]);
}

// Softmax of n rows in place (K columns ld apart), with total (n values) as
// room: per row the largest activation m, exp(a - m) for each (exactly 1 for
// the largest, no call needed), their total added in column order, then each
// divided by the total.
void softmax(double* __restrict ys, int K, size_t ld, int n, double* __restrict total) {
  const MathFn expOf = expCore();
  if (K == 2) {
    // Two columns: one exponential per row, without a branch on which is the larger.
    double* __restrict y0 = ys;
    double* __restrict y1 = ys + ld;
    for (int r = 0; r < n; ++r) {
      const double a = y0[r], c = y1[r];
      if (std::isfinite(a) && std::isfinite(c)) {
        const bool first = !(a < c);  // std::max(a, c) is a
        const double e = expOf(first ? c - a : a - c);  // exp(0) is exactly 1, as for equal values
        y0[r] = first ? 1.0 : e;
        y1[r] = first ? e : 1.0;
        total[r] = 1.0 + e;
      } else {
        const double m = std::max(a, c), a0 = a - m, a1 = c - m;
        double t = 0;
        t += (y0[r] = a0 == 0 ? 1.0 : expOf(a0));
        t += (y1[r] = a1 == 0 ? 1.0 : expOf(a1));
        total[r] = t;
      }
    }
  } else {
    std::vector<double> largest(ys, ys + n);
    for (int k = 1; k < K; ++k) {
      const double* __restrict y = ys + static_cast<size_t>(k) * ld;
      for (int r = 0; r < n; ++r) largest[r] = std::max(largest[r], y[r]);
    }
    std::fill(total, total + n, 0.0);
    for (int k = 0; k < K; ++k) {
      double* __restrict y = ys + static_cast<size_t>(k) * ld;
      for (int r = 0; r < n; ++r) {
        const double a = y[r] - largest[r];
        total[r] += (y[r] = a == 0 ? 1.0 : expOf(a));  // exp(0) is exactly 1
      }
    }
  }
  for (int k = 0; k < K; ++k) {
    double* __restrict y = ys + static_cast<size_t>(k) * ld;
    for (int r = 0; r < n; ++r) y[r] /= total[r];
  }
}

void Room::fit(const Network& net, size_t ld) {
  hs.resize(static_cast<size_t>(net.hidden) * ld);
  ds.resize(static_cast<size_t>(net.outputs) * ld);
  ys.resize(static_cast<size_t>(net.outputs + 1) * kStrip);
}

// Lays out the rows [from, to) of the data as a block.
void layOut(const Dataset& data, int inputs, int from, int to, Block& b) {
  b.from = from;
  b.n = to - from;
  // Columns a little longer than the block, so that they do not all start on
  // the same cache lines' sets.
  b.ld = static_cast<size_t>(b.n) + 8;
  b.xs.resize(static_cast<size_t>(inputs) * b.ld);
  b.om.assign(data.w.begin() + from, data.w.begin() + to);
  for (int i = 0; i < inputs; ++i) {
    double* __restrict c = &b.xs[static_cast<size_t>(i) * b.ld];
    const double* __restrict x = &data.x[static_cast<size_t>(from) * data.cols + i];
    for (int r = 0; r < b.n; ++r) c[r] = x[static_cast<size_t>(r) * data.cols];
  }
}

// The loss of rows [from, from + n) of the block, whose outputs are in ys
// (columns kStrip apart), added to total row by row; the error of each
// output goes to the block's ds (zero for a row weighted 0).
void rowLosses(Objective objective, int K, const std::vector<double>& targets, const double* ys, int from, int n,
               const Block& b, Room& room, double& total) {
  const MathFn logOf = logCore();
  for (int s = 0; s < n; ++s) {
    const int r = from + s;
    const double w = b.om[r];
    const double* t = &targets[static_cast<size_t>(b.from + r) * K];
    auto y = [&](int k) { return ys[static_cast<size_t>(k) * kStrip + s]; };
    auto delta = [&](int k) -> double& { return room.ds[static_cast<size_t>(k) * b.ld + r]; };
    if (w == 0) {
      for (int k = 0; k < K; ++k) delta(k) = 0;
      continue;
    }
    double e = 0;
    switch (objective) {
      case Objective::LinearSSE:
      case Objective::SigmoidSSE:
        for (int k = 0; k < K; ++k) {
          const double d = y(k) - t[k];
          e += 0.5 * d * d;
          delta(k) = w * d * (objective == Objective::SigmoidSSE ? y(k) * (1 - y(k)) : 1.0);
        }
        break;
      case Objective::SigmoidBinomial:
        for (int k = 0; k < K; ++k) {
          e -= t[k] * logOf(std::max(y(k), kTiny)) + (1 - t[k]) * logOf(std::max(1 - y(k), kTiny));
          delta(k) = w * (y(k) - t[k]);
        }
        break;
      case Objective::SoftmaxBinomial: {
        double sumH = 0;
        for (int k = 0; k < K; ++k) {
          e -= t[k] * logOf(std::max(y(k), kTiny)) + (1 - t[k]) * logOf(std::max(1 - y(k), kTiny));
          // dE/dy_k times y_k
          delta(k) = w * (y(k) - t[k]) / std::max(1 - y(k), 1e-12);
          sumH += delta(k);
        }
        for (int k = 0; k < K; ++k) delta(k) = delta(k) - y(k) * sumH;
        break;
      }
      case Objective::SoftmaxMultinomial: {
        double sumT = 0;
        if (K == 2 && (t[0] == 0) != (t[1] == 0)) {
          // One class of two (the usual case): its term alone, chosen without a branch.
          const int c = t[0] != 0 ? 0 : 1;
          e -= t[c] * logOf(std::max(y(c), kTiny));
          sumT = (sumT + t[0]) + t[1];
        } else {
          for (int k = 0; k < K; ++k) {
            if (t[k] != 0) e -= t[k] * logOf(std::max(y(k), kTiny));  // a zero term adds nothing
            sumT += t[k];
          }
        }
        for (int k = 0; k < K; ++k) delta(k) = w * (y(k) * sumT - t[k]);
        break;
      }
    }
    total += w * e;
  }
}

// The loss of the block's rows at the weights; leaves the hidden outputs in
// hs and the error of each output in ds.  The rows are taken kStrip at a
// time through every step.
double forward(const Network& net, const double* wt, const std::vector<double>& targets, const Block& b,
               Room& room) {
  const int I = net.inputs, H = net.hidden, K = net.outputs;
  const size_t ld = b.ld;
  const int hiddenPart = H > 0 ? H * (I + 1) : 0;
  const int S = H > 0 ? H : I;  // inputs of the output layer
  std::vector<double>& ys = room.ys;
  double* totals = ys.data() + static_cast<size_t>(K) * kStrip;
  double total = 0;
  for (int from = 0; from < b.n; from += kStrip) {
    const int n = std::min(kStrip, b.n - from);
    const double* src = b.xs.data() + from;
    if (H > 0) {
      double* hs = room.hs.data() + from;
      layer(wt, H, I, src, ld, n, hs, ld);
      for (int j = 0; j < H; ++j) logistics(hs + static_cast<size_t>(j) * ld, n);
      src = hs;
    }
    layer(wt + hiddenPart, K, S, src, ld, n, ys.data(), kStrip);
    if (sigmoidOut(net.objective)) {
      for (int k = 0; k < K; ++k) logistics(ys.data() + static_cast<size_t>(k) * kStrip, n);
    } else if (softmaxOut(net.objective)) {
      softmax(ys.data(), K, kStrip, n, totals);
    }
    rowLosses(net.objective, K, targets, ys.data(), from, n, b, room, total);
  }
  return total;
}

// The gradient of the block's loss (from what forward left) added to grad.
void backward(const Network& net, const double* wt, const Block& b, const Room& room, double* grad) {
  const int n = b.n, I = net.inputs, H = net.hidden, K = net.outputs;
  const size_t ld = b.ld;
  const int hiddenPart = H > 0 ? H * (I + 1) : 0;
  const int S = H > 0 ? H : I;
  const double* src = H > 0 ? room.hs.data() : b.xs.data();
  for (int k = 0; k < K; ++k) {
    const double* dk = &room.ds[static_cast<size_t>(k) * ld];
    double* gk = grad + hiddenPart + k * (S + 1);
    gk[0] += sum(dk, n);
    for (int i = 0; i < S; ++i) gk[i + 1] += dot(dk, src + static_cast<size_t>(i) * ld, n);
  }
  if (H == 0) return;
  const double* wo = wt + hiddenPart;
  std::vector<double> hd(n);
  for (int j = 0; j < H; ++j) {
    std::fill(hd.begin(), hd.end(), 0.0);
    for (int k = 0; k < K; ++k) {
      const double v = wo[k * (H + 1) + j + 1];
      const double* __restrict dk = &room.ds[static_cast<size_t>(k) * ld];
      double* __restrict h = hd.data();
      for (int r = 0; r < n; ++r) h[r] += dk[r] * v;
    }
    const double* __restrict hj = &room.hs[static_cast<size_t>(j) * ld];
    double* __restrict h = hd.data();
    for (int r = 0; r < n; ++r) h[r] *= hj[r] * (1 - hj[r]);
    double* gj = grad + j * (I + 1);
    gj[0] += sum(hd.data(), n);
    for (int i = 0; i < I; ++i) gj[i + 1] += dot(hd.data(), &b.xs[static_cast<size_t>(i) * ld], n);
  }
}

}  // namespace

NetworkLoss::NetworkLoss(const Network& net, const Dataset& data, const std::vector<double>& targets, bool keep)
    : net_(net), data_(data), targets_(targets), rooms_(std::make_unique<Rooms>()) {
  // Blocks grow with a large network so that their gradients stay within
  // about 64 MB.
  const int W = net.weightCount();
  const int maxBlocks = std::max(1, (1 << 23) / std::max(W, 1));
  blockRows_ = std::max(platform::kRowBlock, (data.rows + maxBlocks - 1) / maxBlocks);
  blockCount_ = platform::rowBlockCount(data.rows, blockRows_);
  const double perRow = net.inputs + 1.0;
  keep_ = keep && data.rows * perRow * sizeof(double) <= kKeptBytes;
  if (!keep_) return;
  blocks_.resize(blockCount_);
  platform::forEachRowBlock(data.rows, [&](int b, int from, int to) {
    layOut(data, net.inputs, from, to, blocks_[b]);
  }, blockRows_);
}

struct NetworkLoss::Rooms {
  std::mutex lock;
  std::vector<std::unique_ptr<Room>> free;
  std::unique_ptr<Room> take() {
    std::lock_guard<std::mutex> hold(lock);
    if (free.empty()) return std::make_unique<Room>();
    auto room = std::move(free.back());
    free.pop_back();
    return room;
  }
  void give(std::unique_ptr<Room> room) {
    std::lock_guard<std::mutex> hold(lock);
    free.push_back(std::move(room));
  }
};

NetworkLoss::~NetworkLoss() = default;

double NetworkLoss::evaluate(const std::vector<double>& wt, std::vector<double>* grad) {
  const int W = net_.weightCount();
  if (grad) grad->assign(W, 0.0);
  // Each block of rows sums its own part; the parts are added in block order.
  std::vector<double> partLoss(blockCount_, 0.0), partGrad(grad ? static_cast<size_t>(blockCount_) * W : 0, 0.0);
  platform::forEachRowBlock(data_.rows, [&](int b, int from, int to) {
    Block fresh;
    Block& block = keep_ ? blocks_[b] : fresh;
    if (!keep_) layOut(data_, net_.inputs, from, to, block);
    std::unique_ptr<Room> taken = rooms_->take();
    Room& room = *taken;
    room.fit(net_, block.ld);
    partLoss[b] = forward(net_, wt.data(), targets_, block, room);
    if (grad) backward(net_, wt.data(), block, room, &partGrad[static_cast<size_t>(b) * W]);
    rooms_->give(std::move(taken));
  }, blockRows_);
  double total = 0;
  for (int b = 0; b < blockCount_; ++b) {
    total += partLoss[b];
    if (grad)
      for (int i = 0; i < W; ++i) (*grad)[i] += partGrad[static_cast<size_t>(b) * W + i];
  }
  addDecay(wt, &total, grad);
  return total;
}

void NetworkLoss::addDecay(const std::vector<double>& wt, double* total, std::vector<double>* grad) const {
  if (net_.decay <= 0) return;
  const int W = net_.weightCount();
  for (int i = 0; i < W; ++i) {
    if (net_.isBias(i)) continue;
    if (total) *total += 0.5 * net_.decay * wt[i] * wt[i];
    if (grad) (*grad)[i] += net_.decay * wt[i];
  }
}

}  // namespace learnkit
