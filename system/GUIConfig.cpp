/*
 * Reads the defaults file strictly in order, storing each value as soon as it converts, so the
 * position of a line alone decides its meaning. After the fixed values comes the extension table,
 * which getActiveXName searches later, asking the installed chooser when several records match.
 * One process-wide object and one chooser are kept here at file level.
 */
#include "system/GUIConfig.h"

#include <optional>

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "system/FlowHost.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"
#include "platform/TextConvert.h"
#include "system/initGSUtil.h"

namespace {
GUIConfig::ExtensionChooser g_chooser;
std::unique_ptr<GUIConfig> g_config;

// Reads the value lines of the defaults file one by one; a missing line or a
// value that does not convert ends the reading.
class LineReader {
 public:
  explicit LineReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool atEnd() const { return next_ >= lines_.size(); }
  std::optional<std::string> line() {
    if (atEnd()) return std::nullopt;
    return lines_[next_++];
  }
  // Skips a label line, then reads the value line.
  std::optional<std::string> value() {
    // The label's text is not looked at, only its presence; a label at the very end of the file
    // gives no value.
    if (!line()) return std::nullopt;
    return line();
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};
}  // namespace

GUIConfig::GUIConfig() { setDefaultFromFile(platform::programFolder()); }

GUIConfig::GUIConfig(const std::string& folder) { setDefaultFromFile(folder); }

void GUIConfig::resetToDefault() {
  // Only these two colours have a remembered file value, since only they have setters that change
  // them at run time.
  projectBoardBackColor_ = projectBoardBackColorRead_;
  iconArrowColorNormal_ = iconArrowColorNormalRead_;
}

bool GUIConfig::setDefaultFromFile(const std::string& folder) {
  readCompletely_ = readFile(folder);
  return readCompletely_;
}

bool GUIConfig::readFile(const std::string& folder) {
  std::string dir = platform::toSlashPath(folder);
  // An empty folder gets no slash, so the name is then relative to the current directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  auto lines = platform::readTextLines(dir + kFileName);
  if (!lines) return false;
  LineReader in(std::move(*lines));
  if (!in.line()) return false;  // heading

  auto readColor = [&](int32_t& field) {
    auto v = in.value();
    // The field is written only after a successful conversion, so a bad value leaves the earlier
    // one in place.
    auto n = v ? platform::parseLong(*v) : std::nullopt;
    if (!n) return false;
    field = *n;
    return true;
  };
  auto readString = [&](std::string& field) {
    auto v = in.value();
    if (!v) return false;
    field = *v;
    return true;
  };
  auto readBool = [&](bool& field) {
    auto v = in.value();
    auto b = v ? platform::parseBool(*v) : std::nullopt;
    if (!b) return false;
    field = *b;
    return true;
  };

  if (!readColor(mainFormBackColor_)) return false;
  if (!readColor(projectBoardBackColor_)) return false;
  // Copied right after its own read, so the reset value is right even if a later line stops the
  // reading.
  projectBoardBackColorRead_ = projectBoardBackColor_;
  if (!readColor(iconArrowColorNormal_)) return false;
  iconArrowColorNormalRead_ = iconArrowColorNormal_;
  if (!readColor(iconArrowColorSelect_)) return false;
  if (!readString(appTitle_)) return false;
  if (!readString(helpFileName_)) return false;
  if (!readString(formIconFileName_)) return false;
  if (!readString(versionNumber_)) return false;
  {
    auto v = in.value();
    auto n = v ? platform::parseLong(*v) : std::nullopt;
    // Checked before the cast, which would otherwise change the number: 40000 does not fit int16_t
    // and ends the reading.
    if (!n || *n < INT16_MIN || *n > INT16_MAX) return false;
    numberFormatFDigit_ = static_cast<int16_t>(*n);
  }
  if (!readBool(useSplus_)) return false;
  if (!readBool(dataImportFormShow_)) return false;
  if (!in.value()) return false;  // line 25: read, the notice flag starts false
  shinChokuShow_ = false;
  if (!readBool(viewDataWindSizeFitting_)) return false;
  if (!readString(notUsed_)) return false;
  {
    auto v = in.value();
    if (!v) return false;
    objBrowserTopLevel_ = Module2::splitByComma(*v);
  }

  auto marker = in.line();
  if (!marker) return false;
  if (*marker == kMarkerLine) {
    m_MessageBox_Fixed = true;
  } else {
    auto v = in.line();
    auto b = v ? platform::parseBool(*v) : std::nullopt;
    if (!b) return false;
    m_MessageBox_Fixed = *b;
    if (!in.line()) return false;  // the marker line; its text is not compared
  }

  // Cleared only here, so a reading that stopped earlier keeps the previous table.
  extensions_.clear();
  extensions_.reserve(kMaxExtensionRecords);
  while (!in.atEnd()) {
    std::string extension = *in.line();
    // A blank extension line ends the table normally; whatever follows is ignored.
    if (platform::trimBlanks(extension).empty()) break;
    auto caption = in.line();
    auto progId = caption ? in.line() : std::nullopt;
    if (!progId) return false;  // a record cut short by the end of the file
    // Record 201 is still read in full before it is dropped, and the reading counts as complete.
    if (extensions_.size() >= static_cast<size_t>(kMaxExtensionRecords)) break;
    extensions_.push_back({std::move(extension), std::move(*caption), std::move(*progId)});
  }
  return true;
}

std::string GUIConfig::getActiveXName(const std::string& extension, PrjFlow* flow) const {
  // Pointers into extensions_ stay valid because this const method does not change the table.
  std::vector<const ExtensionRecord*> matches;
  for (const auto& r : extensions_)
    if (r.extension == extension) matches.push_back(&r);
  if (matches.empty()) return {};
  if (matches.size() == 1) return matches.front()->progId;
  std::vector<std::string> captions;
  for (const auto* r : matches) captions.push_back(r->caption);
  if (flow)
    if (shell::FlowHost* host = shell::flowHost()) host->setFocus(*flow);
  if (!g_chooser) return {};
  int chosen = g_chooser(captions);
  // Covers the -1 of a closed list as well as an index beyond the captions.
  if (chosen < 0 || chosen >= static_cast<int>(matches.size())) return {};
  return matches[chosen]->progId;
}

void GUIConfig::setShinChokuShowFlag(bool flag) {
  if (flag) initGS::createSplashMsg();
  else initGS::unloadSplashMsg();
  shinChokuShow_ = flag;
}

void GUIConfig::setExtensionChooser(ExtensionChooser chooser) { g_chooser = std::move(chooser); }

GUIConfig* theGUIConfig() { return g_config.get(); }
void setTheGUIConfig(std::unique_ptr<GUIConfig> config) { g_config = std::move(config); }

void useProgramFolderLook() {
  if (!g_config) g_config = std::make_unique<GUIConfig>();
  // Only an empty path is filled in, so an icon folder set earlier wins.
  if (initGS::systemIcon.empty()) initGS::systemIcon = platform::programFolder() + "/Icon";
}
