#pragma once
// Profiler: the time spent in named sections of work.  A section begun again
// while it runs nests, so that it measures its outermost interval.  The
// clock is monotonic (right across midnight); tests give their own clock and
// wait.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Object.h"

class Profiler {
 public:
  using Clock = std::function<double()>;             // seconds
  using Wait = std::function<void(double seconds)>;

  Profiler();
  Profiler(Clock clock, Wait wait);

  void processBegin(const std::string& name);
  // Shows "error : Profiler.processEnd()" for a name never begun or not running.
  void processEnd(const std::string& name);
  // The report as printProfile shows it.
  std::string report() const;
  void printProfile() const;
  // The self-test: foo and bar, nested, over about 28 seconds of the clock;
  // three reports and one error box.
  void testMyself();
  void init() { sections_.clear(); }

 private:
  struct Section {
    std::string name;
    double total = 0;
    double start = 0;
    int16_t depth = 0;
    int32_t calls = 0;
  };
  Section* find(const std::string& name);

  Clock clock_;
  Wait wait_;
  std::vector<Section> sections_;  // in the order of first use
};

namespace profiler {
// The automation class KBX.Profiler (members processBegin, processEnd,
// printProfile, testMyself, init).
automation::ObjectPtr newProfilerObject();
// The process's shared profiler, made by the start-up (null before).
automation::ObjectPtr& sharedProfiler();
void install();
}  // namespace profiler
