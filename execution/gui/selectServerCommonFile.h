#pragma once
// The dialog that picks a shared file of the server: the files of the
// server's common data folder by base name, mirrored locally as placeholders.
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

class selectServerCommonFile : public QDialog {
 public:
  explicit selectServerCommonFile(QWidget* parent = nullptr);

  // The form's routine of its own name: shows the dialog over the server's
  // common data folder.  True with the chosen file's server path and local
  // placeholder path; false in stand-alone mode, when the folder cannot be
  // listed, when cancelled or when no file has the chosen name.
  bool selectFile(std::string& serverPath, std::string& localPath);

 private:
  QComboBox* Combo1;
  QPushButton* Command1;  // OK
  QPushButton* Command2;  // Cancel
  bool chosen_ = false;
};
