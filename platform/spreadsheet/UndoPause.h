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

#include "platform/spreadsheet/Uno.h"

namespace spreadsheet::uno {

class UndoPause {
 public:
  explicit UndoPause(const Reference<css::uno::XInterface>& document)
      : props_(document, css::uno::UNO_QUERY_THROW) {
    props_->getPropertyValue("IsUndoEnabled") >>= was_;
    if (was_) props_->setPropertyValue("IsUndoEnabled", css::uno::Any(false));
  }
  // Undo recording comes back however the edit ended.  Should that fail
  // (Calc has ended meanwhile), the edit's own outcome is what the caller
  // hears and the failure goes to the error output; the next call on the
  // document reports the end.
  ~UndoPause() {
    if (!was_) return;
    try {
      props_->setPropertyValue("IsUndoEnabled", css::uno::Any(true));
    } catch (const css::uno::Exception& e) {
      std::fprintf(stderr, "UndoPause: undo recording not turned back on: %s\n", message(e).c_str());
    }
  }
  UndoPause(const UndoPause&) = delete;
  UndoPause& operator=(const UndoPause&) = delete;

 private:
  Reference<css::beans::XPropertySet> props_;
  bool was_ = false;
};

}  // namespace spreadsheet::uno
