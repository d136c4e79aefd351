#pragma once
// The reform tool's window: the delimiter of the file, the text put for a
// comma inside a text and the trimming of fields, asked before loadObject
// rewrites a file.
#include <QDialog>

#include "outside/textreform/TextReform.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace textreform {

class TextReformWindow : public QDialog {
 public:
  explicit TextReformWindow(const std::string& file, QWidget* parent = nullptr);
  ReformOptions options() const;

  QComboBox* cmbDelimiter = nullptr;
  QLineEdit* txtReplacement = nullptr;
  QCheckBox* chkTrim = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
};

// Registers the tool with this window as its loadObject prompt (shown
// through platform::execModal).
void registerTextReformWithWindow();

}  // namespace textreform
