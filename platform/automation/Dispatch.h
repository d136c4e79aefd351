#pragma once
// Base class for automation classes written in C++: members are declared by
// name in the constructor and found without regard to case.
//
//   class clsStart : public automation::Dispatch {
//    public:
//     clsStart() {
//       method("Run", [this](Args& a) { return Variant(run()); });
//       method("startServer", [this](Args& a) { ... }, {"hWnd", "debugMode"});
//       property("isRunning", [this] { return Variant(running_); });
//       property("dllRunNode", [this] { return Variant(node_); },
//                [this](const Variant& v) { node_ = v.toObject(); });
//     }
//   };
//
// A method answers method calls and property reads (VB calls a method that
// has no arguments either way); a property read-only member answers reads
// and method calls; assignments need a setter.  Named arguments are put in
// place by the parameter names a method declares; a named argument that
// names no declared parameter is the missing-member error.
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/automation/Names.h"
#include "platform/automation/Object.h"

namespace automation {

class Dispatch : public Object {
 public:
  using Handler = std::function<Variant(Args&)>;
  using Getter = std::function<Variant()>;
  using Setter = std::function<void(const Variant&)>;

  Variant invoke(std::string_view name, CallKind kind, Args& args) override;

  // True when the class has a member of that name for that kind of call.
  bool hasMember(std::string_view name, CallKind kind) const;

 protected:
  void method(const std::string& name, Handler handler,
              std::vector<std::string> parameterNames = {});
  void property(const std::string& name, Getter getter, Setter setter = {});
  // A property read that takes arguments (an indexed property).
  void propertyGet(const std::string& name, Handler handler);
  void propertyPut(const std::string& name, Setter setter);
  // An assignment that takes arguments (an indexed property, obj.P(k) = v):
  // the handler gets the index arguments followed by the value.
  void indexedPropertyPut(const std::string& name, Handler handler);
  // Drops every member whose name is not in the list (a class that answers
  // exactly the members of its interface table).
  void keepOnly(const std::vector<std::string>& names);

 private:
  struct Member {
    Handler call;                    // methods and reads
    Setter put;                      // assignments
    Handler putIndexed;              // assignments with index arguments
    std::vector<std::string> params; // lower-case parameter names
  };
  Member& slot(const std::string& name);
  // Found by name without regard to case, without making a string per call.
  std::unordered_map<std::string, Member, detail::NameHash, detail::NameEqual> members_;
};

}  // namespace automation
