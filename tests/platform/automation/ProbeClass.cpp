/*
 * Implements the two classes the automation tests drive. Each constructor binds member names to
 * lambdas, which take their arguments through Args and answer with a Variant; state kept between
 * calls lives in the object's fields. registerClasses puts a factory for each class under a
 * ProgID, so every creation gets a fresh object.
 */
#include "ProbeClass.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/automation/Automation.h"
#include "platform/automation/Server.h"

namespace probe {
using namespace automation;

namespace {

class Counter : public Dispatch {
 public:
  Counter() {
    // Answers the total after adding: add(2) then add(3) on one object give 2 and 5.
    method("add", [this](Args& a) { return Variant(total_ += a[0].toLong()); });
    property("total", [this] { return Variant(total_); });
  }

 private:
  int32_t total_ = 0;
};

class Probe : public Dispatch {
 public:
  Probe() {
    method("echo", [](Args& a) { return a[0]; });
    method("kindOf", [](Args& a) { return Variant(typeName(a[0].type())); });
    method("Run", [](Args&) { return Variant("ran"); });
    property("Value", [this] { return value_; }, [this](const Variant& v) { value_ = v; });
    // ref() reaches the argument itself, so the exchange shows in the caller's Args.
    method("swap", [](Args& a) {
      std::swap(a.ref(0), a.ref(1));
      return Variant();
    });
    method("scale", [](Args& a) {
      double f = a[1].toDouble();
      // Must stay a reference: the elements are scaled in place. {1, 2, 3} from index 1 with
      // factor 2 becomes {2, 4, 6}, and the answer is 3.
      SafeArray& arr = a.ref(0).array();
      for (Variant& e : arr.items) e = Variant(e.toDouble() * f);
      return Variant(arr.ubound());
    });
    method("makeArray", [](Args& a) {
      // SafeArray takes the count first and the lower bound second, the reverse of the arguments:
      // makeArray(5, 3) spans 5 to 7 and holds 0, 0.5, 1.
      SafeArray arr(static_cast<size_t>(a[1].toLong()), a[0].toLong());
      for (size_t i = 0; i < arr.items.size(); ++i) arr.items[i] = Variant(static_cast<double>(i) * 0.5);
      return Variant(std::move(arr));
    });
    method("sum3", [](Args& a) { return Variant(a[0].toDouble() + a[1].toDouble() + a[2].toDouble()); });
    // The names listed after the lambda let callers pass these arguments by name, in either order.
    method("options", [](Args& a) { return Variant(a[0].toString() + ":" + a[1].toString()); },
           {"path", "debugMode"});
    method("fail", [](Args& a) -> Variant { throw Error(a[0].toLong(), "probe failure"); });
    method("pid", [](Args&) { return Variant(static_cast<int32_t>(::getpid())); });
    // The nested call finishes before this one returns, so an object of the client is called while
    // the client still waits.
    method("callBack", [](Args& a) {
      Args inner{a[2]};
      return call(a[0].toObject(), a[1].toString(), inner);
    });
    method("hold", [this](Args& a) {
      // Keeps the object alive until another replaces it or this probe goes.
      held_ = a[0].toObject();
      return Variant();
    });
    method("held", [this](Args&) { return Variant(held_); });
    method("newCounter", [](Args&) { return Variant(ObjectPtr(std::make_shared<Counter>())); });
    method("disconnection", [](Args&) {
      endServer();
      return Variant();
    });
    method("spin", [](Args& a) {
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(a[0].toLong());
      while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return Variant();
    });
  }

 private:
  Variant value_;
  ObjectPtr held_;
};

}  // namespace

void registerClasses(const std::string& probeId, const std::string& counterId) {
  registerClass(probeId, [] { return std::make_shared<Probe>(); });
  registerClass(counterId, [] { return std::make_shared<Counter>(); });
}

}  // namespace probe
