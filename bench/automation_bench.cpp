// Late-bound calls per second, out of process (over the local socket) beside
// the same calls in process: a call with three scalar arguments, and a call
// that passes a by-reference array of 1,000 doubles (sent and written back).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ProbeClass.h"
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

}  // namespace

int main() {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kbx-automation-bench-" + std::to_string(::getpid()));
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

  double sum = 0;
  auto small = [&](const ObjectPtr& o) {
    Args a{Variant(int32_t(1)), Variant(2.5), Variant(int16_t(3))};
    return [&sum, o, a]() mutable { sum += call(o, "sum3", a).toDouble(); };
  };
  const double smallRemote = rate(small(remote), 1.0);
  const double smallLocal = rate(small(local), 0.5);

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
  std::printf("BENCH automation-call-3-scalars %.0f calls/s vs in-process %.0f calls/s\n", smallRemote,
              smallLocal);
  std::printf("BENCH automation-call-byref-1000-doubles %.0f calls/s vs in-process %.0f calls/s\n",
              arrayRemote, arrayLocal);
  return 0;
}
