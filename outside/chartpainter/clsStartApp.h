#pragma once
// ChartPainter.clsStartApp: the chart program as an automation object.
// The caller sets the folders and settings (setDllPath, setResPath,
// setHelpPath, setMaxMemory, setUserRoot, setIconFilePath), then either
// loadFiles (data file, settings file), which opens the chart with the
// choice kept in the settings file, or setFilePath, setParFilePath and
// StartApp, which opens it with a fresh choice.  Every choice made in the
// window is kept in the settings file.
#include <QPointer>
#include <string>

#include "outside/chartpainter/ChartWindow.h"
#include "platform/automation/Dispatch.h"

namespace chartpainter {

inline constexpr const char* kProgId = "ChartPainter.clsStartApp";

class clsStartApp : public automation::Dispatch {
 public:
  clsStartApp();
  // A window still shown outlives its object: it stays open until the
  // user closes it (the program then ends).
  ~clsStartApp() override;

  ChartWindow* window() const { return window_.data(); }
  const std::string& lastError() const { return error_; }

 private:
  bool open(const std::string& dataPath, const std::string& settingsPath, bool keptChoice);

  QPointer<ChartWindow> window_;
  std::string dllPath_, resPath_, helpPath_, userRoot_, iconFile_, filePath_, parFilePath_;
  int64_t maxMemory_ = 0;
  std::string error_;
};

}  // namespace chartpainter
