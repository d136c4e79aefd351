// SasPlug: data sheets to and from the statistics system SAS through files.
// sasImportCmd writes a sheet as a comma-separated file with the DATA step
// that reads it; sasExportCmd reads a comma-separated file written from SAS,
// with its attribute file, into a binary data-sheet file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/dslib/CellRead.h"
#include "plugins/dslib/DataSheet.h"
#include "platform/RealText.h"
#include "plugins/dslib/Vmem.h"

using dslib::DataSheet;

#define SAS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A text cell in double quotes, inner quotes doubled: the form `dsd` reads
// back whatever commas or quotes the text holds.
void writeQuoted(FILE* f, const std::string& text) {
  std::fputc('"', f);
  for (char c : text) {
    if (c == '"') std::fputc('"', f);
    std::fputc(c, f);
  }
  std::fputc('"', f);
}

// The lines of a text file without their line ends (CR LF or LF).
bool readLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(part);
  if (!text.empty() && text.back() == ',') parts.emplace_back();
  return parts;
}

// Lines of the file: a last line without a line end counts when not empty.
int64_t countLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  int64_t lines = 0;
  char buffer[65536];
  char last = '\n';
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto n = in.gcount();
    for (std::streamsize i = 0; i < n; ++i)
      if (buffer[i] == '\n') ++lines;
    last = buffer[n - 1];
  }
  return last == '\n' ? lines : lines + 1;
}

}  // namespace

SAS_EXPORT uint8_t sasImportCmd(const char* sheetFile, const char* csvFile, const char* dataSetName,
                                const char* programFile, const char* rootDir, int64_t memory) {
  ::setenv("ROOTDIR", rootDir ? rootDir : "", 1);
  auto sheet = std::make_unique<DataSheet>(memory);
  if (!sheetFile || !sheet->read_from_binary_file(sheetFile)) return 0;
  const int columns = sheet->column_count();

  // A cell that cannot be read fails the import, never goes to SAS as 0
  // or an empty text.
  const std::string source = "ファイル(" + std::string(sheetFile) + ")";
  auto unread = [&](int row, int column) {
    std::printf("%s\n", dslib::cellReadFailure(source, *sheet, row, column).c_str());
    return uint8_t{0};
  };
  std::vector<size_t> longest(columns, 0);
  for (int c = 0; c < columns; ++c) {
    if (sheet->column_type(c) != dslib::kStringColumn) continue;
    for (int i = 0; i < sheet->string_count(c); ++i) {
      const std::optional<std::string> text = dslib::readListText(*sheet, c, i);
      if (!text) {
        std::printf("%s\n", dslib::listTextFailure(source, *sheet, c, i).c_str());
        return 0;
      }
      longest[c] = std::max(longest[c], text->size());
    }
  }

  {
    File program(std::fopen(programFile, "wb"));
    if (!program) return 0;
    std::fprintf(program.get(), "data %s;\n", dataSetName ? dataSetName : "");
    std::fprintf(program.get(), "infile \"%s\" dsd;\n", csvFile);
    std::fprintf(program.get(), "input\n");
    for (int c = 0; c < columns; ++c) {
      const char* name = sheet->column_name(c).c_str();
      if (sheet->column_type(c) == dslib::kStringColumn)
        std::fprintf(program.get(), "     %s$:%d.\n", name, static_cast<int>(longest[c] + 2));
      else
        std::fprintf(program.get(), "     %s:best32.\n", name);
    }
    std::fprintf(program.get(), ";\n");
    std::fprintf(program.get(), "run;\n");
  }

  File csv(std::fopen(csvFile, "wb"));
  if (!csv) return 0;
  for (int r = 0; r < sheet->row_count(); ++r) {
    if (r > 0) std::fputc('\n', csv.get());
    for (int c = 0; c < columns; ++c) {
      if (c > 0) std::fputc(',', csv.get());
      if (sheet->column_type(c) == dslib::kStringColumn) {
        const std::optional<std::string> text = dslib::readTextCell(*sheet, r, c);
        if (!text) return unread(r, c);
        writeQuoted(csv.get(), *text);
        continue;
      }
      const std::optional<double> v = dslib::readNumberCell(*sheet, r, c);
      if (!v) return unread(r, c);
      if (sheet->column_type(c) == dslib::kRealColumn) std::fputs(platform::realText(*v).c_str(), csv.get());
      else std::fprintf(csv.get(), "%d", static_cast<int32_t>(*v));
    }
  }
  return 1;
}

SAS_EXPORT void sasExportCmd(const char* sheetFile, const char* csvFile, const char* /*unused*/,
                             const char* rootDir, int64_t memory) {
  if (!sheetFile || !csvFile) return;
  // The attribute file: a first line to skip, then "name,kind" per column; the
  // name is searched for a comma from its second character on.
  std::vector<std::string> attributeLines;
  if (!readLines(std::string(csvFile) + ".atr", attributeLines) || attributeLines.size() < 2) return;
  std::vector<std::pair<std::string, char>> attributes;
  for (size_t i = 1; i < attributeLines.size(); ++i) {
    const std::string& line = attributeLines[i];
    size_t comma = line.size() > 1 ? line.find(',', 1) : std::string::npos;
    if (comma == std::string::npos) continue;
    attributes.emplace_back(line.substr(0, comma), comma + 1 < line.size() ? line[comma + 1] : '\0');
  }

  std::string header;
  {
    std::ifstream in(csvFile, std::ios::binary);
    if (!in || !std::getline(in, header)) return;
    if (!header.empty() && header.back() == '\r') header.pop_back();
  }
  const std::vector<std::string> names = splitCommas(header);
  std::vector<int32_t> types;
  for (const auto& name : names) {
    int32_t type = 0;
    for (const auto& [attrName, kind] : attributes)
      if (attrName == name) {
        type = kind == '1' ? dslib::kRealColumn : dslib::kStringColumn;
        break;
      }
    if (type == 0) return;  // a column the attribute file does not describe
    types.push_back(type);
  }
  if (names.empty()) return;

  ::setenv("ROOTDIR", rootDir ? rootDir : "", 1);
  const int64_t rows = countLines(csvFile) - 1;
  const int columns = static_cast<int>(names.size());
  dslib::VMEM text(csvFile);
  if (!text.open("r")) return;
  text.skip_line();  // the header, read above
  auto sheet = std::make_unique<DataSheet>(memory);
  if (!sheet->create(columns, names, types, static_cast<int>(rows > 0 ? rows : 0))) return;
  std::vector<int32_t> keep(columns, 1);
  if (rows > 0 && !sheet->read_text_rows(text, keep.data(), types.data(), columns)) return;
  sheet->finish();
  sheet->write_to_binary_file(sheetFile);
}
