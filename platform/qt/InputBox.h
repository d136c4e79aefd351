#pragma once
// The input box of the forms, shown modally through execModal
// (platform/qt/Modal.h), so that a test answers it: the responder gets a
// QInputDialog, sets its textValue and returns QDialog::Accepted.
#include <string>

namespace platform {

// The typed text; "" when the box is cancelled.
std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText = "");

}  // namespace platform
