/*
 * Runs a one-line text dialog through execModal and returns its text as UTF-8. Accepting an empty
 * text gives the caller the same result as cancelling.
 */
#include "platform/qt/InputBox.h"

#include <QInputDialog>

#include "platform/qt/Modal.h"

namespace platform {

std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  QInputDialog box;
  box.setWindowTitle(QString::fromStdString(title));
  box.setLabelText(QString::fromStdString(prompt));
  box.setTextValue(QString::fromStdString(defaultText));
  if (execModal(box) != QDialog::Accepted) return {};
  return box.textValue().toStdString();
}

}  // namespace platform
