// Late-bound calls per second, out of process (over the local socket) beside
// the same calls in process: a call with three scalar arguments, and a call
// that passes a by-reference array of 1,000 doubles (sent and written back).
// The anchor is a bare request and response of the same bytes over a Unix
// socket pair between two processes: what the kernel allows.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProbeClass.h"
#include "bench/ScratchFolder.h"
#include "platform/automation/Automation.h"

using namespace automation;
using Clock = std::chrono::steady_clock;

namespace {

// Calls f repeatedly for about `seconds`; calls per second.
template <class F>
double rate(F&& f, double seconds) {
  for (int i = 0; i < 200; ++i) f();  // warm up
  long n = 0;
  auto start = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 100; ++i) f();
    n += 100;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return n / elapsed;
}

// Bytes of the three-scalar call on the wire and of its reply.
constexpr size_t kCallBytes = 47;
constexpr size_t kReplyBytes = 40;

bool full(ssize_t (*io)(int, void*, size_t), int fd, char* p, size_t n) {
  while (n > 0) {
    ssize_t k = io(fd, p, n);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}
ssize_t readSome(int fd, void* p, size_t n) { return ::read(fd, p, n); }
ssize_t writeSome(int fd, void* p, size_t n) { return ::write(fd, p, n); }

// Round trips per second of a bare request and response.
double pipeAnchor(double seconds) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(sv[0]);
    char in[kCallBytes], out[kReplyBytes] = {};
    while (full(readSome, sv[1], in, kCallBytes) && full(writeSome, sv[1], out, kReplyBytes)) {
    }
    ::_exit(0);
  }
  ::close(sv[1]);
  char req[kCallBytes] = {}, rep[kReplyBytes];
  double r = rate([&] {
    if (!full(writeSome, sv[0], req, kCallBytes) || !full(readSome, sv[0], rep, kReplyBytes)) std::abort();
  }, seconds);
  ::close(sv[0]);
  ::waitpid(child, nullptr, 0);
  return r;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kbx-automation-bench-" + std::to_string(::getpid()));
  benchscratch::removeAtEnd(dir.string());
  fs::create_directories(dir);
  std::ofstream(dir / "probe.reg") << "KbxTest.Probe=" << KBX_PROBE_SERVER << "\n";
  setRegistrationFolder(dir.string());
  probe::registerClasses("KbxBench.LocalProbe", "KbxBench.LocalCounter");

  ObjectPtr remote = createObject(probe::kProgId);
  ObjectPtr local = createObject("KbxBench.LocalProbe");
  fs::remove_all(dir);
  if (!remote || !local) {
    std::fprintf(stderr, "cannot create the probe objects\n");
    return 1;
  }

  // Both objects answer alike before anything is timed.
  {
    Args a{Variant(int32_t(1)), Variant(2.5), Variant(int16_t(3))};
    Args b = a;
    std::vector<double> values{1, 2, 3};
    Args c{Variant(makeArray(values, 1)), Variant(2.0)};
    Args d{Variant(makeArray(values, 1)), Variant(2.0)};
    const double r = call(remote, "sum3", a).toDouble(), l = call(local, "sum3", b).toDouble();
    const long rs = call(remote, "scale", c).toLong(), ls = call(local, "scale", d).toLong();
    auto items = [](Args& x) {
      std::vector<double> v;
      for (const Variant& e : x.ref(0).array().items) v.push_back(e.toDouble());
      return v;
    };
    const std::vector<double> scaled{2, 4, 6};
    if (r != 6.5 || l != r || rs != ls || items(c) != scaled || items(d) != scaled) {
      std::fprintf(stderr, "the objects answer differently: sum3 %g/%g, scale %ld/%ld\n", r, l, rs, ls);
      return 1;
    }
  }
  double sum = 0;
  auto small = [&](const ObjectPtr& o) {
    Args a{Variant(int32_t(1)), Variant(2.5), Variant(int16_t(3))};
    return [&sum, o, a]() mutable { sum += call(o, "sum3", a).toDouble(); };
  };
  const double smallRemote = rate(small(remote), 1.0);
  const double smallLocal = rate(small(local), 0.5);
  const double anchor = pipeAnchor(1.0);

  auto array = [&](const ObjectPtr& o) {
    std::vector<double> values(1000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
    Args a{Variant(makeArray(values, 1)), Variant(1.0)};
    return [&sum, o, a]() mutable { sum += call(o, "scale", a).toLong(); };
  };
  const double arrayRemote = rate(array(remote), 1.0);
  const double arrayLocal = rate(array(local), 0.5);

  std::printf("three scalar arguments: %.0f calls/s out of process, %.0f calls/s in process\n",
              smallRemote, smallLocal);
  std::printf("by-reference array of 1,000 doubles: %.0f calls/s out of process, %.0f calls/s in process\n",
              arrayRemote, arrayLocal);
  std::printf("(checksum %.0f)\n", sum);
  std::printf("BENCH automation-call-3-scalars %.0f calls/s vs in-process %.0f calls/s (limit: the cost of a call out of "
              "process; no peer serves these calls)\n", smallRemote,
              smallLocal);
  std::printf("BENCH automation-call-pipe-anchor %.0f round trips/s (limit: the kernel's bare round trip; three-scalar calls "
              "at %.2f of it)\n",
              anchor, anchor > 0 ? smallRemote / anchor : 0.0);
  std::printf("BENCH automation-call-byref-1000-doubles %.0f calls/s vs in-process %.0f calls/s (limit: the cost of a "
              "call out of process; no peer serves these calls)\n",
              arrayRemote, arrayLocal);
  return 0;
}
