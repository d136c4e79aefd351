#pragma once
// Change notification: a subject tells its observers that it changed or is
// being destroyed by passing itself to their update.
#include <vector>

namespace bn {

class Subject;

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void update(Subject* subject) = 0;
};

class Subject {
 public:
  Subject() = default;
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;
  // Observers are not called here; derived classes that must tell them on
  // destruction do so themselves.
  virtual ~Subject() { observers_.clear(); }

  // The same observer may be attached more than once.
  virtual void attach(Observer* o) { observers_.push_back(o); }
  // Removes every occurrence of o.
  virtual void detach(Observer* o);
  // Calls update on the observers attached when the call began.
  virtual void notify();

 protected:
  const std::vector<Observer*>& observers() const { return observers_; }

 private:
  std::vector<Observer*> observers_;
};

}  // namespace bn
