#pragma once
// The open and save dialogs of the common dialog, shown through execModal so
// that tests can answer them.  Filters are written as the callers give them:
// "description|patterns|description|patterns", patterns separated by ";".
// Folders and names may come with "\" (stored by older versions): the dialog
// shows them as paths of this system.
#include <QString>
#include <string>

class QFileDialog;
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
// The open dialog takes an existing file typed into its name field whatever
// its filter shows; a folder is never the answer.
std::string chooseFile(const FileDialogSpec& spec, QWidget* parent = nullptr);

// The Qt name filters of such a filter text, joined with ";;".
QString qtNameFilters(const std::string& filter);

// The folder a dialog opens in for `folder`: the path with "/", or its
// nearest existing parent when it does not exist; "" for "".
QString openingFolder(const std::string& folder);

// Makes a file dialog the workbench's own (not the desktop's) and keeps its
// list's columns as wide as their headers and entries, the window wide
// enough to show them on its screen; again whenever a folder is read.
void fitFileDialog(QFileDialog& dialog);

}  // namespace platform
