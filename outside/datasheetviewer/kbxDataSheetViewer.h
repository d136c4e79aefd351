#pragma once
// myDataSheetViewer.kbxDataSheetViewer (and, for the optimisation edition,
// kbxDataSheetView.dataSheetView): the data-sheet viewer as an automation
// object.  loadObject takes the sheets (six arguments: count, paths,
// titles, property file, bring-to-front flag, caption; five: count, paths,
// titles, protected flags, caption; arrays 1-based), Show shows the window,
// disconnect closes it.  Closing the window ends the object: its members
// then fail as those of a server that has gone.
#include <QPointer>
#include <memory>
#include <string>

#include "outside/datasheetviewer/ViewerWindow.h"
#include "platform/automation/Dispatch.h"

namespace datasheetviewer {

inline constexpr const char* kViewerProgId = "myDataSheetViewer.kbxDataSheetViewer";
inline constexpr const char* kZeltoViewerProgId = "kbxDataSheetView.dataSheetView";

class kbxDataSheetViewer : public automation::Dispatch {
 public:
  kbxDataSheetViewer();
  ~kbxDataSheetViewer() override;

  automation::Variant invoke(std::string_view name, automation::CallKind kind, automation::Args& args) override;

  ViewerWindow* window() const { return window_.data(); }
  bool ended() const { return ended_; }

 private:
  bool loadObject(automation::Args& a);
  void end();

  QPointer<ViewerWindow> window_;
  std::string caption_;
  bool onFront_ = false;
  bool ended_ = false;
  // The v_… settings, kept as given.
  int16_t digits_ = 0, isE_ = 0;
  int32_t maxWorkMemory_ = 0, messageMaxChars_ = 0;
  std::string icon_, temp_, tempDataSheetView_, dummyData_, root_, cmd_, work_, iconFile_;
  bool standAlone_ = true, frontDefault_ = false, fitting_ = false;
  automation::ObjectPtr kbx_;
};

}  // namespace datasheetviewer
