#include "model/ArchivePaths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "model/ProjectFolder.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"

namespace fs = std::filesystem;

namespace projectarchive {
namespace {

// A byte that continues a file or folder name.
bool continuesName(unsigned char c) {
  return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '~' || c >= 0x80;
}

// A folder name is at most this long (NAME_MAX): a "<parent>/<head>*" match
// never looks further.
constexpr size_t kNameMax = 255;

// The folders of `from` without trailing separators, the longest first, so
// that a folder inside another is matched whole.
std::vector<std::string> matchOrder(const std::vector<std::string>& from) {
  std::vector<std::string> folders;
  for (std::string f : from) {
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    if (!f.empty()) folders.push_back(f);
  }
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return folders;
}

// Replaces the folders in `text` onto `out` and answers how many bytes it
// consumed: all of them when `final`, else it stops at the first place where
// a match depends on bytes still to come (they arrive with the next piece).
// `replaced` is set when a folder was replaced.
size_t replaceSome(std::string_view text, const std::vector<std::string>& folders, const std::string& to, bool final,
                   std::string& out, bool& replaced) {
  // Bytes that begin no folder are copied in runs.
  std::array<bool, 256> begins{};
  for (const std::string& f : folders) begins[static_cast<unsigned char>(f[0])] = true;
  size_t i = 0;
  while (i < text.size()) {
    if (!begins[static_cast<unsigned char>(text[i])]) {
      size_t j = i + 1;
      while (j < text.size() && !begins[static_cast<unsigned char>(text[j])]) ++j;
      out.append(text, i, j - i);
      i = j;
      continue;
    }
    bool matched = false;
    for (const std::string& f : folders) {
      // "<folder>/Work_*": any folder whose name begins so.
      const bool anyName = f.back() == '*';
      const size_t head = anyName ? f.size() - 1 : f.size();
      const size_t available = text.size() - i;
      if (available < head) {
        if (!final && text.compare(i, available, f, 0, available) == 0) return i;
        continue;
      }
      if (text.compare(i, head, f, 0, head) != 0) continue;
      size_t end = i + head;
      if (anyName) {
        const size_t nameStart = end;
        while (end < text.size() && end - nameStart <= kNameMax && continuesName(static_cast<unsigned char>(text[end])))
          ++end;
        if (!final && end == text.size()) return i;
        if (end == nameStart) continue;
      }
      if (!final && end == text.size()) return i;
      if (end < text.size() && continuesName(static_cast<unsigned char>(text[end]))) continue;
      out += to;
      i = end;
      matched = replaced = true;
      break;
    }
    if (!matched) out += text[i++];
  }
  return i;
}

enum class Streamed { Text, Binary, Failed };

// Streams the file through the replacement a piece at a time: `sink` gets
// each replaced piece.  Binary when a NUL byte turns up (the pieces so far
// were given), Failed when the file cannot be read or the sink refuses;
// `replaced` tells whether anything changed.
Streamed streamReplaced(const std::string& path, const std::vector<std::string>& folders, const std::string& to,
                        bool& replaced, const std::function<bool(const std::string&)>& sink) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Streamed::Failed;
  std::string pending, out;
  std::vector<char> piece(1 << 20);
  replaced = false;
  for (;;) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (std::memchr(piece.data(), '\0', got)) return Streamed::Binary;
    pending.append(piece.data(), got);
    const bool final = got < piece.size();
    if (final && in.bad()) return Streamed::Failed;
    out.clear();
    const size_t used = replaceSome(pending, folders, to, final, out, replaced);
    pending.erase(0, used);
    if (sink && !sink(out)) return Streamed::Failed;
    if (final) return Streamed::Text;
  }
}

}  // namespace

std::string replaceFolders(const std::string& text, const std::vector<std::string>& from, const std::string& to) {
  std::string out;
  out.reserve(text.size());
  bool replaced = false;
  replaceSome(text, matchOrder(from), to, true, out, replaced);
  return out;
}

bool rewriteFolders(const std::string& folder, const std::vector<std::string>& from, const std::string& to) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_symlink(typeError) || !it->is_regular_file(typeError)) continue;
    if (!projectfolder::isDataFileName(it->path().filename().string())) files.push_back(it->path().string());
  }
  bool ok = !ec;
  const std::vector<std::string> folders = matchOrder(from);
  // A file at a time and a piece at a time, whatever its size: first read
  // through to see whether it is text and changes, then written anew beside
  // itself and renamed over it.
  for (const std::string& path : files) {
    bool replaced = false;
    const Streamed seen = streamReplaced(path, folders, to, replaced, nullptr);
    if (seen == Streamed::Failed) ok = false;
    if (seen != Streamed::Text || !replaced) continue;
    // In a scratch copy, as unpacked or linked: synced no more than the
    // files around it.
    platform::FileReplacement out(path, platform::FileReplacement::kKeepMode,
                                  platform::FileReplacement::Durability::WholeOnly);
    const bool written = out.ok() && streamReplaced(path, folders, to, replaced, [&](const std::string& piece) {
                                       out.write(piece);
                                       return out.ok();
                                     }) == Streamed::Text;
    if (!written || !out.commit()) ok = false;
  }
  return ok;
}

}  // namespace projectarchive
