#pragma once
// A reusable open / save file dialog: the caller sets a filter
// ("description|pattern|..."), a default extension, a title and options,
// shows it and reads the chosen path back.
#include <cstdint>
#include <string>

class QWidget;

namespace cvmodule {

inline constexpr int32_t OFN_READONLY = 0x1;
inline constexpr int32_t OFN_HIDEREADONLY = 0x4;
inline constexpr int32_t OFN_ALLOWMULTISELECT = 0x200;
inline constexpr int32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr int32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr int32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr int32_t OFN_EXPLORER = 0x80000;

class FileSelectDialog {
 public:
  const std::string& DefaultExtension() const { return defaultExtension_; }
  void setDefaultExtension(const std::string& NewValue) { defaultExtension_ = NewValue; }
  // Recomputed from ReadOnly and MultiSelect each time the dialog shows.
  int32_t flags() const { return flags_; }
  void setFlags(int32_t NewValue) { flags_ = NewValue; }
  // The initial file name before showing, the chosen path afterwards: the
  // full path, or "folder|name|name..." after choosing several files.
  const std::string& FilePath() const { return filePath_; }
  const std::string& Filter() const { return filter_; }
  void setFilter(const std::string& NewValue) { filter_ = NewValue; }
  int16_t FilterIndex() const { return filterIndex_; }
  void setFilterIndex(int16_t NewValue) { filterIndex_ = NewValue; }
  bool ReadOnly() const { return readOnly_; }
  void setReadOnly(bool NewValue) { readOnly_ = NewValue; }
  bool MultiSelect() const { return multiSelect_; }
  void setMultiSelect(bool NewValue) { multiSelect_ = NewValue; }
  const std::string& Title() const { return title_; }
  void setTitle(const std::string& NewValue) { title_ = NewValue; }
  bool Canceled() const { return canceled_; }

  // True when the user chose a file.
  bool ShowOpenDialog(QWidget* OwnerForm = nullptr);
  bool ShowSaveDialog(QWidget* OwnerForm = nullptr);
  // The filter becomes the whole text of the file ("" when unreadable).
  void LoadFilterFromFile(const std::string& FilePath);

  // The flags the dialog itself gets: the object's flags plus the must-exist
  // bits of an open dialog or the overwrite prompt of a save dialog.
  int32_t dialogFlags(bool save) const;

 private:
  bool show(QWidget* owner, bool save);
  std::string defaultExtension_;
  int32_t flags_ = OFN_EXPLORER;
  std::string filePath_;
  std::string filter_;
  int16_t filterIndex_ = 0;
  bool readOnly_ = false;
  bool multiSelect_ = false;
  std::string title_;
  bool canceled_ = false;
};

}  // namespace cvmodule
