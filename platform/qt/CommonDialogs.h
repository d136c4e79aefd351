#pragma once
// The input box and the file-save dialog of the forms, shown modally through
// execModal (platform/qt/Modal.h), so that a test answers them: the
// responder gets a QInputDialog (set its textValue) or a QFileDialog (select
// a file) and returns QDialog::Accepted.
#include <string>

namespace platform {

// The typed text; "" when the box is cancelled.
std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText = "");

// The chosen path; "" when the dialog is cancelled.  filter is in Qt's form
// ("CSV (*.csv);;All files (*)").
std::string saveFileName(const std::string& title, const std::string& folder, const std::string& filter,
                         const std::string& selectedFilter = "");

}  // namespace platform
