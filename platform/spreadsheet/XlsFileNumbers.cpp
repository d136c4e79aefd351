#include "platform/spreadsheet/XlsFileNumbers.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/Encoding.h"
#include "platform/ByteReader.h"

namespace spreadsheet {

namespace {

using platform::littleAt;

// The compound file's sector chains: the bytes of a stream that lies in the
// large sectors.
class CompoundFile {
 public:
  explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {}

  bool open() {
    static constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (bytes_.size() < 512 || bytes_.substr(0, 8) != std::string_view(kSignature, 8)) return false;
    const uint16_t shift = littleAt<uint16_t>(bytes_, 0x1E);
    if (shift != 9 && shift != 12) return false;
    sectorSize_ = size_t{1} << shift;
    if (bytes_.size() < sectorSize_) return false;
    sectors_ = bytes_.size() / sectorSize_ - 1;  // the header takes the first sector's room
    miniCutoff_ = littleAt<uint32_t>(bytes_, 0x38);
    // The sectors of the allocation table: 109 in the header, the rest in a
    // chain of their own.
    const uint32_t fatSectors = littleAt<uint32_t>(bytes_, 0x2C);
    if (fatSectors > sectors_) return false;
    std::vector<uint32_t> fat;
    for (uint32_t i = 0; i < fatSectors && i < 109; ++i) fat.push_back(littleAt<uint32_t>(bytes_, 0x4C + 4 * i));
    uint32_t more = littleAt<uint32_t>(bytes_, 0x44);
    const size_t perSector = sectorSize_ / 4 - 1;
    for (size_t hops = 0; fat.size() < fatSectors; ++hops) {
      if (hops > sectors_ || more >= sectors_) return false;
      const size_t at = offset(more);
      for (size_t i = 0; i < perSector && fat.size() < fatSectors; ++i)
        fat.push_back(littleAt<uint32_t>(bytes_, at + 4 * i));
      more = littleAt<uint32_t>(bytes_, at + 4 * perSector);
    }
    table_.reserve(fat.size() * (sectorSize_ / 4));
    for (const uint32_t s : fat) {
      if (s >= sectors_) return false;
      for (size_t i = 0; i < sectorSize_ / 4; ++i) table_.push_back(littleAt<uint32_t>(bytes_, offset(s) + 4 * i));
    }
    return true;
  }

  // The stream named `name` (ASCII, compared without case) of the
  // directory.
  std::optional<std::string> stream(std::string_view name) const {
    const auto directory = chain(littleAt<uint32_t>(bytes_, 0x30), std::nullopt);
    if (!directory) return std::nullopt;
    for (size_t at = 0; at + 128 <= directory->size(); at += 128) {
      const std::string_view entry = std::string_view(*directory).substr(at, 128);
      const uint16_t nameBytes = littleAt<uint16_t>(entry, 0x40);
      if (entry[0x42] != 2 || nameBytes != 2 * (name.size() + 1)) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i) {
        const uint16_t c = littleAt<uint16_t>(entry, 2 * i);
        same = c < 0x80 && std::tolower(c) == std::tolower(name[i]);
      }
      if (!same) continue;
      const uint32_t size = littleAt<uint32_t>(entry, 0x78);
      if (size > bytes_.size()) return std::nullopt;
      if (size >= miniCutoff_) return chain(littleAt<uint32_t>(entry, 0x74), size);
      // A small stream lies in the mini stream (the root entry's stream),
      // in 64-byte sectors chained by the mini allocation table.
      if (directory->size() < 128 || (*directory)[0x42] != 5) return std::nullopt;
      const uint32_t miniSize = littleAt<uint32_t>(*directory, 0x78);
      if (miniSize > bytes_.size()) return std::nullopt;
      const auto mini = chain(littleAt<uint32_t>(*directory, 0x74), miniSize);
      const auto miniTable = chain(littleAt<uint32_t>(bytes_, 0x3C), std::nullopt);
      if (!mini || !miniTable) return std::nullopt;
      std::string out;
      uint32_t s = littleAt<uint32_t>(entry, 0x74);
      for (size_t hops = 0; out.size() < size; ++hops) {
        if (hops >= mini->size() / 64 || size_t{s} >= mini->size() / 64 || size_t{s} >= miniTable->size() / 4)
          return std::nullopt;
        out.append(std::string_view(*mini).substr(size_t{s} * 64, 64));
        s = littleAt<uint32_t>(*miniTable, size_t{s} * 4);
      }
      out.resize(size);
      return out;
    }
    return std::nullopt;
  }

 private:
  size_t offset(uint32_t sector) const { return (static_cast<size_t>(sector) + 1) * sectorSize_; }

  // The sectors from `first` on, as far as `size` bytes or the chain's end.
  std::optional<std::string> chain(uint32_t first, std::optional<size_t> size) const {
    constexpr uint32_t kEnd = 0xFFFFFFFE;
    std::string out;
    uint32_t s = first;
    for (size_t hops = 0; s != kEnd && (!size || out.size() < *size); ++hops) {
      if (hops >= sectors_ || s >= sectors_ || s >= table_.size()) return std::nullopt;
      out.append(bytes_.substr(offset(s), sectorSize_));
      s = table_[s];
    }
    if (size) {
      if (out.size() < *size) return std::nullopt;
      out.resize(*size);
    }
    return out;
  }

  std::string_view bytes_;
  size_t sectorSize_ = 512, sectors_ = 0;
  uint32_t miniCutoff_ = 4096;
  std::vector<uint32_t> table_;
};

// An RK number's value, and whether the file shows that it is the value the
// book held (see XlsFileNumbers.h).
double rkValue(uint32_t rk, bool& sure) {
  const bool hundredths = rk & 1, whole = rk & 2;
  if (whole) {
    const int32_t w = static_cast<int32_t>(rk) >> 2;
    sure = w != 0 && (!hundredths || w % 25 == 0);
    return hundredths ? w / 100.0 : w;
  }
  sure = false;
  const double d = std::bit_cast<double>(static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32);
  return hundredths ? d / 100.0 : d;
}

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kBoundSheet = 0x0085, kNumber = 0x0203,
                   kRk = 0x027E, kMulRk = 0x00BD;

}  // namespace

std::optional<std::vector<NumberCell>> xlsUnsureNumbers(std::string_view bytes) {
  CompoundFile file(bytes);
  if (!file.open()) return std::nullopt;
  const auto stream = file.stream("Workbook");
  if (!stream) return std::nullopt;
  const std::string_view book(*stream);
  // The worksheets by the place of their first record, in the file's order.
  std::map<uint32_t, int> sheetAt;
  std::vector<NumberCell> out;
  int depth = 0, sheet = -1;
  for (size_t at = 0; at + 4 <= book.size();) {
    const uint16_t type = littleAt<uint16_t>(book, at), length = littleAt<uint16_t>(book, at + 2);
    if (length > book.size() - at - 4) return std::nullopt;
    const std::string_view body = book.substr(at + 4, length);
    const size_t start = at;
    at += 4 + length;
    if (type == kBof) {
      // Each sheet's records start where its BOUNDSHEET record says, once:
      // cells of a sheet no such record names would be cells of no sheet.
      if (++depth == 1 && start != 0) {
        const auto found = sheetAt.find(static_cast<uint32_t>(start));
        if (found == sheetAt.end() || found->second < 0) return std::nullopt;
        sheet = found->second;
        found->second = -1;
      }
      continue;
    }
    if (type == kEof) {
      if (--depth < 0) return std::nullopt;
      if (depth == 0) sheet = -1;
      continue;
    }
    if (type == kFilePass) return std::nullopt;
    if (type == kBoundSheet && depth == 1 && sheet == -1) {
      // Worksheets only (sheet type 0), as Calc writes them: another kind
      // of sheet would not count among the book's.
      if (length < 6 || body[5] != 0) return std::nullopt;
      if (!sheetAt.emplace(littleAt<uint32_t>(body, 0), static_cast<int>(sheetAt.size())).second) return std::nullopt;
      continue;
    }
    if (depth != 1 || sheet < 0) continue;
    if (type == kNumber || type == kRk) {
      if (length < (type == kNumber ? 14 : 10)) return std::nullopt;
      if (type == kRk) {
        bool sure = false;
        const double value = rkValue(littleAt<uint32_t>(body, 6), sure);
        if (!sure) out.push_back({sheet, littleAt<uint16_t>(body, 0), littleAt<uint16_t>(body, 2), value});
      }
    } else if (type == kMulRk) {
      if (length < 6 || (length - 6) % 6 != 0) return std::nullopt;
      const size_t count = (length - 6) / 6;
      const uint16_t row = littleAt<uint16_t>(body, 0), firstCol = littleAt<uint16_t>(body, 2);
      if (littleAt<uint16_t>(body, length - 2) != firstCol + count - 1) return std::nullopt;
      for (size_t i = 0; i < count; ++i) {
        bool sure = false;
        const double value = rkValue(littleAt<uint32_t>(body, 4 + 6 * i + 2), sure);
        if (!sure) out.push_back({sheet, row, static_cast<int>(firstCol + i), value});
      }
    }
  }
  if (depth != 0) return std::nullopt;
  // Every sheet's records read.
  for (const auto& [at, index] : sheetAt)
    if (index >= 0) return std::nullopt;
  std::stable_sort(out.begin(), out.end(), [](const NumberCell& a, const NumberCell& b) {
    return std::tie(a.sheet, a.row, a.col) < std::tie(b.sheet, b.row, b.col);
  });
  return out;
}

std::optional<std::vector<NumberCell>> xlsFileUnsureNumbers(const std::string& path) {
  const auto bytes = platform::readFileBytes(path);
  if (!bytes) return std::nullopt;
  return xlsUnsureNumbers(*bytes);
}

}  // namespace spreadsheet
