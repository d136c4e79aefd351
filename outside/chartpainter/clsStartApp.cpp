/*
 * Exposes the chart window to automation clients. The constructor registers the named methods and
 * properties, whose handlers store settings in members; loadFiles and StartApp then pass the
 * stored paths to open. That method loads the table, picks the choice, creates or reuses the
 * window and connects it to the settings file. Settings must therefore be made before either call.
 */
#include "outside/chartpainter/clsStartApp.h"

#include <QDir>
#include <QIcon>

#include "platform/automation/Server.h"
#include "plugins/dslib/RowStoreRoot.h"

using automation::Args;
using automation::Variant;

namespace chartpainter {

clsStartApp::clsStartApp() {
  // Each setting is a property that can also be called with its value.
  const auto setting = [this](const char* name, std::string* field) {
    // Called without an argument, it returns the current value. The handler holds a pointer to the
    // member and must not outlive this object.
    method(name, [field](Args& a) {
      if (a.size() > 0) *field = a[0].toString();
      return Variant(*field);
    });
    propertyPut(name, [field](const Variant& v) { *field = v.toString(); });
  };
  setting("setDllPath", &dllPath_);
  setting("setResPath", &resPath_);
  setting("setHelpPath", &helpPath_);
  setting("setUserRoot", &userRoot_);
  setting("setIconFilePath", &iconFile_);
  setting("setFilePath", &filePath_);
  setting("setParFilePath", &parFilePath_);
  method("setMaxMemory", [this](Args& a) {
    if (a.size() > 0) maxMemory_ = a[0].toLong();
    return Variant(static_cast<int32_t>(maxMemory_));
  });
  propertyPut("setMaxMemory", [this](const Variant& v) { maxMemory_ = v.toLong(); });
  method("loadFiles", [this](Args& a) {
    // Checked before anything is stored, so a wrong call leaves both paths as they were.
    if (a.size() < 2) throw automation::Error(automation::kWrongArgumentCount, "loadFiles needs two paths");
    filePath_ = a[0].toString();
    parFilePath_ = a[1].toString();
    return Variant(open(filePath_, parFilePath_, true));
  });
  method("StartApp", [this](Args&) { return Variant(open(filePath_, parFilePath_, false)); });
}

clsStartApp::~clsStartApp() {
  // The QPointer turns null by itself when a closed window has been deleted.
  if (!window_) return;
  // onClosed stays set, so closing a window left open still ends the server.
  window_->onChoiceChanged = nullptr;
  if (!window_->isVisible()) delete window_.data();
}

bool clsStartApp::open(const std::string& dataPath, const std::string& settingsPath, bool keptChoice) {
  // Started without ROOTDIR, the row stores go under the user root given.
  dslib::ensureRowStoreRoot(userRoot_.empty() ? QDir::tempPath().toStdString() + "/ChartPainter" : userRoot_);
  ChartTable table;
  // The memory setting is in megabytes; an unusable one leaves the default.
  const int64_t memory = maxMemory_ > 0 && maxMemory_ < 100000 ? maxMemory_ : 0;
  // On failure a window already open keeps its chart.
  if (dataPath.empty() || !table.load(dataPath, memory, error_)) {
    if (dataPath.empty()) error_ = "no data file";
    return false;
  }
  ChartChoice choice = defaultChoice(table);
  if (keptChoice && !settingsPath.empty())
    if (auto kept = readChoice(settingsPath)) choice = *kept;

  if (!window_) {
    window_ = new ChartWindow;
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->onClosed = [] { automation::endServer(); };
  }
  if (!iconFile_.empty()) window_->setWindowIcon(QIcon(QString::fromStdString(iconFile_)));
  // Drops the callback of an earlier call, which would go on writing to the former settings file
  // if no path is given now.
  window_->onChoiceChanged = nullptr;
  window_->open(std::move(table), choice);
  if (!settingsPath.empty()) {
    // Stores the fitted choice, so the file matches what is shown. The callback has its own copy
    // of the path, so a later setParFilePath does not redirect it.
    writeChoice(settingsPath, window_->choice());
    window_->onChoiceChanged = [settingsPath](const ChartChoice& c) { writeChoice(settingsPath, c); };
  }
  window_->show();
  window_->raise();
  return true;
}

}  // namespace chartpainter
