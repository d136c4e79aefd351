#include "platform/CsvText.h"

namespace platform {

CsvText readCsvText(std::string_view text, char separator) {
  CsvText out;
  CsvText status = readCsvRecords(text, [&out](CsvRecord& r) {
    out.records.push_back(std::move(r));
    return true;
  }, separator);
  status.records = std::move(out.records);
  return status;
}

CsvText readCsvRecords(std::string_view text, const std::function<bool(CsvRecord&)>& take, char separator) {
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
            take(record);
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
          take(record);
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
    if (!take(record)) return out;
    if (lineEnd(i)) ++line;
  }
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

std::string csvPlaceText(const std::string& path, size_t line, size_t more, const char* unit) {
  std::string s = "ファイル「" + path + "」の" + std::to_string(line) + "行目";
  if (more > 0) s += "ほか" + std::to_string(more) + unit;
  return s;
}

std::string csvRaggedText(const std::string& path, const CsvWidthCheck& check) {
  return csvPlaceText(path, check.firstLine, check.ragged - 1, "行") + "：項目の数が" +
         std::to_string(check.firstFields) + "個で、1行目（列名）の" + std::to_string(check.width) +
         "個と違います。データを取り込めません。";
}

std::string csvErrorText(const std::string& path, size_t line, const std::string& error) {
  return csvPlaceText(path, line, 0) + "：" + error + "。データを取り込めません。";
}

}  // namespace platform
