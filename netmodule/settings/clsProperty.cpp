/*
 * Stores the module's settings as text in an ini file, through the platform's profile functions.
 * Constructing a store makes the settings file with its defaults when it is missing; the
 * save...Defaults functions write them through writeDefaults, which uses a store of its own. Each
 * successful write or deletion emits OnPropertyChange with the section concerned, so listeners can
 * read that section again.
 */
#include "netmodule/settings/clsProperty.h"

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/modUtility.h"
#include "platform/Encoding.h"
#include "platform/Profile.h"

namespace cvmodule {
namespace {

constexpr size_t kValueBuffer = 255;  // so at most 254 bytes of text

// Writes only the listed keys, and a key that fails does not stop the ones after it.
void writeDefaults(const std::string& path, const std::string& section,
                   std::initializer_list<std::pair<const char*, std::string>> values) {
  // The constructor works on settingsFilePath() before setPath takes effect, so a missing settings
  // file is made there even when path names another file.
  clsProperty store;
  store.setPath(path);
  for (const auto& [key, value] : values) store.SetValue(key, value, section);
}

}  // namespace

std::string settingsFilePath() { return homePath() + "/CVModule.ini"; }

clsProperty::clsProperty(QObject* parent) : QObject(parent), path_(settingsFilePath()) {
  if (modUtility::fileExists(path_)) return;
  std::error_code ec;
  std::filesystem::create_directories(homePath(), ec);
  // The empty file must exist before the defaults are saved: each writeDefaults call constructs
  // another clsProperty, which returns early only because it finds the file. Without it the
  // constructors would call each other without end, which is also why a failed write returns here.
  if (!platform::writeFileBytes(path_, "")) return;
  saveSystemDefaults(path_);
  saveProjectDefaults(path_);
  saveInferenceDefaults(path_);
  saveLearningDefaults(path_);
  saveMiscDefaults(path_);
}

std::string clsProperty::Value(const std::string& key) const { return GetValue(key); }

void clsProperty::setValue(const std::string& key, const std::string& value) {
  SetValue(key, value);
  emit OnPropertyChange(QString::fromStdString(section_));
}

bool clsProperty::SetValue(const std::string& key, const std::string& value,
                           const std::string& section, const std::string& path) {
  const std::string s = sectionOr(section);
  if (!platform::profile::writeString(s, key, value, pathOr(path))) return false;
  emit OnPropertyChange(QString::fromStdString(s));
  return true;
}

std::string clsProperty::GetValue(const std::string& key, const std::string& section,
                                  const std::string& defaultValue, const std::string& path) const {
  // The read leaves room for far more than is kept, so that cutAtCharacter makes the cut and no
  // character is split: of 100 three-byte characters, 84 remain (252 bytes), as the 85th would
  // pass 254.
  const std::string v = platform::profile::getString(sectionOr(section), key, defaultValue,
                                                     pathOr(path), 1 << 16);
  return cutAtCharacter(v, kValueBuffer - 1);
}

bool clsProperty::DeleteKey(const std::string& key, const std::string& section,
                            const std::string& path) {
  const std::string s = sectionOr(section);
  // A null value asks for the key to be removed; an empty string would be written as a value.
  if (!platform::profile::writeString(s, key, std::nullopt, pathOr(path))) return false;
  emit OnPropertyChange(QString::fromStdString(s));
  return true;
}

// The section is passed on as given, without sectionOr, so leaving it empty does not select the
// store's current section.
bool clsProperty::DeleteSection(const std::string& section, const std::string& path) {
  if (!platform::profile::writeString(section, std::nullopt, std::nullopt, pathOr(path)))
    return false;
  emit OnPropertyChange(QString::fromStdString(section));
  return true;
}

void saveSystemDefaults(const std::string& path) {
  // A fresh file limits the log to 10000 lines; the logger's own 1000000 applies only when the
  // stored value is missing or not usable.
  writeDefaults(path, "log",
                {{"path", homePath() + "/CVModule.log"}, {"lines", "10000"}, {"level", "Info"}});
}

void saveProjectDefaults(const std::string& path) {
  writeDefaults(path, "prjwnd", {{"bgcolor", "16777088"}});
  writeDefaults(path, "node",
                {{"bgcolor", "12648447"},
                 {"fgcolor", "0"},
                 {"font", "False,False,ＭＳ Ｐゴシック,9"},
                 {"size", "80,40"}});
  writeDefaults(path, "link", {{"fgcolor", "0"}, {"width", "2"}});
}

void saveInferenceDefaults(const std::string& path) {
  writeDefaults(path, "inference",
                {{"algo", "Modified Systematic Sampling Method"},
                 {"param", "Sample,1000"},
                 {"hidden", ""}});
}

void saveLearningDefaults(const std::string& path) {
  writeDefaults(path, "learning",
                {{"max_parents", "5"},
                 {"info_type", "AIC"},
                 {"info_thrs", "1"},
                 {"qm_type", "CHM"},
                 {"qm_thrs", "0.0"}});
}

void saveMiscDefaults(const std::string& path) { writeDefaults(path, "misc", {{"num_prec", "4"}}); }

}  // namespace cvmodule
