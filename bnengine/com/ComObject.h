#pragma once
// Base of the library's automation classes.  Each class has typed members
// that return a result code (the network module calls these) and a
// late-bound face with the same member names, on which a failure raises an
// automation::Error numbered with the result code and described by the
// error information the member set.
#include <initializer_list>
#include <memory>
#include <string_view>

#include "bnengine/com/ComTypes.h"
#include "platform/automation/Dispatch.h"

namespace cvapi {

class AttributeOwner;
class LearningFollower;

class ComObject : public automation::Dispatch {
 public:
  const ComClass& comClass() const { return cls_; }

  // S_OK for the class's own interface, S_FALSE for any other.
  HRESULT InterfaceSupportsErrorInfo(Guid iid) const;

  // Late-bound calls start with no error information on the thread, so a
  // failure is never described by an earlier one.
  automation::Variant invoke(std::string_view name, automation::CallKind kind,
                             automation::Args& args) override;

 protected:
  explicit ComObject(const ComClass& cls) : cls_(cls) {}

  // Reports message id filled with args under this class and returns hr.
  HRESULT fail(HRESULT hr, int id, std::initializer_list<std::string_view> args = {}) const;
  // Reports text under this class and returns hr.
  HRESULT failWithText(HRESULT hr, std::string_view text) const;

  // For the late-bound face: a failed result becomes an automation::Error
  // carrying the result code and the thread's error description (taken).
  static void check(HRESULT hr);

 private:
  friend class AttributeOwner;    // adds its members to the owner's face
  friend class LearningFollower;  // likewise
  const ComClass& cls_;
};

// Makes a new object of class T, or gives E_OUTOFMEMORY when it cannot be
// made.
template <class T>
HRESULT makeObject(std::shared_ptr<T>* out) {
  try {
    *out = std::make_shared<T>();
    return S_OK;
  } catch (const std::bad_alloc&) {
    out->reset();
    return E_OUTOFMEMORY;
  }
}

}  // namespace cvapi
