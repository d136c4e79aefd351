// Entry of the workbench program.
#include <QApplication>
#include <QPointer>

#include "execution/Install.h"
#include "execution/RunServices.h"
#include "flow/PrjFlowHost.h"
#include "nodeservers/framework/gui/PrgrssForm.h"
#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "platform/qt/QtMsgBox.h"
#include "shell/Module1StartUp.h"
#include "shell/gui/ShellGui.h"

namespace {

// Library runs of the node execution go through one progress window.
bool runDllWithProgress(DllCallRec& rec, const std::string& caption) {
  static QPointer<PrgrssForm> progress;
  if (!progress) progress = new PrgrssForm;
  if (!caption.empty()) progress->setWindowTitle(QString::fromStdString(caption));
  if (&rec != &DllCallRecord) DllCallRecord = rec;
  int32_t resultPointer = 0;
  progress->runDll(resultPointer);
  if (&rec != &DllCallRecord) rec = DllCallRecord;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::installQtMsgBox();
  shell::installShellGui();
  flow::installFlowHost();
  kbxreport::registerKBXWriterOfFiles();
  execution::install();
  execution::runServices().runDll = runDllWithProgress;
  int status = Module1::Main();
  if (status >= 0) return status;
  int code = app.exec();
  Module1::setAppMainWindow(nullptr);
  return code;
}
