// Showing the script editor, or handing its text to the external editor
// program the user named: the text goes out as an editor text file, every
// change of that file is taken back and saved, and the end of the program
// saves once more and unloads the form.
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>

#include "execution/ScriptDefinitionFile.h"
#include "flow/NodeSpecDefineForm.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "model/NodeServices.h"
#include "platform/Process.h"
#include "platform/ProgramRun.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"

namespace fs = std::filesystem;
namespace sn = execution::scriptNode;

namespace {

fs::file_time_type modifiedTime(const std::string& path) {
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  return ec ? fs::file_time_type{} : t;
}

}  // namespace

void NodeSpecDefineForm::formShow() {
  const std::string& program = Module1::externalEditorPath;
  if (!program.empty() && platform::fileExists(program)) {
    if (!externalTextPath.empty() && platform::fileExists(externalTextPath)) return;
    const std::string txt = writeEditorText();
    if (!txt.empty() && startEditor(txt)) return;
  }
  show();
  raise();
  m_TextBox_bodyDefine->setFocus();
}

std::string NodeSpecDefineForm::writeEditorText() {
  sn::ScriptDefinition def;
  def.type = scriptType;
  std::vector<std::string> defaults;
  int n = 0;
  getInputArgList(def.inputs, defaults, n);
  getOutputArgList(def.outputs, n);
  def.name = dataGetNodeName();
  def.body = bodyText();
  const std::string path = Module2::getTempFileName();
  if (path.empty() || !platform::writeFileBytes(path, sn::editorText(def))) return "";
  loadEditorText(path);
  return path;
}

bool NodeSpecDefineForm::loadEditorText(const std::string& path) {
  auto text = platform::readTextFile(path);
  if (!text) return false;
  sn::ScriptDefinition def;
  sn::parseEditorText(*text, def);
  setGUIData(def.inputs, std::vector<std::string>(def.inputs.size()), def.outputs, dataGetNodeName(), def.body);
  return true;
}

bool NodeSpecDefineForm::startEditor(const std::string& txtFile) {
  if (!platform::fileExists(txtFile)) return false;
  return launchExternalEditor(txtFile);
}

bool NodeSpecDefineForm::launchExternalEditor(const std::string& txtFile) {
  externalTextPath = txtFile;
  externalTextTime = modifiedTime(txtFile);
  // The program and the file as two arguments: no shell reads the path.
  platform::process::StartOptions options;
  options.hidden = false;
  options.outlivesStarter = true;
  const long pid = platform::process::start({Module1::externalEditorPath, txtFile}, options);
  if (pid <= 0) {
    // The form's own editor stands in; the message says why.
    nodeservice::prtMessage(platform::process::notStartedText(Module1::externalEditorPath));
    externalTextPath.clear();
    return false;
  }
  externalEditorProcess = pid;
  TimerProcessChecker->start(100);
  return true;
}

void NodeSpecDefineForm::TimerProcessChecker_Timer() {
  if (!externalTextPath.empty() && platform::fileExists(externalTextPath)) {
    const auto t = modifiedTime(externalTextPath);
    if (t > externalTextTime) {
      externalTextTime = t;
      loadEditorText(externalTextPath);
      saveDefinition(true);
    }
  }
  if (externalEditorProcess <= 0) return;
  if (!platform::process::wait(externalEditorProcess, std::chrono::milliseconds(0))) return;
  // The editor program has ended; its text file stays in the temp folder.
  externalEditorProcess = 0;
  TimerProcessChecker->stop();
  saveDefinition(true);
  externalTextPath.clear();
  unloadForm();
}
