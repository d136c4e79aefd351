#pragma once
// "KBXReport.frmReportingOption": the reporting options dialog.  The
// workbench sets the project and work folders, the folder of the report's
// common files, its environment and a log file name, then calls ShowDialog:
// the dialog asks for the folder of the report; on OK the HTML report of the
// option files in the work folder is written there (ReportHtml.h) and the
// files written are listed in the log file.  The option files are used up
// either way.
#include <QDialog>
#include <string>

#include "platform/automation/Object.h"

class QLineEdit;

namespace kbxreport {

inline constexpr const char* kOptionDialogProgId = "KBXReport.frmReportingOption";

// The window: the report folder (txtFolder), a folder chooser (cmdBrowse),
// OK (cmdOK) and cancel (cmdCancel).  OK needs a folder.
class ReportingOptionWindow : public QDialog {
 public:
  explicit ReportingOptionWindow(const std::string& folder, QWidget* parent = nullptr);
  std::string folder() const;

 private:
  void browse();
  void ok();
  QLineEdit* folder_ = nullptr;
};

// A new object of the class, and the class made creatable by its ProgID in
// this process.
automation::ObjectPtr newFrmReportingOption();
void registerFrmReportingOption();

}  // namespace kbxreport
