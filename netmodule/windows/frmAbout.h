#pragma once
// The module's version window: title, version, description, a warning line,
// "OK" and a button that starts the system-information program named in the
// registry.  Shown modally over the main window by Help > About.
#include <QDialog>
#include <functional>
#include <string>

#include "platform/Registry.h"

class QLabel;
class QPushButton;

namespace cvmodule {

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* parent = nullptr);

  // Localises the window and writes the title and version; once.
  void load();
  // Loads the window and shows it modally.
  int showModal();

  // Starts the system-information program: the program of value "PATH" of
  // HKLM "SOFTWARE\Microsoft\Shared Tools\MSINFO", else "MSINFO32.EXE" in
  // the folder of value "MSINFO" of "SOFTWARE\Microsoft\Shared Tools
  // Location" when that file exists; otherwise a message.
  void StartSysInfo();
  // A string value of a registry key into keyVal; false (and "") when the
  // key does not open or the value cannot be read.  Text after a NUL is cut.
  static bool GetKeyValue(platform::registry::Hive root, const std::string& keyName,
                          const std::string& subKeyRef, std::string& keyVal);

  // The program's version, "major.minor.revision".
  static std::string programVersion();

  // What starts a program with a normal window (tests record it); true when
  // it started.  Returns the previous starter; an empty one restores the
  // platform's.
  using ProgramStarter = std::function<bool(const std::string& path)>;
  static ProgramStarter setProgramStarter(ProgramStarter starter);

 private:
  QLabel* lblTitle_ = nullptr;
  QLabel* lblVersion_ = nullptr;
  bool loaded_ = false;
};

}  // namespace cvmodule
