#include "platform/CsvText.h"

#include "platform/Cp932Text.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"

namespace platform {
namespace {

constexpr size_t kBlock = 1 << 20;

// The lines of a file that hold bytes beyond ASCII: how many are UTF-8 and
// how many are not (a leading byte order mark passed over).
struct LineEncodings {
  size_t utf8 = 0, other = 0;
  void take(std::string_view line) {
    for (char c : line)
      if (static_cast<unsigned char>(c) >= 0x80) {
        ++(isValidUtf8(line) ? utf8 : other);
        return;
      }
  }
  // A file is CP932 only when the great majority of such lines are not
  // UTF-8: a UTF-8 file with a few broken lines stays UTF-8.
  bool cp932() const { return other > 0 && other * 10 >= (utf8 + other) * 9; }
};

LineEncodings lineEncodings(std::FILE* f) {
  LineEncodings count;
  std::string block(kBlock, '\0'), carry;
  bool first = true;
  for (;;) {
    const size_t n = std::fread(block.data(), 1, block.size(), f);
    std::string_view part(block.data(), n);
    if (first && part.substr(0, 3) == "\xEF\xBB\xBF") part.remove_prefix(3);
    first = false;
    if (n == 0) {
      count.take(carry);
      return count;
    }
    for (size_t cut = part.find('\n'); cut != std::string_view::npos; cut = part.find('\n')) {
      if (carry.empty()) {
        count.take(part.substr(0, cut));
      } else {
        carry.append(part.substr(0, cut));
        count.take(carry);
        carry.clear();
      }
      part.remove_prefix(cut + 1);
    }
    carry.append(part);
  }
}

}  // namespace

CsvReader::CsvReader(std::string_view text, char separator, CsvRules rules)
    : text_(text), separator_(separator), rules_(rules) {}

CsvReader::CsvReader(const std::string& path, char separator, bool) : separator_(separator) {
  file_ = std::fopen(path.c_str(), "rb");
  opened_ = file_ != nullptr;
  if (!file_) return;
  const LineEncodings lines = lineEncodings(file_);
  cp932_ = lines.cp932();
  standIns_ = cp932_ || lines.other > 0;
  std::rewind(file_);
  eof_ = false;
  refill();
  // A byte order mark is no text.
  if (!cp932_ && buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
}

CsvReader::~CsvReader() {
  if (file_) std::fclose(file_);
}

// Takes the next line-aligned block of the file, decoded, after what is left
// of the current one.
bool CsvReader::refill() {
  if (eof_) return false;
  std::string raw(std::move(rest_));
  rest_.clear();
  std::string block(kBlock, '\0');
  for (;;) {
    const size_t n = std::fread(block.data(), 1, block.size(), file_);
    if (n == 0) {
      eof_ = true;
      break;
    }
    std::string_view part(block.data(), n);
    const size_t cut = part.find_last_of("\r\n");
    if (cut == std::string_view::npos) {
      raw.append(part);
      continue;
    }
    raw.append(part.substr(0, cut + 1));
    rest_.assign(part.substr(cut + 1));
    break;
  }
  if (raw.empty()) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  if (cp932_) buffer_ += cp932ToUtf8With(raw, kUndecodable);
  else if (standIns_) buffer_ += utf8With(raw, kUndecodable);
  else buffer_ += raw;
  text_ = buffer_;
  return true;
}

int CsvReader::peekBeyond(size_t ahead) {
  while (pos_ + ahead >= text_.size())
    if (!file_ || !refill()) return -1;
  return static_cast<unsigned char>(text_[pos_ + ahead]);
}

// Consumes a line end (CR LF, LF, or CR when a lone CR ends records); false
// when there is none.
bool CsvReader::lineEnd() {
  const int c = peek();
  if (c == '\r') {
    const bool crLf = peek(1) == '\n';
    if (!crLf && !rules_.loneCrEnds) return false;
    advance(crLf ? 2 : 1);
    return true;
  }
  if (c == '\n') {
    advance();
    return true;
  }
  return false;
}

bool CsvReader::next(CsvRecord& record) {
  // The record's strings are used again, so that a large file allocates once.
  size_t used = 0;
  auto nextField = [&]() -> std::string& {
    if (used == record.fields.size()) record.fields.emplace_back();
    std::string& f = record.fields[used++];
    f.clear();
    return f;
  };
  auto done = [&] {
    record.fields.resize(used);
    if (rules_.keepRaw) record.raw.resize(used);
  };
  if (done_) {
    done();
    return false;
  }
  const int sep = static_cast<unsigned char>(separator_);
  // The rules as locals: writing a field's characters cannot change them.
  const bool loneCrEnds = rules_.loneCrEnds, strictQuotes = rules_.strictQuotes, keepRaw = rules_.keepRaw;
  auto endsField = [&](int c) {
    return c < 0 || c == sep || c == '\n' || (c == '\r' && (loneCrEnds || peek(1) == '\n'));
  };
  if (keepRaw) record.raw.clear();
  while (peek() >= 0) {
    const size_t recordLine = line_;
    if (rules_.skipEmptyLines && lineEnd()) {
      pendingBlank_.push_back(recordLine);  // told only when a record follows
      ++line_;
      continue;
    }
    blankLines.insert(blankLines.end(), pendingBlank_.begin(), pendingBlank_.end());
    pendingBlank_.clear();
    record.line = recordLine;
    for (;;) {
      std::string& field = nextField();
      const size_t fieldBegin = pos_;
      if (peek() == '"') {
        const size_t openedOn = line_;
        advance();
        for (;;) {
          // The run of plain text up to a quote or line end taken at once from the block.
          size_t to = pos_;
          while (to < text_.size() && text_[to] != '"' && text_[to] != '\r' && text_[to] != '\n') ++to;
          if (to > pos_) {
            field.append(text_.substr(pos_, to - pos_));
            pos_ = to;
          }
          const int c = peek();
          if (c < 0 && !strictQuotes) break;  // the field runs to the end of the text
          if (c < 0) {
            errorLine_ = openedOn;
            error_ = "引用符（\"）で始まる値が閉じられていません";
            done_ = true;
            --used;  // the unclosed field is not given
            done();
            return true;
          }
          if (c == '"') {
            if (peek(1) == '"') {
              field += '"';
              advance(2);
              continue;
            }
            advance();
            break;
          }
          // A line end (strict: one LF in the field; lenient: as it stands),
          // or the first character of the file's next block.
          const bool crLf = c == '\r' && peek(1) == '\n';
          const bool ends = c == '\n' || crLf || (c == '\r' && loneCrEnds);
          if (ends) ++line_;
          if (ends && strictQuotes) {
            field += '\n';
            lineEnd();
          } else {
            field.append(text_.substr(pos_, crLf ? 2 : 1));
            advance(crLf ? 2 : 1);
          }
        }
        if (strictQuotes && !endsField(peek())) {
          errorLine_ = line_;
          error_ = "引用符（\"）で閉じた値の後に区切りのカンマがありません";
          done_ = true;
          --used;
          done();
          return true;
        }
      }
      // The plain run of the field (or, lenient, what follows a closing
      // quote) taken at once from the block; a character that does not end
      // the field (a lone CR that ends no record) is its first.
      for (;;) {
        const int c = peek();
        if (endsField(c)) break;
        size_t to = pos_ + 1;
        while (to < text_.size() && text_[to] != separator_ && text_[to] != '\r' && text_[to] != '\n') ++to;
        field.append(text_.substr(pos_, to - pos_));
        pos_ = to;
      }
      if (keepRaw) record.raw.push_back(text_.substr(fieldBegin, pos_ - fieldBegin));
      if (peek() == sep) {
        advance();
        continue;  // another field follows, empty at the end of the record
      }
      break;
    }
    if (lineEnd()) ++line_;
    done();
    return true;
  }
  done_ = true;
  done();
  return false;
}

CsvText readCsvText(std::string_view text, char separator) {
  CsvText out;
  CsvReader reader(text, separator);
  CsvRecord record;
  while (reader.next(record)) {
    out.records.push_back(std::move(record));
    if (!reader.ok()) break;
  }
  out.blankLines = std::move(reader.blankLines);
  out.errorLine = reader.errorLine();
  out.error = reader.error();
  return out;
}

CsvText readCsvRecords(std::string_view text, const std::function<bool(CsvRecord&)>& take, char separator) {
  CsvReader reader(text, separator);
  CsvRecord record;
  while (reader.next(record))
    if (!take(record) || !reader.ok()) break;
  CsvText out;
  out.blankLines = std::move(reader.blankLines);
  out.errorLine = reader.errorLine();
  out.error = reader.error();
  return out;
}

void CsvWidthCheck::take(const CsvRecord& r) {
  if (records++ == 0) {
    width = r.fields.size();
    return;
  }
  if (r.fields.size() == width) return;
  if (ragged++ == 0) firstLine = r.line, firstFields = r.fields.size();
}

std::string csvField(std::string_view field, char separator) {
  const bool quoted = field.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
  if (!quoted) return std::string(field);
  std::string out;
  out.reserve(field.size() + 2);
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csvRecordText(const std::vector<std::string>& fields, char separator) {
  if (fields.size() == 1 && fields[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += separator;
    out += csvField(fields[i], separator);
  }
  return out;
}

std::string_view csvLineEnd(std::string_view text, char separator) {
  CsvReader reader(text, separator);
  CsvRecord record;
  reader.next(record);
  const size_t end = reader.offset();
  if (!reader.ok() || end == 0 || text[end - 1] != '\n') return "\r\n";
  return end >= 2 && text[end - 2] == '\r' ? "\r\n" : "\n";
}

std::string csvPlaceText(const std::string& path, size_t line, size_t more, const char* unit) {
  std::string s = "ファイル「" + path + "」の" + std::to_string(line) + "行目";
  if (more > 0) s += "ほか" + std::to_string(more) + unit;
  return s;
}

std::string csvRaggedText(const std::string& path, const CsvWidthCheck& check) {
  return frameText<Frame::CsvRagged>(csvPlaceText(path, check.firstLine, check.ragged - 1, "行"),
                                     std::to_string(check.firstFields), std::to_string(check.width));
}

std::string csvEmptyText(const std::string& path, bool titled) {
  return fileRefusalText(path, titled ? frameText<Frame::CsvTitlesOnly>() : frameText<Frame::CsvEmpty>());
}

std::string zeroSizeFileText(const std::string& path) {
  return fileRefusalText(path, frameText<Frame::ZeroSizeFile>());
}

std::string fileRefusalText(const std::string& path, const std::string& reason) {
  return frameText<Frame::FileRefused>(path, reason);
}

std::string csvErrorText(const std::string& path, size_t line, const std::string& error) {
  return frameText<Frame::CsvError>(csvPlaceText(path, line, 0), error);
}

}  // namespace platform
