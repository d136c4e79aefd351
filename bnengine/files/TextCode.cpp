/*
 * Converts text between code page 932, UTF-16 and UTF-8, with UTF-16 as the middle form for the
 * conversions between the other two. Code page work goes through iconv one character at a time, so
 * that a character that cannot be converted is replaced alone and the rest of the text survives.
 * The UTF-8 side is plain bit arithmetic. Both directions to the code page share toCodePage and
 * differ in the fallback and in whether a best fit is accepted.
 */
#include "bnengine/files/TextCode.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>

namespace bn::TextCode {

namespace {

// Naming the byte order lets char16_t units pass to and from iconv unswapped, and keeps a byte
// order mark out of its output.
const char* utf16Name() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// Owns one conversion descriptor, closed in the destructor, which is why copying is disabled.
// Check ok() before convert, as opening can fail.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts the whole input; false (output unspecified) when some part of it
  // cannot be converted.
  bool convert(const char* in, std::size_t inBytes, std::string& out) {
    // Returns the descriptor to its initial state, so a conversion that failed earlier cannot
    // affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.resize(inBytes * 4 + 8);
    char* inp = const_cast<char*>(in);
    char* outp = out.data();
    std::size_t outLeft = out.size();
    std::size_t r = iconv(cd_, &inp, &inBytes, &outp, &outLeft);
    if (r == static_cast<std::size_t>(-1) || inBytes != 0) return false;
    // Writes out anything the converter still holds back; the size is cut to the bytes produced
    // only after this.
    if (iconv(cd_, nullptr, nullptr, &outp, &outLeft) == static_cast<std::size_t>(-1)) return false;
    out.resize(static_cast<std::size_t>(outp - out.data()));
    return true;
  }
  iconv_t handle() const { return cd_; }

 private:
  iconv_t cd_;
};

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 to code page, one character at a time; `fallback` writes the form of
// a character that has none in the code page.  With `exact`, a character whose
// code-page bytes are only a best fit (they read back as another character,
// such as U+301C and U+FF5E sharing 0x8160) takes the fallback too.
template <typename Fallback>
std::string toCodePage(std::u16string_view text, Fallback fallback, bool exact = false) {
  // Drops one leading byte order mark, in either byte order.
  if (!text.empty() && (text[0] == 0xFEFF || text[0] == 0xFFFE)) text.remove_prefix(1);
  std::string out;
  out.reserve(text.size() * 2);
  Iconv cd("CP932", utf16Name());
  Iconv back(utf16Name(), "CP932");
  std::string piece, again;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u < 0x80) {
      out += static_cast<char>(u);
      continue;
    }
    // A surrogate pair is converted as one character; a surrogate without its partner is tried as
    // a single unit.
    std::size_t units = (isHigh(u) && i + 1 < text.size() && isLow(text[i + 1])) ? 2 : 1;
    const char* unitBytes = reinterpret_cast<const char*>(text.data() + i);
    // Accepts one or two bytes, the widths of a code page character. With exact they must also
    // convert back to the same units.
    if (cd.ok() && cd.convert(unitBytes, units * 2, piece) && !piece.empty() && piece.size() <= 2 &&
        (!exact || (back.ok() && back.convert(piece.data(), piece.size(), again) &&
                    again == std::string_view(unitBytes, units * 2)))) {
      out += piece;
    } else {
      // Joins the pair into a code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      char32_t c = units == 2 ? 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00)
                              : char32_t(u);
      fallback(out, c);
    }
    i += units - 1;
  }
  return out;
}

}  // namespace

std::u16string multibyteToUtf16(std::string_view text) {
  std::u16string out;
  Iconv cd(utf16Name(), "CP932");
  // Without a converter the result is empty, even for ASCII text.
  if (!cd.ok()) return out;
  std::string bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    // A lead byte of a double-byte character, or a single-byte katakana.
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    // A lead byte that ends the text has no second byte and is tried alone.
    std::size_t len = lead && i + 1 < text.size() ? 2 : 1;
    // Two bytes are exactly one UTF-16 unit. Any other outcome becomes a single U+FFFD, and both
    // bytes of a failed pair are consumed.
    if (cd.convert(text.data() + i, len, bytes) && bytes.size() == 2) {
      out += static_cast<char16_t>(static_cast<unsigned char>(bytes[0]) |
                                   (static_cast<unsigned char>(bytes[1]) << 8));
      // The units arrive in native order, so a big-endian machine needs the bytes combined the
      // other way round.
      if (std::endian::native == std::endian::big)
        out.back() = static_cast<char16_t>(static_cast<unsigned char>(bytes[1]) |
                                           (static_cast<unsigned char>(bytes[0]) << 8));
    } else {
      out += u'\uFFFD';
    }
    i += len;
  }
  return out;
}

// A character with no code page form becomes one blank, also when it took two UTF-16 units.
std::string utf16ToMultibyte(std::u16string_view text) {
  return toCodePage(text, [](std::string& out, char32_t) { out += ' '; });
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    // A surrogate without a partner fails this test and takes the three-byte branch below, which
    // utf8ToUtf16 reads back to the same unit.
    if (isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1])) {
      char32_t c = 0x10000 + ((u - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u > 0x7FF) {
      // Three bytes carry 4, 6 and 6 bits: U+3042 becomes E3 81 82.
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xC0 | ((u >> 6) & 0x1F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The lead byte alone decides the length; continuation bytes are masked without being checked, so
// the input has to be valid UTF-8.
std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[k])); };
  while (i < n) {
    char32_t lead = b(i);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
    } else if ((lead & 0xE0) == 0xC0) {
      // A character cut off by the end of the text is dropped, here and in the longer forms.
      if (i + 2 > n) break;
      out += static_cast<char16_t>(((lead & 0x1F) << 6) | (b(i + 1) & 0x3F));
      i += 2;
    } else if ((lead & 0xF8) == 0xF0) {
      if (i + 4 > n) break;
      char32_t c = ((lead & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
                   (b(i + 3) & 0x3F);
      // The 20 bits left are shared between two surrogates: 0x1F600 leaves 0xF600, giving D83D and
      // DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + ((c >> 10) & 0x3FF));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      i += 4;
    } else {
      if (i + 3 > n) break;
      out += static_cast<char16_t>(((lead & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F));
      i += 3;
    }
  }
  return out;
}

std::string multibyteToUtf8(std::string_view text) { return utf16ToUtf8(multibyteToUtf16(text)); }

std::string utf8ToMultibyte(std::string_view text) { return utf16ToMultibyte(utf8ToUtf16(text)); }

std::string utf8ToMultibyteXml(std::string_view text) {
  // ASCII is the same in the code page: a text of ASCII only (the bulk of a
  // network file, its tables) goes through as it is.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(text);
  // A character without an exact code page form becomes a decimal reference, U+301C for example
  // "&#12316;". ASCII such as "&" and "<" passes unchanged, so markup in the text stays markup.
  return toCodePage(
      utf8ToUtf16(text),
      [](std::string& out, char32_t c) { out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";"; },
      true);
}

}  // namespace bn::TextCode
