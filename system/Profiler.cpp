/*
 * Adds up elapsed time by section name, counting nested runs of one name once. processBegin and
 * processEnd must pair by name; report lists the totals, then the sections still open. Clock and
 * wait are passed in, and testMyself hands the same ones to a separate Profiler, leaving the
 * caller's sections alone. install sets a start-up hook that puts a fresh automation wrapper in
 * the shared slot.
 */
#include "system/Profiler.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/MsgBox.h"
#include "platform/RealText.h"
#include "platform/automation/Dispatch.h"
#include "system/StartUpHooks.h"

Profiler::Profiler()
    : Profiler(
          [] {
            using namespace std::chrono;
            // Only differences of this value are used, and a steady clock keeps them right when
            // the system time is changed.
            return duration<double>(steady_clock::now().time_since_epoch()).count();
          },
          [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }) {}

Profiler::Profiler(Clock clock, Wait wait) : clock_(std::move(clock)), wait_(std::move(wait)) {}

Profiler::Section* Profiler::find(const std::string& name) {
  for (Section& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

void Profiler::processBegin(const std::string& name) {
  Section* s = find(name);
  if (!s) {
    sections_.push_back({name, 0, clock_(), 1, 1});
    return;
  }
  // Nested begins count as calls too, but only the outermost one sets the start.
  ++s->calls;
  if (s->depth == 0) {
    s->start = clock_();
    s->depth = 1;
  } else {
    ++s->depth;
  }
}

void Profiler::processEnd(const std::string& name) {
  Section* s = find(name);
  if (!s || s->depth == 0) {
    platform::msgBox("error : Profiler.processEnd()");
    return;
  }
  // Only the outermost end adds time: begins at 0 and 2 with ends at 5 and 9 add 9, not 12.
  if (s->depth == 1) {
    s->total += clock_() - s->start;
    s->depth = 0;
  } else {
    --s->depth;
  }
}

std::string Profiler::report() const {
  std::string text = "■各処理の所要時間\n";
  // Sections appear in the order of their first begin; the total of an open one leaves out its
  // current run.
  for (const Section& s : sections_) {
    text += s.name + " = " + platform::printfRealText(s.total, 'f', 1) + "[sec],  nCall = " + std::to_string(s.calls) + "\n";
  }
  text += "\n■以下の処理は計測中です。\n";
  for (const Section& s : sections_)
    if (s.depth > 0) text += s.name + "\n";
  return text;
}

void Profiler::printProfile() const { platform::msgBox(report()); }

void Profiler::testMyself() {
  Profiler p(clock_, wait_);
  p.processBegin("foo");
  p.processBegin("bar");
  wait_(7.7);
  p.processEnd("bar");
  p.processEnd("foo");
  // The outermost run spans 10 + 9 waits, as the tenth wait of the second loop follows the last
  // end. With exact waits foo shows 7.7 + 19 = 26.7 and 11 calls.
  for (int i = 0; i < 10; ++i) {
    p.processBegin("foo");
    wait_(1);
  }
  for (int i = 0; i < 10; ++i) {
    p.processEnd("foo");
    wait_(1);
  }
  p.printProfile();
  p.processBegin("bar");
  p.printProfile();
  p.processEnd("bar");
  // bar is already closed here, so this end takes the error path and leaves its figures unchanged.
  p.processEnd("bar");
  p.printProfile();
}

namespace profiler {
namespace {

// The handlers capture this, so the object must stay at its address while they can be called.
class ProfilerObject : public automation::Dispatch {
 public:
  ProfilerObject() {
    using automation::Args;
    using automation::Variant;
    method("processBegin", [this](Args& a) {
      p_.processBegin(a[0].toString());
      return Variant();
    });
    method("processEnd", [this](Args& a) {
      p_.processEnd(a[0].toString());
      return Variant();
    });
    method("printProfile", [this](Args&) {
      p_.printProfile();
      return Variant();
    });
    method("testMyself", [this](Args&) {
      p_.testMyself();
      return Variant();
    });
    method("init", [this](Args&) {
      p_.init();
      return Variant();
    });
  }

 private:
  Profiler p_;
};

}  // namespace

automation::ObjectPtr newProfilerObject() { return std::make_shared<ProfilerObject>(); }

automation::ObjectPtr& sharedProfiler() {
  // Empty until something is assigned; the reference lets the hook replace the object.
  static automation::ObjectPtr object;
  return object;
}

void install() {
  startUpHooks::hooks().createProfiler = [] { sharedProfiler() = newProfilerObject(); };
}

}  // namespace profiler
