#include "platform/CsvText.h"

namespace platform {

CsvText readCsvText(std::string_view text, char separator) {
  CsvText out;
  size_t line = 1;
  size_t i = 0;
  const size_t n = text.size();
  // Consumes a line end at i (CR LF, LF or CR); false when there is none.
  auto lineEnd = [&](size_t& at) {
    if (at >= n) return false;
    if (text[at] == '\r') {
      at += at + 1 < n && text[at + 1] == '\n' ? 2 : 1;
      return true;
    }
    if (text[at] == '\n') {
      ++at;
      return true;
    }
    return false;
  };
  std::vector<size_t> blank;  // told only when a record follows them
  while (i < n) {
    const size_t recordLine = line;
    if (lineEnd(i)) {
      blank.push_back(recordLine);
      ++line;
      continue;
    }
    out.blankLines.insert(out.blankLines.end(), blank.begin(), blank.end());
    blank.clear();
    CsvRecord record;
    record.line = recordLine;
    for (;;) {
      std::string field;
      if (i < n && text[i] == '"') {
        const size_t openedOn = line;
        ++i;
        for (;;) {
          if (i >= n) {
            out.errorLine = openedOn;
            out.error = "引用符（\"）で始まる値が閉じられていません";
            out.records.push_back(std::move(record));
            return out;
          }
          const char c = text[i];
          if (c == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (c == '\r' || c == '\n') ++line, field += '\n', lineEnd(i);
          else field += c, ++i;
        }
        if (i < n && text[i] != separator && text[i] != '\r' && text[i] != '\n') {
          out.errorLine = line;
          out.error = "引用符（\"）で閉じた値の後に区切りのカンマがありません";
          out.records.push_back(std::move(record));
          return out;
        }
      } else {
        while (i < n && text[i] != separator && text[i] != '\r' && text[i] != '\n') field += text[i++];
      }
      record.fields.push_back(std::move(field));
      if (i < n && text[i] == separator) {
        ++i;
        continue;  // another field follows, empty at the end of the record
      }
      break;
    }
    out.records.push_back(std::move(record));
    if (lineEnd(i)) ++line;
  }
  return out;
}

}  // namespace platform
