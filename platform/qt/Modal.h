#pragma once
// Modal dialogs go through exec() here, so that a test can answer a dialog
// without a person: the responder gets the dialog (it may fill fields or press
// buttons) and returns the result exec() would have returned.
#include <functional>

class QDialog;

namespace platform {

using ModalResponder = std::function<int(QDialog&)>;

int execModal(QDialog& dialog);
// Returns the previous responder; an empty one restores the real exec().
ModalResponder setModalResponder(ModalResponder responder);

}  // namespace platform
