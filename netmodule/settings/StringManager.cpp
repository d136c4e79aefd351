/*
 * Edits strings in place by plain searching; the forms that return a copy take the text by value
 * and run the in-place form on it. A cut removes the separator together with the side it drops,
 * and an empty separator changes nothing. replaceTokensInPlace splits both lists with splitAtNul
 * and pairs them by index.
 */
#include "netmodule/settings/StringManager.h"

#include <vector>

namespace cvmodule::StringManager {
namespace {

// The last piece is added even when empty, so a trailing NUL gives an extra empty token and an
// empty list gives one empty token.
std::vector<std::string> splitAtNul(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t nul = list.find('\0', start);
    out.push_back(list.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
    if (nul == std::string::npos) return out;
    start = nul + 1;
  }
}

}  // namespace

bool isEmptyStr(const std::string& text) { return text.empty(); }

void trimRightToken(std::string& text, const std::string& token) {
  // An empty token would match at the end again and again without shortening the text, and the
  // loop would not finish.
  if (text.empty() || token.empty()) return;
  while (text.size() >= token.size() &&
         text.compare(text.size() - token.size(), token.size(), token) == 0)
    text.erase(text.size() - token.size());
}

void cutAfterFirst(std::string& text, const std::string& separator) {
  const size_t p = separator.empty() ? std::string::npos : text.find(separator);
  if (p != std::string::npos) text.erase(0, p + separator.size());
}

std::string getRightOfFirst(std::string text, const std::string& separator) {
  cutAfterFirst(text, separator);
  return text;
}

void cutBeforeLast(std::string& text, const std::string& separator) {
  const size_t p = separator.empty() ? std::string::npos : text.rfind(separator);
  if (p != std::string::npos) text.erase(p);
}

std::string getLeftOfLast(std::string text, const std::string& separator) {
  cutBeforeLast(text, separator);
  return text;
}

void cutAfterLast(std::string& text, const std::string& separator) {
  // rfind places an empty separator at the end of the text, so without this test everything would
  // be erased.
  const size_t p = separator.empty() ? std::string::npos : text.rfind(separator);
  if (p != std::string::npos) text.erase(0, p + separator.size());
}

std::string getRightOfLast(std::string text, const std::string& separator) {
  cutAfterLast(text, separator);
  return text;
}

void cutBeforeFirst(std::string& text, const std::string& separator) {
  const size_t p = separator.empty() ? std::string::npos : text.find(separator);
  if (p != std::string::npos) text.erase(p);
}

void replaceTokensInPlace(std::string& text, const std::string& from, const std::string& to) {
  if (text.empty() || from.empty()) return;
  const auto fromTokens = splitAtNul(from);
  const auto toTokens = splitAtNul(to);
  if (toTokens.size() < fromTokens.size()) return;
  // An empty token would match without moving i forward, and the walk below would not end.
  for (const auto& t : fromTokens)
    if (t.empty()) return;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    // The lowest index wins where several tokens match. Replaced text is not scanned again, so
    // pairing a with b and b with a turns "ab" into "ba".
    for (size_t k = 0; k < fromTokens.size(); ++k) {
      if (text.compare(i, fromTokens[k].size(), fromTokens[k]) == 0) {
        out += toTokens[k];
        i += fromTokens[k].size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  text = std::move(out);
}

std::string replaceTokens(std::string text, const std::string& from, const std::string& to) {
  replaceTokensInPlace(text, from, to);
  return text;
}

}  // namespace cvmodule::StringManager
