#pragma once
// The property store over the module's settings file CVModule.ini: a current
// file path and section through which the module reads and writes settings.
#include <QObject>
#include <string>

namespace cvmodule {

class clsProperty : public QObject {
  Q_OBJECT
 public:
  // path = the home folder + "/CVModule.ini"; a missing file is made there
  // holding the defaults of every section.
  explicit clsProperty(QObject* parent = nullptr);

  const std::string& path() const { return path_; }
  void setPath(const std::string& path) { path_ = path; }
  const std::string& Section() const { return section_; }
  void setSection(const std::string& section) { section_ = section; }

  // Value get: the key of the current section, "" when missing.
  std::string Value(const std::string& key) const;
  // Value let: writes, then signals the current section whatever the write
  // gave (a successful write signals twice).
  void setValue(const std::string& key, const std::string& value);

  // An empty section or path means the current one.
  bool SetValue(const std::string& key, const std::string& value, const std::string& section = "",
                const std::string& path = "");
  // The value cut to 254 bytes between characters, or the default.
  std::string GetValue(const std::string& key, const std::string& section = "",
                       const std::string& defaultValue = "", const std::string& path = "") const;
  bool DeleteKey(const std::string& key, const std::string& section = "",
                 const std::string& path = "");
  bool DeleteSection(const std::string& section, const std::string& path = "");

 signals:
  void OnPropertyChange(const QString& section);

 private:
  std::string sectionOr(const std::string& s) const { return s.empty() ? section_ : s; }
  std::string pathOr(const std::string& p) const { return p.empty() ? path_ : p; }
  std::string path_;
  std::string section_;
};

// The settings file in the home folder.
std::string settingsFilePath();

// The defaults of a new settings file, one writer per section group, in the
// order a new file gets them: log; prjwnd, node, link; inference; learning;
// misc.  Each writes through its own store on the given file.
void saveSystemDefaults(const std::string& path);
void saveProjectDefaults(const std::string& path);
void saveInferenceDefaults(const std::string& path);
void saveLearningDefaults(const std::string& path);
void saveMiscDefaults(const std::string& path);

}  // namespace cvmodule
