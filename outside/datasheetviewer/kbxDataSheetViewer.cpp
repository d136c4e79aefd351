/*
 * Exposes the viewer window to automation callers as named properties and methods. The properties
 * only store settings; loadObject reads them, builds a ViewerWindow and keeps it, and Show brings
 * it up, so settings have to be given before loadObject to affect that window. Both disconnect and
 * the user closing the window lead to end(), which marks the object as ended and stops the server.
 * From then on invoke refuses every call.
 */
#include "outside/datasheetviewer/kbxDataSheetViewer.h"

#include <QDir>
#include <QIcon>
#include <filesystem>
#include <vector>

#include "platform/automation/Server.h"
#include "platform/qt/ScreenPlace.h"
#include "plugins/dslib/RowStoreRoot.h"

using automation::Args;
using automation::CallKind;
using automation::Variant;

namespace datasheetviewer {

namespace {

// The texts of a 1-based array argument, count of them.
std::vector<std::string> texts(const Variant& v, int count) {
  // The lower bound is added to each index, so an array starting at 1 or at 0 reads the same. An
  // argument that is no array gives an empty list, which loadObject then rejects by its size.
  std::vector<std::string> out;
  if (!v.isArray()) return out;
  const auto& a = v.array();
  for (int i = 0; i < count; ++i) out.push_back(a.at(a.lbound() + i).toString());
  return out;
}

std::vector<bool> flags(const Variant& v, int count) {
  std::vector<bool> out;
  if (!v.isArray()) return out;
  const auto& a = v.array();
  for (int i = 0; i < count; ++i) out.push_back(a.at(a.lbound() + i).toBool());
  return out;
}

// A viewer started without ROOTDIR keeps its row stores under the user root
// the caller named (the folder of its property file, or v_systemRoot), else
// under a folder of its own.
void ensureRootDir(const std::string& hint) {
  dslib::ensureRowStoreRoot(hint.empty() ? QDir::tempPath().toStdString() + "/kbxDataSheetViewer" : hint);
}

}  // namespace

kbxDataSheetViewer::kbxDataSheetViewer() {
  // The accessors keep raw pointers to this object's fields, so the object must stay at one
  // address for as long as its properties can be called.
  const auto text = [this](const char* name, std::string* field) {
    property(name, [field] { return Variant(*field); }, [field](const Variant& v) { *field = v.toString(); });
  };
  const auto flag = [this](const char* name, bool* field) {
    property(name, [field] { return Variant(*field); }, [field](const Variant& v) { *field = v.toBool(); });
  };
  property("v_number_format_f_digit", [this] { return Variant(digits_); },
           [this](const Variant& v) { digits_ = v.toInt(); });
  property("v_number_format_f_isE", [this] { return Variant(isE_); }, [this](const Variant& v) { isE_ = v.toInt(); });
  property("v_max_work_memory", [this] { return Variant(maxWorkMemory_); },
           [this](const Variant& v) { maxWorkMemory_ = v.toLong(); });
  property("v_message_window_max_char", [this] { return Variant(messageMaxChars_); },
           [this](const Variant& v) { messageMaxChars_ = v.toLong(); });
  text("v_systemIcon", &icon_);
  text("v_systemTemp", &temp_);
  text("v_systemTempDataSheetView", &tempDataSheetView_);
  text("v_systemDummyData", &dummyData_);
  text("v_systemRoot", &root_);
  text("v_systemCmd", &cmd_);
  text("v_systemWork", &work_);
  flag("v_isStandAloneVersion", &standAlone_);
  flag("v_disp_front_scrn_default", &frontDefault_);
  flag("doWindSizeFitting", &fitting_);
  method("setKBX", [this](Args& a) {
    kbx_ = a[0].toObject();
    return Variant();
  });
  method("setIconFileName", [this](Args& a) {
    iconFile_ = a[0].toString();
    return Variant();
  });
  method("loadObject", [this](Args& a) { return Variant(loadObject(a)); });
  method("Show", [this](Args&) {
    if (window_) {
      // Runs before the visibility test because a changed flag hides the window. Without a loaded
      // window, Show does nothing.
      window_->setOnFront(onFront_);
      // A new view opens in the middle of the screen, whole.
      if (!window_->isVisible()) platform::centreOnScreen(*window_);
      window_->show();
      window_->raise();
    }
    return Variant();
  });
  method("disconnect", [this](Args&) {
    end();
    return Variant();
  });
}

kbxDataSheetViewer::~kbxDataSheetViewer() {
  // Closing the window only hides it, so it is still there to delete after end(). The callback is
  // cleared first because it points to this object.
  if (window_) {
    window_->onClosed = nullptr;
    delete window_.data();
  }
}

Variant kbxDataSheetViewer::invoke(std::string_view name, CallKind kind, Args& args) {
  // A viewer whose window was closed has ended, as its server has.
  if (ended_) throw automation::Error(automation::kServerUnavailable, "the data-sheet viewer has ended");
  return Dispatch::invoke(name, kind, args);
}

bool kbxDataSheetViewer::loadObject(Args& a) {
  const int count = a[0].toInt();
  if (count < 1) return false;
  std::vector<SheetSpec> sheets;
  const auto paths = texts(a[1], count);
  const auto titles = texts(a[2], count);
  std::vector<bool> protect(count, true);
  // The argument count picks the layout. With six, a[3] is the property file, whose folder becomes
  // the root, and every sheet stays protected; with five, a[3] holds the protection flags and the
  // front setting comes from v_disp_front_scrn_default. A bare file name has an empty parent path,
  // so ensureRootDir falls back to the temporary folder.
  if (a.size() >= 6) {
    onFront_ = a[4].toBool();
    caption_ = a[5].toString();
    ensureRootDir(std::filesystem::path(a[3].toString()).parent_path().string());
  } else {
    ensureRootDir(root_);
    protect = flags(a[3], count);
    caption_ = a[4].toString();
    onFront_ = frontDefault_;
  }
  // Each list holds either count entries or none, so a short one means that its argument was not
  // an array.
  if (static_cast<int>(paths.size()) < count || static_cast<int>(titles.size()) < count ||
      static_cast<int>(protect.size()) < count)
    return false;
  for (int i = 0; i < count; ++i) sheets.push_back({paths[i], titles[i], protect[i]});

  auto* window = new ViewerWindow;
  NumberFormat format{digits_, isE_ != 0};
  // Only 1 to 99999 is passed on: 500 stays 500, while 100000 or a negative value becomes 0.
  const int64_t memory = maxWorkMemory_ > 0 && maxWorkMemory_ < 100000 ? maxWorkMemory_ : 0;
  // The new window is loaded before the old one is touched, so a failed load leaves the earlier
  // window in place.
  if (!window->load(sheets, format, memory)) {
    delete window;
    return false;
  }
  if (window_) {
    window_->onClosed = nullptr;
    delete window_.data();
  }
  window_ = window;
  window->setWindowTitle(QString::fromStdString(caption_.empty() ? "データビュー" : "データビュー - " + caption_));
  if (!iconFile_.empty()) window->setWindowIcon(QIcon(QString::fromStdString(iconFile_)));
  window->onClosed = [this] { end(); };
  return true;
}

void kbxDataSheetViewer::end() {
  if (ended_) return;
  // Set first, so that a second arrival, from disconnect or from the window, returns at once.
  ended_ = true;
  if (window_) {
    // Detached before close(), whose close event would otherwise call back into end().
    window_->onClosed = nullptr;
    window_->close();
  }
  kbx_.reset();
  automation::endServer();
}

}  // namespace datasheetviewer
