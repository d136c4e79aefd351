/*
 * Stands between the module and the engine's result codes: checkHr takes the thread's error
 * information and lets the call pass, keeps a notice, or throws. Texts of known learning-library
 * refusals are recognised by matching them against the engine's own message forms, and their
 * inserts are put into the module's wording. Notices gather in one list until takeEngineNotices
 * empties it.
 */
#include "netmodule/commands/EngineCall.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"
#include "netmodule/settings/EngineMessages.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "platform/CsvText.h"

namespace cvmodule {

namespace {

// The texts that fill the engine's message id to give text, or nullopt
// when text is not that message.
std::optional<std::vector<std::string>> messageTexts(int id, const std::string& text) {
  // The form is cut at each "%s". "File %s, row %s." gives the pieces "File ", ", row " and ".";
  // the text "File a.csv, row 3." then yields "a.csv" and "3".
  const std::optional<std::string> form = cvapi::loadMessageText(id);
  if (!form) return std::nullopt;
  std::vector<std::string> pieces;
  for (size_t at = 0;;) {
    const size_t hole = form->find("%s", at);
    pieces.push_back(form->substr(at, hole == std::string::npos ? std::string::npos : hole - at));
    if (hole == std::string::npos) break;
    at = hole + 2;
  }
  if (text.compare(0, pieces.front().size(), pieces.front()) != 0) return std::nullopt;
  std::vector<std::string> texts;
  size_t at = pieces.front().size();
  for (size_t i = 1; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    size_t next = text.find(pieces[i], at);
    // The last piece is matched at the end of the text, so a last insert may itself contain that
    // piece. An empty last piece, from a form ending in "%s", lets the insert take all the rest.
    if (last) next = text.size() >= at + pieces[i].size() ? text.size() - pieces[i].size() : std::string::npos;
    if (next == std::string::npos || next < at || text.compare(next, pieces[i].size(), pieces[i]) != 0)
      return std::nullopt;
    texts.push_back(text.substr(at, next - at));
    at = next + pieces[i].size();
  }
  // Also covers a form without "%s", which must then equal the whole text.
  if (at != text.size()) return std::nullopt;
  return texts;
}

// Text that does not start with a number counts as 0.
size_t count(const std::string& text) { return static_cast<size_t>(std::strtoull(text.c_str(), nullptr, 10)); }

}  // namespace

std::string moduleTextOfEngine(const std::string& text) {
  // The learning library's refusals of its data: messages 710 to 713.
  if (auto t = messageTexts(710, text)) return modUtility::formatMsg(loadResString(190), *t);
  if (auto t = messageTexts(711, text)) return modUtility::formatMsg(loadResString(191), *t);
  // The size is checked because the inserts are used by index up to 4.
  if (auto t = messageTexts(712, text); t && t->size() == 5) {
    platform::CsvWidthCheck rows;
    rows.firstLine = count((*t)[1]);
    rows.firstFields = count((*t)[2]);
    rows.width = count((*t)[3]);
    rows.ragged = count((*t)[4]) + 1;
    return platform::csvRaggedText((*t)[0], rows);
  }
  if (auto t = messageTexts(713, text); t && t->size() == 2)
    return platform::csvErrorText((*t)[0], count((*t)[1]), loadResString(192));
  return text;
}

namespace {

std::vector<std::string>& pendingNotices() {
  static std::vector<std::string> notices;
  return notices;
}

}  // namespace

std::vector<std::string> takeEngineNotices() {
  std::vector<std::string> notices;
  // The swap leaves the kept list empty, so a notice is handed out once.
  notices.swap(pendingNotices());
  return notices;
}

void checkHr(cvapi::HRESULT hr) {
  // Taken before hr is looked at, so that a success drops it too.
  std::optional<cvapi::ErrorInfo> info = cvapi::takeErrorInfo();
  // A success with a text is a notice on a result that was still given.
  if (hr == cvapi::S_FALSE && info && !info->description.empty()) {
    const std::string shown = userText(info->description);
    modSingleton::getLogger().Log(LogWarning, shown);
    if (shown != info->description) modSingleton::getLogger().Log(LogInfo, info->source + ": " + info->description);
    pendingNotices().push_back(shown);
    return;
  }
  // S_FALSE without a description is also a success and ends here.
  if (cvapi::succeeded(hr)) return;
  if (!info || info->description.empty()) throw EngineError(hr, "Automation error", info ? info->source : "");
  const std::string shown = moduleTextOfEngine(info->description);
  // The engine's own words stay in the log.
  if (shown != info->description) modSingleton::getLogger().Log(LogError, info->source + ": " + info->description);
  throw EngineError(hr, shown, info->source);
}

}  // namespace cvmodule
