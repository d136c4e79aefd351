#include "platform/Encoding.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Cp932Text.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/Utf8Check.h"

namespace platform {

std::string utf8With(std::string_view bytes, std::string_view bad) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = utf8SequenceLength(bytes, i);
    if (len == 0) {
      // Only one byte is passed over, so a valid character right after a broken lead byte is still
      // found.
      out += bad;
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

namespace {
// Converts with iconv; each byte it stops at becomes `bad`, which is copied as it stands and so
// must already be in the target encoding.
std::string convert(const char* to, const char* from, std::string_view in, std::string_view bad = "?") {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // The C library has no such conversion: the text goes on as it came.
    logFailure(std::string("no conversion from ") + from + " to " + to + ": " + std::strerror(errno));
    return std::string(in);
  }
  std::string out;
  // A first guess only: 10 input bytes get 56 bytes of room, and the loop doubles it when iconv
  // reports E2BIG.
  out.resize(in.size() * 4 + 16);
  char* inp = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // The resize may move the buffer, so the write position is kept as an offset and the pointer
      // made anew from it.
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // Invalid or incomplete sequence: write the stand-in and skip one byte.
    if (outLeft < bad.size()) {
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
    }
    std::memcpy(outp, bad.data(), bad.size());
    outp += bad.size();
    outLeft -= bad.size();
    // iconv leaves inp at the start of the sequence it refused, so dropping one byte lets the next
    // round try again from the following one.
    ++inp;
    --inLeft;
  }
  // Cuts off the unused room; without this the text would end in zero bytes.
  out.resize(static_cast<size_t>(outp - out.data()));
  iconv_close(cd);
  return out;
}
}  // namespace

std::string cp932ToUtf8(std::string_view bytes) { return convert("UTF-8", "CP932", bytes); }
std::string cp932ToUtf8With(std::string_view bytes, std::string_view bad) { return convert("UTF-8", "CP932", bytes, bad); }
std::string utf8ToCp932(std::string_view text) { return convert("CP932", "UTF-8", text); }

// The result is a view into `bytes`, valid only as long as they are; it is empty when there is no
// mark.
std::string_view utf8ByteOrderMark(std::string_view bytes) {
  return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(0, 3) : std::string_view();
}

std::string decodeText(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (isValidUtf8(bytes)) return std::string(bytes);
  return cp932ToUtf8(bytes);
}

// As decodeText, but valid UTF-8 is moved out in its own buffer, which spares a large file a
// second copy.
std::string decodeOwnedText(std::string&& bytes) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  if (isValidUtf8(bytes)) return std::move(bytes);
  return cp932ToUtf8(bytes);
}

std::string inputExcerpt(std::string_view text, size_t characters) {
  size_t at = 0;
  // Steps by whole characters so the cut never splits one; a broken byte has length 0 and counts
  // as one character, which keeps the loop moving.
  for (size_t n = 0; n < characters && at < text.size(); ++n) at += std::max<size_t>(utf8SequenceLength(text, at), 1);
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "...";
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF is one line end: "a\r\nb" gives "a" and "b" with no empty line between.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // Text after the last line end is a line, but an end at the very end opens none: "a\n" gives one
  // line, "a\n\n" gives "a" and "".
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::optional<std::string> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // As many bytes as a regular file holds, read at once; then whatever
  // follows (a file that grew, or a folder or pipe, whose size says nothing).
  std::string bytes;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (!ec && size > 0) {
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank since its size was taken gives fewer bytes; the rest of the buffer is
    // dropped.
    bytes.resize(static_cast<size_t>(in.gcount()));
  }
  char more[1 << 16];
  while (in.read(more, sizeof more), in.gcount() > 0) bytes.append(more, static_cast<size_t>(in.gcount()));
  return bytes;
}

bool isValidUtf8File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  constexpr size_t kBlock = 1 << 20;
  // The 4 extra bytes hold the character carried over, since a full block is read in behind it.
  std::vector<char> buffer(kBlock + 4);
  size_t carried = 0;  // bytes of a character begun at the end of the last block
  for (;;) {
    in.read(buffer.data() + carried, static_cast<std::streamsize>(kBlock));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) return isValidUtf8(std::string_view(buffer.data(), carried));
    const size_t have = carried + got;
    // The last character may go on in the next block: it waits.
    size_t cut = have;
    // Looks back over at most 4 bytes, the longest UTF-8 character, for the last lead byte. With a
    // block ending in E3 81, k = 1 is a continuation byte and k = 2 the lead, so cut falls 2 bytes
    // before the end. A complete last character is carried too, which does no harm.
    for (size_t k = 1; k <= 4 && k <= have; ++k) {
      const auto c = static_cast<unsigned char>(buffer[have - k]);
      if ((c & 0xC0) == 0x80) continue;
      if (c >= 0xC0) cut = have - k;
      break;
    }
    if (!isValidUtf8(std::string_view(buffer.data(), cut))) return false;
    carried = have - cut;
    // Source and target may overlap, hence memmove and not memcpy.
    std::memmove(buffer.data(), buffer.data() + cut, carried);
  }
}

std::optional<std::string> readTextFile(const std::string& path) {
  auto bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  return decodeOwnedText(std::move(*bytes));
}

std::optional<std::vector<std::string>> readTextLines(const std::string& path) {
  auto text = readTextFile(path);
  if (!text) return std::nullopt;
  return splitLines(*text);
}

bool writeFileBytes(const std::string& path, std::string_view bytes) {
  const int error = writeWholeFile(path, bytes);
  // Callers that only test the result still leave the reason where it can
  // be found.
  if (error) std::fprintf(stderr, "writeFileBytes: %s\n", writeFailureText(path, error).c_str());
  return error == 0;
}

bool replaceFileBytes(const std::string& path, std::string_view bytes) {
  const int error = replaceWholeFile(path, bytes);
  if (error) std::fprintf(stderr, "replaceFileBytes: %s\n", writeFailureText(path, error).c_str());
  return error == 0;
}

bool writeTextLines(const std::string& path, const std::vector<std::string>& lines,
                    std::string_view eol) {
  std::string all;
  for (const auto& l : lines) {
    all += l;
    // The last line gets its end too, so splitLines gives back the same lines when eol is a CR, LF
    // or CR LF and no line holds one.
    all += eol;
  }
  return writeFileBytes(path, all);
}

std::string trimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Unlike trimBlanks this takes tabs as well as spaces; line ends stay in both.
std::string trimSpace(std::string_view s) {
  size_t b = 0, e = s.size();
  auto sp = [](char c) { return c == ' ' || c == '\t'; };
  while (b < e && sp(s[b])) ++b;
  while (e > b && sp(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace platform
