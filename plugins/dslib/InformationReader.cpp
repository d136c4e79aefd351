/*
 * Parses a text file of name=value lines, answers lookups in it, and matches the input columns it
 * declares against a data table. The getters find nothing until read_information_file has filled
 * entries_ and the index by name, which they reach through find_entry. A missing name comes back
 * as a null pointer, nullopt or a zero count. The table side takes a DataSheet or the path of a
 * table file, and the sheet wins when both are given.
 */
#include "plugins/dslib/InformationReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ProgramFolders.h"
#include "platform/TempName.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/Vmem.h"
#include "platform/SplitAt.h"

namespace dslib {

namespace {

// hasLineFeed is false only for a last line that the file ends without a line feed.
struct Line {
  std::string text;
  bool hasLineFeed;
};

// The file's lines as a text-mode read gives them: a CR before LF dropped.
bool readLines(const std::string& path, std::vector<Line>& lines) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  size_t pos = 0;
  while (pos < data.size()) {
    size_t lf = data.find('\n', pos);
    if (lf == std::string::npos) {
      lines.push_back({data.substr(pos), false});
      break;
    }
    size_t end = lf;
    // The end > pos test keeps an empty line from looking at the byte before its own start.
    if (end > pos && data[end - 1] == '\r') --end;
    lines.push_back({data.substr(pos, end - pos), true});
    pos = lf + 1;
  }
  return true;
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// Only the first two bytes decide; a file shorter than that is not of this form.
// read_information_file later skips such a first line as a comment.
bool InformationReader::is_info_form(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[2] = {};
  size_t n = std::fread(head, 1, 2, f);
  std::fclose(f);
  return n == 2 && head[0] == '#' && head[1] == '#';
}

// Returns 0 on success, 1 when the file cannot be read, 2 when the four header lines are missing
// or out of order, and 3 for a malformed body. What was parsed before an error stays in the
// members.
int InformationReader::read_information_file(const std::string& path) {
  std::vector<Line> lines;
  if (!readLines(path, lines)) return 1;
  static const char* const kHeaders[] = {"function=", "key=", "icon_name=", "memo="};
  int headerLines = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i].text;
    // Comment lines, lines beginning with the digit 0 and empty lines.
    if (text.empty() || text[0] == '#' || text[0] == '0') continue;
    // The first four lines that are not skipped must be the headers in the order of kHeaders, so
    // headerLines is both the count so far and the index of the prefix expected next.
    if (headerLines < 4) {
      const char* prefix = kHeaders[headerLines];
      if (!startsWith(text, prefix)) return 2;
      std::string value = text.substr(std::strlen(prefix));
      switch (headerLines) {
        case 0: functionName_ = value; break;
        case 1: key_ = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)); break;
        case 2: iconName_ = value; break;
        default: memo_ = value; break;
      }
      ++headerLines;
      continue;
    }
    if (text == "$$$start") {
      // The block: lines as they are, nested start/end pairs kept inside.
      std::string block;
      int depth = 0;
      bool closed = false;
      // Shares i with the outer loop, which therefore resumes after the closing line. Comment and
      // empty lines inside the block are kept. With start, A, start, B, end, C, end, the inner
      // pair moves depth to 1 and back and stays in the text; the last end meets depth 0 and
      // closes the block.
      for (++i; i < lines.size(); ++i) {
        const std::string& b = lines[i].text;
        if (b == "$$$end") {
          if (depth == 0) {
            closed = true;
            break;
          }
          --depth;
        } else if (b == "$$$start") {
          ++depth;
        }
        block += b;
        if (lines[i].hasLineFeed) block += '\n';
      }
      if (!closed || entries_.empty()) return 3;
      // The block replaces the value of the entry before it, but parts keeps the split of that
      // entry's own line: get_full_value gives the block, while get_string and get_strings still
      // give the parts.
      entries_.back().value = std::move(block);
      entries_.back().multiline = true;
      continue;
    }
    if (startsWith(text, "input=")) {
      std::vector<std::string> parts = platform::splitAt(text.substr(6), ',');
      inputNames_.clear();
      inputTypes_.clear();
      // Parts are taken in pairs, name then type; with three parts the loop stops at p = 2 and the
      // unpaired last one is ignored. A later input line replaces an earlier one, and neither
      // becomes an entry.
      for (size_t p = 0; p + 1 < parts.size(); p += 2) {
        inputNames_.push_back(parts[p]);
        inputTypes_.push_back(static_cast<int32_t>(std::strtol(parts[p + 1].c_str(), nullptr, 10)));
      }
      continue;
    }
    size_t eq = text.find('=');
    if (eq == std::string::npos) return 3;
    Entry e;
    // Split at the first equals sign, so a=b=c gives the name a and the value b=c.
    e.name = text.substr(0, eq);
    e.value = text.substr(eq + 1);
    e.parts = platform::splitAt(e.value, ',');
    // The first entry of a name is the one read.
    entryIndex_.try_emplace(e.name, static_cast<int>(entries_.size()));
    // Pushed after the index has taken entries_.size() as this entry's position. A repeated name
    // is still stored, so a block that follows it attaches to it and not to the entry lookups
    // find.
    entries_.push_back(std::move(e));
  }
  if (headerLines < 4) return 2;
  return 0;
}

int InformationReader::find_entry(const std::string& name) const {
  const auto it = entryIndex_.find(name);
  return it == entryIndex_.end() ? -1 : it->second;
}

// The pointer refers into entries_ and holds only until the entries change.
const std::string* InformationReader::part(const std::string& name, int index) const {
  int e = find_entry(name);
  if (e < 0 || index < 0 || static_cast<size_t>(index) >= entries_[e].parts.size()) return nullptr;
  return &entries_[e].parts[index];
}

int InformationReader::get_count(const std::string& name) const {
  int e = find_entry(name);
  return e < 0 ? 0 : static_cast<int>(entries_[e].parts.size());
}

// No length is passed: the caller's buffer must hold the whole part and its terminating zero.
char* InformationReader::get_string(const std::string& name, int index, char* buffer) const {
  const std::string* p = part(name, index);
  if (!p) return nullptr;
  std::memcpy(buffer, p->c_str(), p->size() + 1);
  return buffer;
}

// A missing part returns null and leaves out untouched, whereas text that is not a number gives 0.
int32_t* InformationReader::get_int(const std::string& name, int index, int32_t* out) const {
  const std::string* p = part(name, index);
  if (!p) return nullptr;
  *out = static_cast<int32_t>(std::strtol(p->c_str(), nullptr, 10));
  return out;
}

double* InformationReader::get_double(const std::string& name, int index, double* out) const {
  const std::string* p = part(name, index);
  if (!p) return nullptr;
  *out = std::strtod(p->c_str(), nullptr);
  return out;
}

std::optional<std::vector<std::string>> InformationReader::get_strings(const std::string& name) const {
  int e = find_entry(name);
  if (e < 0) return std::nullopt;
  return entries_[e].parts;
}

// Numbered names are the stem with the decimal number appended: stem x and number 3 look up x3.
std::optional<std::vector<std::string>> InformationReader::get_strings_n(const std::string& stem,
                                                                         int number) const {
  return get_strings(stem + std::to_string(number));
}

std::optional<std::string> InformationReader::get_full_value(const std::string& name) const {
  int e = find_entry(name);
  if (e < 0) return std::nullopt;
  return entries_[e].value;
}

// ---------------------------------------------------------------- input table

bool read_table_head(const std::string& path, DataSheet* sheet, std::vector<int32_t>& types,
                     int32_t& rows, std::vector<std::string>& names) {
  if (sheet) {
    types = sheet->column_types();
    names = sheet->column_names();
    rows = sheet->row_count();
    return true;
  }
  // Reads the column count, row count, types and names in file order and stops before the layout
  // marker, so both cell layouts read alike here.
  VMEM file(path);
  if (!file.open("r+b")) return false;
  int32_t n = 0;
  if (!file.read(&n, 4) || !file.read(&rows, 4) || n < 0) return false;
  // Each column takes a type (4 bytes) and a name line: a count the file
  // cannot hold is refused before anything is allocated for it.
  if (8 + 5 * static_cast<int64_t>(n) > file.file_size()) return false;
  types.assign(n, 0);
  if (n > 0 && !file.read(types.data(), 4LL * n)) return false;
  names.clear();
  char line[1025];
  for (int c = 0; c < n; ++c) {
    if (file.read_text_line(line, 1024) == 0) return false;
    names.push_back(line);
  }
  return true;
}

// The file's count is returned as stored, without the size check of read_table_head, and 0 stands
// for an unreadable file.
int InformationReader::get_table_column_count(const std::string& inputPath, DataSheet* sheet) {
  if (sheet) return sheet->column_count();
  VMEM file(inputPath);
  int32_t n = 0;
  if (!file.open("r+b") || !file.read(&n, 4)) return 0;
  return n;
}

int InformationReader::get_table_header(const std::string& inputPath, DataSheet* sheet,
                                        std::vector<int32_t>& types, int32_t& rows,
                                        std::string& names) {
  std::vector<std::string> list;
  if (!read_table_head(inputPath, sheet, types, rows, list)) return 1;
  names.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) names += ',';
    names += list[i];
  }
  return 0;
}

// Returns 0 when each declared input is in the table with the same type, else 1. Column order and
// extra columns do not matter, and with no declared inputs the table is not even opened.
int InformationReader::check_input_columns(DataSheet* sheet, const std::string& inputPath) const {
  if (inputNames_.empty()) return 0;
  if (get_table_column_count(inputPath, sheet) <= 0) return 1;
  std::vector<int32_t> types;
  std::vector<std::string> names;
  int32_t rows = 0;
  if (!read_table_head(inputPath, sheet, types, rows, names)) return 1;
  for (size_t i = 0; i < inputNames_.size(); ++i) {
    size_t c = 0;
    while (c < names.size() && names[c] != inputNames_[i]) ++c;
    if (c == names.size() || types[c] != inputTypes_[i]) return 1;
  }
  return 0;
}

// The cache holds the table's column names between calls, so it must be used for one table only.
// For a table with columns a, b, c the request b,a gives 1, 0.
std::optional<std::vector<int32_t>> InformationReader::get_column_indices(
    const std::string& inputPath, DataSheet* sheet, const std::string& columnNames,
    std::vector<std::string>& cache) const {
  if (get_table_column_count(inputPath, sheet) == 0) return std::nullopt;
  if (cache.empty()) {
    std::vector<int32_t> types;
    int32_t rows = 0;
    if (!read_table_head(inputPath, sheet, types, rows, cache)) return std::nullopt;
  }
  std::vector<int32_t> indices;
  for (const std::string& name : platform::splitAt(columnNames, ',')) {
    size_t c = 0;
    while (c < cache.size() && cache[c] != name) ++c;
    if (c == cache.size()) {
      // One unknown name fails the whole request, and emptying the cache makes the next call read
      // the names afresh.
      cache.clear();
      return std::nullopt;
    }
    indices.push_back(static_cast<int32_t>(c));
  }
  return indices;
}

// Returns 1 when the program root is unknown or no name could be made, 0 with path filled
// otherwise.
int InformationReader::make_temp_file_name(std::string& path) {
  const std::string root = platform::programRoot();
  if (root.empty()) return 1;
  path = platform::getTempFileName(root + "/temp", "");
  return path.empty() ? 1 : 0;
}

}  // namespace dslib
