#include "platform/spreadsheet/OdsNumbers.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

namespace spreadsheet {

namespace {

// The most rows and columns a sheet of Calc holds: a file claiming more is
// not read here.
constexpr int64_t kMaxRows = int64_t{1} << 24, kMaxCols = int64_t{1} << 16;
// An element longer than this is not one Calc writes for cells.
constexpr size_t kMaxTag = size_t{1} << 24;

uint32_t le(std::string_view s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

// Where the stored member `name` of the zip text lies; false when it is not
// there or its records do not fit the text.
struct Member {
  uint32_t method = 0, crc = 0, packed = 0, size = 0;
  size_t data = 0;
};
bool findMember(std::string_view zip, std::string_view name, Member& m) {
  constexpr size_t kEnd = 22;
  if (zip.size() < kEnd) return false;
  // The end record, within the last 64 KiB of comment.
  size_t end = std::string_view::npos;
  for (size_t at = zip.size() - kEnd + 1; at-- > 0 && zip.size() - at <= kEnd + 0xFFFF;)
    if (le(zip, at, 4) == 0x06054b50) {
      end = at;
      break;
    }
  if (end == std::string_view::npos) return false;
  const size_t count = le(zip, end + 10, 2), dirSize = le(zip, end + 12, 4), dirAt = le(zip, end + 16, 4);
  if (dirAt > end || dirSize > end - dirAt) return false;
  size_t at = dirAt;
  for (size_t i = 0; i < count; ++i) {
    if (end - at < 46 || le(zip, at, 4) != 0x02014b50) return false;
    const size_t nameLen = le(zip, at + 28, 2), extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
    if (end - at - 46 < nameLen + extra + comment) return false;
    if (zip.substr(at + 46, nameLen) == name) {
      m.method = le(zip, at + 10, 2);
      m.crc = le(zip, at + 16, 4);
      m.packed = le(zip, at + 20, 4);
      m.size = le(zip, at + 24, 4);
      const size_t local = le(zip, at + 42, 4);
      if (local > dirAt || dirAt - local < 30 || le(zip, local, 4) != 0x04034b50) return false;
      const size_t head = 30 + size_t{le(zip, local + 26, 2)} + le(zip, local + 28, 2);
      if (dirAt - local < head || dirAt - local - head < m.packed) return false;
      m.data = local + head;
      return true;
    }
    at += 46 + nameLen + extra + comment;
  }
  return false;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Calls see(name, value) for each attribute of the element text `tag`
// ("<a b="c">") in order; false when the text is no element's or see says
// false.
template <typename See>
bool attributes(std::string_view tag, See see) {
  size_t at = 1;
  while (at < tag.size() && !space(tag[at]) && tag[at] != '/' && tag[at] != '>') ++at;
  while (at < tag.size()) {
    while (at < tag.size() && space(tag[at])) ++at;
    if (at < tag.size() && (tag[at] == '/' || tag[at] == '>')) return true;
    const size_t start = at;
    while (at < tag.size() && tag[at] != '=' && !space(tag[at])) ++at;
    const std::string_view key = tag.substr(start, at - start);
    while (at < tag.size() && space(tag[at])) ++at;
    if (at >= tag.size() || tag[at] != '=') return false;
    ++at;
    while (at < tag.size() && space(tag[at])) ++at;
    if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) return false;
    const size_t close = tag.find(tag[at], at + 1);
    if (close == std::string_view::npos) return false;
    if (!see(key, tag.substr(at + 1, close - at - 1))) return false;
    at = close + 1;
  }
  return true;
}

// The value of the attribute `name` of the element text `tag`, or none.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  std::optional<std::string_view> found;
  attributes(tag, [&](std::string_view key, std::string_view text) {
    if (key == name) found = text;
    return !found;
  });
  return found;
}

bool wholeNumber(std::string_view text, int64_t& n) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() && n > 0;
}

// Reads content.xml as it comes, element by element, and takes the value
// of each cell of `cells` from it.
class CellScan {
 public:
  explicit CellScan(const std::vector<NumberCell>& cells) : cells_(cells), values_(cells.size()) {}

  bool feed(std::string_view text) {
    pending_.append(text);
    size_t pos = 0;
    while (ok_) {
      const size_t open = pending_.find('<', pos);
      if (open == std::string::npos) {
        pos = pending_.size();
        break;
      }
      // Only the table's elements count; no attribute holds a '<', so
      // another element ends before the next '<'.
      const std::string_view head = std::string_view(pending_).substr(open, 8);
      if (head.size() < 8) {
        pos = open;
        break;
      }
      if (!head.starts_with("<table:") && !head.starts_with("</table:")) {
        pos = open + 1;
        continue;
      }
      const size_t close = tagEnd(open);
      if (close == std::string::npos) {
        pos = open;
        break;
      }
      element(std::string_view(pending_).substr(open, close + 1 - open));
      pos = close + 1;
    }
    pending_.erase(0, pos);
    if (pending_.size() > kMaxTag) ok_ = false;
    return ok_;
  }

  std::optional<std::vector<double>> result() {
    if (!ok_ || inTable_ || next_ != cells_.size()) return std::nullopt;
    return std::move(values_);
  }

 private:
  // The '>' that ends the element opened at `open`, outside quoted values;
  // npos when it has not come yet.
  size_t tagEnd(size_t open) const {
    const std::string_view t(pending_);
    if (t.compare(open, 4, "<!--") == 0) {
      const size_t end = t.find("-->", open + 4);
      return end == std::string::npos ? end : end + 2;
    }
    // The first '>' that no quoted value holds.
    for (size_t i = open + 1;;) {
      const size_t end = t.find('>', i);
      if (end == std::string::npos) return end;
      const std::string_view part = t.substr(i, end - i);
      const size_t quote = std::min(part.find('"'), part.find('\''));
      if (quote == std::string_view::npos) return end;
      const size_t close = t.find(part[quote], i + quote + 1);
      if (close == std::string::npos) return close;
      i = close + 1;
    }
  }

  void element(std::string_view tag) {
    size_t nameEnd = 2;
    while (nameEnd < tag.size() && !space(tag[nameEnd]) && tag[nameEnd] != '/' && tag[nameEnd] != '>') ++nameEnd;
    const std::string_view name = tag.substr(1, nameEnd - 1);
    const bool empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    if (name == "table:table") {
      if (inTable_) return fail();
      inTable_ = !empty;
      ++sheet_;
      row_ = 0;
      // A cell of an earlier sheet that no row gave.
      if (next_ < cells_.size() && cells_[next_].sheet < sheet_) return fail();
    } else if (name == "/table:table") {
      if (!inTable_ || inRow_) return fail();
      inTable_ = false;
    } else if (name == "table:table-row") {
      if (!inTable_ || inRow_) return fail();
      rowRepeat_ = 1;
      if (const auto n = attribute(tag, "table:number-rows-repeated"); n && !wholeNumber(*n, rowRepeat_)) return fail();
      inRow_ = true;
      col_ = 0;
      spans_.clear();
      if (empty) endRow();
    } else if (name == "/table:table-row") {
      if (!inRow_) return fail();
      endRow();
    } else if (name == "table:table-cell" || name == "table:covered-table-cell") {
      if (!inRow_) return fail();
      int64_t repeat = 1;
      Span span{col_, false, 0};
      bool number = false;
      std::string_view value;
      const bool read = attributes(tag, [&](std::string_view key, std::string_view text) {
        if (key == "table:number-columns-repeated") return wholeNumber(text, repeat);
        if (key == "office:value-type") number = text == "float";
        else if (key == "office:value") value = text;
        return true;
      });
      if (!read) return fail();
      if (number && !value.empty()) {
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), span.value);
        span.plain = ec == std::errc() && end == value.data() + value.size();
      }
      spans_.push_back(span);
      col_ += repeat;
      if (col_ > kMaxCols) return fail();
    }
  }

  // The cells asked for in the rows the row element stands for.
  void endRow() {
    inRow_ = false;
    const int64_t last = row_ + rowRepeat_;
    if (last > kMaxRows) return fail();
    for (; next_ < cells_.size() && cells_[next_].sheet == sheet_ && cells_[next_].row < last; ++next_) {
      const NumberCell& cell = cells_[next_];
      if (cell.row < row_ || cell.col >= col_) return fail();
      const auto span = std::upper_bound(spans_.begin(), spans_.end(), int64_t{cell.col},
                                         [](int64_t col, const Span& s) { return col < s.col; }) - 1;
      if (!span->plain) return fail();
      values_[next_] = span->value;
    }
    row_ = last;
  }

  void fail() { ok_ = false; }

  struct Span {
    int64_t col;  // the first column of the cell element
    bool plain;   // a number, `value`
    double value;
  };
  const std::vector<NumberCell>& cells_;
  std::vector<double> values_;
  size_t next_ = 0;
  std::string pending_;
  bool ok_ = true, inTable_ = false, inRow_ = false;
  int sheet_ = -1;
  int64_t row_ = 0, rowRepeat_ = 1, col_ = 0;
  std::vector<Span> spans_;
};

// The member's bytes, unpacked, given to `scan` piece by piece; false when
// they do not unpack to the size and checksum the zip gives.
bool unpack(std::string_view zip, const Member& m, CellScan& scan) {
  const std::string_view packed = zip.substr(m.data, m.packed);
  if (m.method == 0) {
    if (m.packed != m.size || crc32(0, reinterpret_cast<const Bytef*>(packed.data()), m.size) != m.crc) return false;
    return scan.feed(packed);
  }
  if (m.method != 8) return false;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  std::string out(size_t{1} << 18, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = m.packed;
  uLong crc = crc32(0, nullptr, 0), size = 0;
  int rc = Z_OK;
  bool fed = true;
  while (rc == Z_OK && fed) {
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = out.size() - z.avail_out;
    if (got == 0 && rc == Z_OK) rc = Z_BUF_ERROR;  // no progress: the data ends early
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(got));
    size += got;
    fed = size <= m.size && scan.feed(std::string_view(out.data(), got));
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END && fed && size == m.size && crc == m.crc;
}

}  // namespace

std::optional<std::vector<double>> odsStoredNumbers(const std::string& path, const std::vector<NumberCell>& cells) {
  std::ifstream in(path, std::ios::binary);
  const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return std::nullopt;
  return odsZipNumbers(zip, cells);
}

std::optional<std::vector<double>> odsContentNumbers(std::string_view content, const std::vector<NumberCell>& cells) {
  CellScan scan(cells);
  if (!scan.feed(content)) return std::nullopt;
  return scan.result();
}

std::optional<std::vector<double>> odsZipNumbers(std::string_view zip, const std::vector<NumberCell>& cells) {
  Member member;
  if (!findMember(zip, "content.xml", member)) return std::nullopt;
  CellScan scan(cells);
  if (!unpack(zip, member, scan)) return std::nullopt;
  return scan.result();
}

}  // namespace spreadsheet
