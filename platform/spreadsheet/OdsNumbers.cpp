#include "platform/spreadsheet/OdsNumbers.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/Encoding.h"
#include "platform/ByteReader.h"

namespace spreadsheet {

namespace {

using platform::littleAt;

// The most rows and columns a sheet of Calc holds: a file claiming more is
// not read here.
constexpr int64_t kMaxRows = int64_t{1} << 24, kMaxCols = int64_t{1} << 16;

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
    if (littleAt<uint32_t>(zip, at) == 0x06054b50) {
      end = at;
      break;
    }
  if (end == std::string_view::npos) return false;
  const size_t count = littleAt<uint16_t>(zip, end + 10), dirSize = littleAt<uint32_t>(zip, end + 12),
               dirAt = littleAt<uint32_t>(zip, end + 16);
  if (dirAt > end || dirSize > end - dirAt) return false;
  size_t at = dirAt;
  for (size_t i = 0; i < count; ++i) {
    if (end - at < 46 || littleAt<uint32_t>(zip, at) != 0x02014b50) return false;
    const size_t nameLen = littleAt<uint16_t>(zip, at + 28), extra = littleAt<uint16_t>(zip, at + 30),
                 comment = littleAt<uint16_t>(zip, at + 32);
    if (end - at - 46 < nameLen + extra + comment) return false;
    if (zip.substr(at + 46, nameLen) == name) {
      m.method = littleAt<uint16_t>(zip, at + 10);
      m.crc = littleAt<uint32_t>(zip, at + 16);
      m.packed = littleAt<uint32_t>(zip, at + 20);
      m.size = littleAt<uint32_t>(zip, at + 24);
      const size_t local = littleAt<uint32_t>(zip, at + 42);
      if (local > dirAt || dirAt - local < 30 || littleAt<uint32_t>(zip, local) != 0x04034b50) return false;
      const size_t head = 30 + size_t{littleAt<uint16_t>(zip, local + 26)} + littleAt<uint16_t>(zip, local + 28);
      if (dirAt - local < head || dirAt - local - head < m.packed) return false;
      m.data = local + head;
      return true;
    }
    at += 46 + nameLen + extra + comment;
  }
  return false;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool wholeNumber(std::string_view text, int64_t& n) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size() && n > 0;
}

}  // namespace

// Reads content.xml in one pass, element by element, into its table rows
// and their cells.  Only the table's elements are looked into; any other is
// passed over to its next '<' (no attribute value holds a '<').  What it
// keeps grows with the elements of the text, never with a repeat count.
// The text may come in pieces: a piece that more text follows is read up
// to the element (or comment) its end cuts, which the next piece is to
// begin with; nothing of that element is taken before it is whole.
class OdsCellScan {
 public:
  // Reads `text` (with `more`, a piece that more text follows) on from
  // the pieces before; where the element cut by its end begins, else its
  // size.
  size_t read(std::string_view text, bool more) {
    text_ = text;
    more_ = more;
    size_t at = 0;
    while (ok_) {
      const void* lt = at < text_.size() ? std::memchr(text_.data() + at, '<', text_.size() - at) : nullptr;
      if (!lt) break;
      const size_t start = static_cast<size_t>(static_cast<const char*>(lt) - text_.data());
      at = start + 1;
      const std::string_view rest = text_.substr(at);
      // Too little to tell the element by its name: left to the next piece.
      if (more_ && rest.size() < 7) return start;
      if (rest.starts_with("table:")) at = element(at + 6, false);
      else if (rest.starts_with("/table:")) at = element(at + 7, true);
      else if (rest.starts_with("!--")) {
        const size_t end = text_.find("-->", at + 3);
        if (end == std::string_view::npos) at = cut();
        else at = end + 3;
      }
      if (cut_) {
        cut_ = false;
        ok_ = true;
        return start;
      }
    }
    return text_.size();
  }

  // The table, once the last piece is read.
  std::optional<OdsTable> table() {
    if (!ok_ || inTable_) return std::nullopt;
    return std::move(table_);
  }
  bool ok() const { return ok_; }

 private:
  // The table element whose name (after "table:") starts at `at`: read,
  // and where its tag ends returned.  Attributes are read only where they
  // count.
  size_t element(size_t at, bool closing) {
    const size_t nameAt = at;
    while (at < text_.size() && !space(text_[at]) && text_[at] != '/' && text_[at] != '>') ++at;
    if (at >= text_.size()) return cut();
    const std::string_view name = text_.substr(nameAt, at - nameAt);
    if (closing) {
      while (at < text_.size() && space(text_[at])) ++at;
      if (at >= text_.size()) return cut();
      if (text_[at] != '>') return fail();
      if (name == "table") {
        if (!inTable_ || inRow_) return fail();
        inTable_ = false;
      } else if (name == "table-row") {
        if (!inRow_) return fail();
        endRow();
      }
      return at + 1;
    }
    if (name == "table-cell" || name == "covered-table-cell") return cell(at);
    int64_t repeat = 1;
    bool empty = false;
    const bool row = name == "table-row";
    at = attributes(at, empty, [&](std::string_view key, std::string_view value) {
      return !row || key != "table:number-rows-repeated" || wholeNumber(value, repeat);
    });
    if (!ok_) return at;
    if (name == "table") {
      if (inTable_) return fail();
      inTable_ = !empty;
      ++sheet_;
      row_ = 0;
    } else if (row) {
      if (!inTable_ || inRow_) return fail();
      table_.rows.push_back({sheet_, row_, repeat, 0, table_.spans.size()});
      inRow_ = true;
      if (empty) endRow();
    }
    return at;
  }

  size_t cell(size_t at) {
    if (!inRow_) return fail();
    int64_t repeat = 1;
    OdsTable::Span span{table_.rows.back().endCol, false, 0};
    bool number = false, empty = false;
    std::string_view value;
    at = attributes(at, empty, [&](std::string_view key, std::string_view text) {
      if (key == "table:number-columns-repeated") return wholeNumber(text, repeat);
      if (key == "office:value-type") number = text == "float";
      else if (key == "office:value") value = text;
      return true;
    });
    if (!ok_) return at;
    if (number && !value.empty()) {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), span.value);
      span.plain = ec == std::errc() && end == value.data() + value.size();
    }
    table_.spans.push_back(span);
    int64_t& col = table_.rows.back().endCol;
    col += repeat;
    if (col > kMaxCols) return fail();
    return at;
  }

  // Calls see(name, value) for each attribute of the tag from `at` (after
  // its name) to its end, which it returns; `empty` when the tag closes
  // itself.  Fails the scan when the tag is no element's or see says false;
  // a tag the text's end cuts is cut().
  template <typename See>
  size_t attributes(size_t at, bool& empty, See see) {
    const size_t size = text_.size();
    for (;;) {
      while (at < size && space(text_[at])) ++at;
      if (at >= size) return cut();
      if (text_[at] == '>') return at + 1;
      if (text_[at] == '/') {
        if (at + 1 >= size) return cut();
        if (text_[at + 1] != '>') return fail();
        empty = true;
        return at + 2;
      }
      const size_t keyAt = at;
      while (at < size && text_[at] != '=' && !space(text_[at]) && text_[at] != '>') ++at;
      const std::string_view key = text_.substr(keyAt, at - keyAt);
      while (at < size && space(text_[at])) ++at;
      if (at >= size) return cut();
      if (text_[at] != '=') return fail();
      ++at;
      while (at < size && space(text_[at])) ++at;
      if (at >= size) return cut();
      if (text_[at] != '"' && text_[at] != '\'') return fail();
      const size_t close = text_.find(text_[at], at + 1);
      if (close == std::string_view::npos) return cut();
      if (!see(key, text_.substr(at + 1, close - at - 1))) return fail();
      at = close + 1;
    }
  }

  void endRow() {
    inRow_ = false;
    const OdsTable::Row& row = table_.rows.back();
    row_ = row.row + row.repeat;
    if (row_ > kMaxRows) fail();
  }

  // Stops the scan; the end of the text, to leave the loop.
  size_t fail() {
    ok_ = false;
    return text_.size();
  }
  // The text ends within an element: where more text follows, the element
  // is read again from its start with it, else the scan fails.
  size_t cut() {
    cut_ = more_;
    return fail();
  }

  OdsTable table_;
  std::string_view text_;
  bool more_ = false, cut_ = false;
  bool ok_ = true, inTable_ = false, inRow_ = false;
  int sheet_ = -1;
  int64_t row_ = 0;
};

namespace {

// The text content.xml unpacks to at a time, read as it comes.
constexpr size_t kPiece = size_t{1} << 18;

// content.xml's table, its bytes unpacked piece by piece and read as they
// come (the whole text is never held: 100,000 rows of numbers are tens of
// MB); none when they do not unpack to the size and checksum the zip gives.
// The size the zip claims is held to what its packed bytes can unpack to.
std::optional<OdsTable> zipTable(std::string_view zip) {
  Member m;
  if (!findMember(zip, "content.xml", m)) return std::nullopt;
  const std::string_view packed = zip.substr(m.data, m.packed);
  if (m.method == 0) {
    if (m.packed != m.size || crc32_z(0, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != m.crc)
      return std::nullopt;
    return odsContentTable(packed);
  }
  // Deflate packs at most 1032 bytes into one.
  constexpr uint64_t kMostRatio = 1032;
  if (m.method != 8 || m.size > (uint64_t{m.packed} + 1) * kMostRatio) return std::nullopt;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = m.packed;
  OdsContentReader reader;
  uLong crc = crc32(0, nullptr, 0);
  int rc = Z_OK;
  bool read = true;
  while (read && rc == Z_OK) {
    const std::span<char> room = reader.room(kPiece);
    z.next_out = reinterpret_cast<Bytef*>(room.data());
    z.avail_out = static_cast<uInt>(room.size());
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = room.size() - z.avail_out;
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(room.data()), got);
    read = z.total_out <= m.size && reader.take(got);
  }
  const uLong total = z.total_out;
  inflateEnd(&z);
  if (!read || rc != Z_STREAM_END || total != m.size || crc != m.crc) return std::nullopt;
  return reader.finish();
}

}  // namespace

OdsContentReader::OdsContentReader() : scan_(std::make_unique<OdsCellScan>()) {}
OdsContentReader::~OdsContentReader() = default;

std::span<char> OdsContentReader::room(size_t size) {
  // At least as much room as is held: an element that spans many pieces is
  // read again from its start a few times, not once a piece.
  const size_t free = std::min<size_t>(std::max(size, held_), std::numeric_limits<uInt>::max());
  if (buffer_.size() < held_ + free) buffer_.resize(held_ + free);
  return {buffer_.data() + held_, free};
}

bool OdsContentReader::take(size_t size) {
  const std::string_view text(buffer_.data(), held_ + size);
  const size_t read = scan_->read(text, true);
  if (!scan_->ok()) return false;
  held_ = text.size() - read;
  std::memmove(buffer_.data(), buffer_.data() + read, held_);
  return true;
}

bool OdsContentReader::add(std::string_view piece) {
  const std::span<char> room = this->room(piece.size());
  std::memcpy(room.data(), piece.data(), piece.size());
  return take(piece.size());
}

std::optional<OdsTable> OdsContentReader::finish() {
  if (scan_->ok()) scan_->read(std::string_view(buffer_.data(), held_), false);
  held_ = 0;
  return scan_->table();
}

std::optional<OdsTable> odsFileTable(const std::string& path) {
  const auto zip = platform::readFileBytes(path);
  if (!zip) return std::nullopt;
  return zipTable(*zip);
}

std::optional<std::vector<double>> odsStoredNumbers(const std::string& path, const std::vector<NumberCell>& cells) {
  const auto table = odsFileTable(path);
  if (!table) return std::nullopt;
  return odsTableNumbers(*table, cells);
}

std::optional<OdsTable> odsContentTable(std::string_view content) {
  OdsCellScan scan;
  scan.read(content, false);
  return scan.table();
}

std::optional<std::vector<double>> odsTableNumbers(const OdsTable& table, const std::vector<NumberCell>& cells) {
  std::vector<double> values(cells.size());
  size_t next = 0;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const OdsTable::Row& row = table.rows[r];
    // A cell of an earlier sheet that no row gave.
    if (next < cells.size() && cells[next].sheet < row.sheet) return std::nullopt;
    const auto first = table.spans.begin() + static_cast<std::ptrdiff_t>(row.firstSpan);
    const auto end = r + 1 < table.rows.size()
                         ? table.spans.begin() + static_cast<std::ptrdiff_t>(table.rows[r + 1].firstSpan)
                         : table.spans.end();
    for (; next < cells.size() && cells[next].sheet == row.sheet && cells[next].row < row.row + row.repeat; ++next) {
      const NumberCell& cell = cells[next];
      if (cell.row < row.row || cell.col < 0 || cell.col >= row.endCol) return std::nullopt;
      const auto span = std::upper_bound(first, end, int64_t{cell.col},
                                         [](int64_t col, const OdsTable::Span& s) { return col < s.col; }) - 1;
      if (!span->plain) return std::nullopt;
      values[next] = span->value;
    }
  }
  if (next != cells.size()) return std::nullopt;
  return values;
}

std::optional<std::vector<double>> odsContentNumbers(std::string_view content, const std::vector<NumberCell>& cells) {
  const auto table = odsContentTable(content);
  if (!table) return std::nullopt;
  return odsTableNumbers(*table, cells);
}

std::optional<std::vector<double>> odsZipNumbers(std::string_view zip, const std::vector<NumberCell>& cells) {
  const auto table = zipTable(zip);
  if (!table) return std::nullopt;
  return odsTableNumbers(*table, cells);
}

}  // namespace spreadsheet
