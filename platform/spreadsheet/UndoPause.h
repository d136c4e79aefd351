#pragma once
// Calc records no undo steps in a document while one of our block edits
// (cells written, cleared or copied in one call) runs on it.  An undo step of
// such an edit is a copy of every cell it overwrites, which Calc would make
// for nobody: what a program writes through the application object has no
// undo, and a document's steps end there anyway, as in Excel, where a macro's
// changes empty the undo list (internal: included by the library's .cpp
// files only).
#include <com/sun/star/beans/XPropertySet.hpp>

#include <cstdio>
#include <optional>

#include "platform/spreadsheet/Uno.h"

namespace spreadsheet::uno {

// A switch of a document (a boolean property that is on) turned off for the
// time of one edit and on again however the edit ended.  Should that fail
// (Calc has ended meanwhile), the edit's own outcome is what the caller hears
// and the failure goes to the error output; the next call on the document
// reports the end.
class SwitchPause {
 public:
  SwitchPause(const Reference<css::uno::XInterface>& document, const char* name)
      : SwitchPause(Reference<css::beans::XPropertySet>(document, css::uno::UNO_QUERY_THROW), name) {}
  // The document's properties as the caller holds them (no call to Calc to
  // ask for them).
  SwitchPause(const Reference<css::beans::XPropertySet>& properties, const char* name)
      : props_(properties), name_(rtl::OUString::createFromAscii(name)) {
    props_->getPropertyValue(name_) >>= was_;
    if (was_) props_->setPropertyValue(name_, css::uno::Any(false));
  }
  // The same, the switch's state asked of Calc only when `known` does not
  // hold it yet, and kept there: for a switch only such pauses set.
  SwitchPause(const Reference<css::beans::XPropertySet>& properties, const char* name, std::optional<bool>& known)
      : props_(properties), name_(rtl::OUString::createFromAscii(name)) {
    if (!known) {
      bool on = false;
      props_->getPropertyValue(name_) >>= on;
      known = on;
    }
    if (*known) props_->setPropertyValue(name_, css::uno::Any(false));
    was_ = *known;
  }
  ~SwitchPause() {
    if (!was_) return;
    try {
      props_->setPropertyValue(name_, css::uno::Any(true));
    } catch (const css::uno::Exception& e) {
      std::fprintf(stderr, "SwitchPause: %s not turned back on: %s\n", str(name_).c_str(), message(e).c_str());
    }
  }
  SwitchPause(const SwitchPause&) = delete;
  SwitchPause& operator=(const SwitchPause&) = delete;

 private:
  Reference<css::beans::XPropertySet> props_;
  rtl::OUString name_;
  bool was_ = false;
};

class UndoPause : public SwitchPause {
 public:
  explicit UndoPause(const Reference<css::uno::XInterface>& document) : SwitchPause(document, "IsUndoEnabled") {}
  explicit UndoPause(const Reference<css::beans::XPropertySet>& properties)
      : SwitchPause(properties, "IsUndoEnabled") {}
  UndoPause(const Reference<css::beans::XPropertySet>& properties, std::optional<bool>& known)
      : SwitchPause(properties, "IsUndoEnabled", known) {}
};

}  // namespace spreadsheet::uno
