#include "execution/RunEditorForm.h"

#include <QTimer>
#include <optional>

#include "execution/RunServices.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOCommon.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "model/NodeServices.h"
#include "platform/Process.h"
#include "platform/ProgramRun.h"
#include "platform/TempName.h"

namespace fs = std::filesystem;

namespace {

std::optional<fs::file_time_type> modifiedTime(const std::string& path) {
  std::error_code ec;
  auto time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return time;
}

}  // namespace

RunEditorForm::RunEditorForm() : m_Timer_processChecker(std::make_unique<QTimer>()) {
  m_Timer_processChecker->setObjectName("m_Timer_processChecker");
  QObject::connect(m_Timer_processChecker.get(), &QTimer::timeout, [this] { m_Timer_processChecker_Timer(); });
}

RunEditorForm::~RunEditorForm() = default;

bool RunEditorForm::startEditor(const std::string& editorPath, qelNode* node) {
  if (!node || !platform::fileExists(editorPath) || node->capType != nodekind::OptimisationModel) return false;
  const std::string model = node->myNodeZeltoModelDefPathName();
  if (!platform::fileExists(model)) return false;
  return launchEditor(editorPath, fs::absolute(model).string(), node);
}

bool RunEditorForm::startEditor02(const std::string& editorPath, const std::string& filePath) {
  if (!platform::fileExists(editorPath) || !platform::fileExists(filePath)) return false;
  return launchEditor(editorPath, filePath, nullptr);
}

bool RunEditorForm::launchEditor(const std::string& editorPath, const std::string& filePath, qelNode* node) {
  if (!platform::fileExists(editorPath) || !platform::fileExists(filePath)) return false;
  filePath_ = filePath;
  fileTime_ = modifiedTime(filePath).value_or(fs::file_time_type{});
  node_ = node;
  platform::process::StartOptions options;
  options.hidden = false;
  options.outlivesStarter = true;  // the user's editor stays when the workbench ends
  const long pid = platform::process::start({editorPath, filePath}, options);
  if (pid <= 0) {
    nodeservice::prtMessage(platform::process::notStartedText(editorPath));
    return false;
  }
  process_ = pid;
  m_Timer_processChecker->start(100);
  return true;
}

void RunEditorForm::m_Timer_processChecker_Timer() {
  if (platform::fileExists(filePath_)) {
    const auto time = modifiedTime(filePath_);
    if (time && *time > fileTime_) {
      fileTime_ = *time;
      if (node_ && node_->capType == nodekind::OptimisationModel && !copyBackModelFile(node_, filePath_))
        NodeIOCommon::NodeIOCommon_showMessage("internal error : RunEditorForm::m_Timer_processChecker_Timer()");
    }
  }
  // An editor that has ended, or whose process can no longer be tested, ends
  // the watch.
  if (process_ != 0 && !platform::process::isRunning(process_)) {
    process_ = 0;
    m_Timer_processChecker->stop();
  }
}

bool RunEditorForm::isWatching() const { return m_Timer_processChecker->isActive(); }

bool RunEditorForm::copyBackModelFile(qelNode* node, const std::string& filePath) {
  if (!node || !platform::fileExists(filePath)) return false;
  // Through a copy of its own, so the editor's file is read once and the
  // model file is written from a file nobody else holds.
  std::error_code ec;
  const std::string copy = platform::getTempFileName(fs::current_path(ec).string(), "kbx");
  if (copy.empty()) return false;
  // Both copies keep the saved file's time: the model file may be the file
  // watched, and a copy stamped "now" would look like the next save.
  const auto saved = modifiedTime(filePath);
  const std::string model = node->myNodeZeltoModelDefPathName();
  bool copied = saved && fs::copy_file(filePath, copy, fs::copy_options::overwrite_existing, ec) &&
                fs::copy_file(copy, model, fs::copy_options::overwrite_existing, ec);
  if (copied) fs::last_write_time(model, *saved, ec);
  fs::remove(copy, ec);
  if (!copied) return false;
  node->funForgetResult(true, false);
  if (NodeFlowWindow* flow = node->getPrjFlow()) {
    if (auto& refresh = execution::runServices().refreshIcon) refresh(flow);
    flow->reCreateAllArrow();
  }
  return true;
}
