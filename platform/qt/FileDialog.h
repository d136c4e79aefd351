#pragma once
// The open and save dialogs of the common dialog, shown through execModal so
// that tests can answer them.  Filters are written as the callers give them:
// "description|patterns|description|patterns", patterns separated by ";".
#include <QString>
#include <string>

class QWidget;

namespace platform {

struct FileDialogSpec {
  std::string title;
  std::string folder;    // initial folder; "" for the current one
  std::string fileName;  // proposed name
  std::string filter;
  int filterIndex = 1;   // 1 is the first filter
  bool save = false;
};

// The chosen full path, "" when the dialog was cancelled or nothing chosen.
std::string chooseFile(const FileDialogSpec& spec, QWidget* parent = nullptr);

// The Qt name filters of such a filter text, joined with ";;".
QString qtNameFilters(const std::string& filter);

}  // namespace platform
