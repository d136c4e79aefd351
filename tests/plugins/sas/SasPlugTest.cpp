// SasPlug's two exports, loaded from the command folder.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/plugins/dslib/TestRoot.h"
#include "PluginHarness.h"

namespace fs = std::filesystem;
using dslibtest::readAll;
using dslibtest::rootDir;
using dslibtest::writeAll;

namespace {

using ImportFn = uint8_t(const char*, const char*, const char*, const char*, const char*, int64_t);
using ExportFn = void(const char*, const char*, const char*, const char*, int64_t);

// Calls the library's import and export functions by name and compares the files they write.
// entry() finds a function in the loaded library and casts it to the signature the caller names,
// so a wrong type argument is not noticed. For the import, sheetFile() writes a sheet to disk, and
// the program text and rows produced from it are compared with golden files. For the export,
// exportCsv() writes a CSV file with its attribute file and reads back the resulting sheet, if one
// was made.
template <typename F>
F* entry(const char* name) {
  static void* lib = ::dlopen((std::string(KBX_BUILD_ROOT) + "/Cmd/SasPlug.so").c_str(), RTLD_NOW);
  EXPECT_NE(lib, nullptr);
  return reinterpret_cast<F*>(::dlsym(lib, name));
}

std::string golden(const std::string& name) {
  return readAll(std::string(SAS_GOLDENS) + "/" + name);
}

std::string sheetFile(const std::string& name, const plugintest::Rows& rows) {
  std::unique_ptr<dslib::DataSheet> sheet(
      plugintest::makeSheet({"name", "n", "x"}, {1, 2, 3}, rows));
  std::string path = rootDir() + "/" + name;
  // An EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_TRUE(sheet->write_to_binary_file(path));
  return path;
}

TEST(SasPlug, ProgramAndRowsOfASheetWithAQuote) {
  // The first name is ten bytes long, and the second holds quotes that the CSV rows must carry
  // correctly.
  const std::string qdt = sheetFile("quote.qdt", {{"abcdefghij", "3", "1.5"}, {"say \"hi\"", "-2", "0.25"}});
  const std::string csv = rootDir() + "/quote.csv", sas = rootDir() + "/quote.sas";
  // The import returns nonzero on success and 0 on failure.
  ASSERT_NE(entry<ImportFn>("sasImportCmd")(qdt.c_str(), csv.c_str(), "ds1", sas.c_str(),
                                            rootDir().c_str(), 10),
            0);
  std::string program = golden("program.sas");
  // The golden program has a mark where the CSV path belongs, since the path changes with the test
  // folder. The 5 is the length of the mark; a golden file without it makes replace throw.
  program.replace(program.find("@CSV@"), 5, csv);
  EXPECT_EQ(readAll(sas), program);  // the 10-byte column is declared $:12.
  EXPECT_EQ(readAll(csv), golden("rows.csv"));
}

TEST(SasPlug, NoRowsGiveAnEmptyFileAndAWholeProgram) {
  const std::string qdt = sheetFile("empty.qdt", {});
  const std::string csv = rootDir() + "/empty.csv", sas = rootDir() + "/empty.sas";
  ASSERT_NE(entry<ImportFn>("sasImportCmd")(qdt.c_str(), csv.c_str(), "ds1", sas.c_str(),
                                            rootDir().c_str(), 10),
            0);
  EXPECT_EQ(readAll(csv), "");
  // With no rows the name column is declared with width 2, against 12 for a ten-byte text: two
  // more than the longest text in both tests.
  EXPECT_NE(readAll(sas).find("     name$:2.\n     n:best32.\n     x:best32.\n;\nrun;\n"),
            std::string::npos);
}

TEST(SasPlug, ImportFailures) {
  const std::string qdt = sheetFile("fail.qdt", {{"a", "1", "2"}});
  auto import = entry<ImportFn>("sasImportCmd");
  // The parent folders do not exist, so no file can be created at this path.
  const std::string ok = rootDir() + "/ok.out", bad = rootDir() + "/no/such/folder/x";
  // In turn the input sheet is missing, the program file cannot be written and the CSV file cannot
  // be written. Each alone must give 0.
  EXPECT_EQ(import((rootDir() + "/missing.qdt").c_str(), ok.c_str(), "d", ok.c_str(), rootDir().c_str(), 10), 0);
  EXPECT_EQ(import(qdt.c_str(), ok.c_str(), "d", bad.c_str(), rootDir().c_str(), 10), 0);
  EXPECT_EQ(import(qdt.c_str(), bad.c_str(), "d", ok.c_str(), rootDir().c_str(), 10), 0);
}

// When written is false the other members stay empty, so a test checks it before relying on them.
struct Exported {
  bool written;
  plugintest::Rows rows;
  std::vector<std::string> names;
  std::vector<int32_t> types;
};

Exported exportCsv(const std::string& name, const std::string& csv, const std::string& atr) {
  const std::string base = rootDir() + "/" + name;
  writeAll(base + ".csv", csv);
  writeAll(base + ".csv.atr", atr);
  // The export function returns nothing, so the presence of this file is the only sign of success.
  // One left from an earlier run would hide a failure.
  fs::remove(base + ".qdt");
  // The attribute file is not among the arguments. It belongs to the CSV file by its name, the CSV
  // path with .atr added.
  entry<ExportFn>("sasExportCmd")((base + ".qdt").c_str(), (base + ".csv").c_str(), "",
                                  rootDir().c_str(), 10);
  Exported out{fs::exists(base + ".qdt"), {}, {}, {}};
  if (!out.written) return out;
  dslib::DataSheet sheet(10);
  EXPECT_TRUE(sheet.read_from_binary_file(base + ".qdt"));
  out.rows = plugintest::cells(sheet);
  out.names = sheet.column_names();
  out.types = sheet.column_types();
  return out;
}

TEST(SasPlug, ExportFollowsTheHeaderOrder) {
  // The attribute file lists the columns in another order than the header.
  auto out = exportCsv("order", "city,pop,code\r\n東京,13.9,A1\r\n大阪,8.8,B2\r\n",
                       "NAME,NUMERIC\r\ncode,2\r\npop,1\r\ncity,2\r\n");
  ASSERT_TRUE(out.written);
  EXPECT_EQ(out.names, (std::vector<std::string>{"city", "pop", "code"}));
  // The attribute code 1 makes a column real (type 3) and 2 makes it a string (type 1), so pop is
  // real between two string columns.
  EXPECT_EQ(out.types, (std::vector<int32_t>{1, 3, 1}));
  EXPECT_EQ(out.rows, (plugintest::Rows{{"東京", "13.9", "A1"}, {"大阪", "8.8", "B2"}}));
  // A last line without a line end is a row; a header only gives no rows.
  out = exportCsv("tail", "a,b\n1,x\n2,y", "h\na,1\nb,0\n");
  EXPECT_EQ(out.rows, (plugintest::Rows{{"1", "x"}, {"2", "y"}}));
  out = exportCsv("head", "a,b\n", "h\na,1\nb,0\n");
  ASSERT_TRUE(out.written);
  EXPECT_TRUE(out.rows.empty());
}

TEST(SasPlug, ExportWritesNothingForAnUndescribedColumn) {
  struct Case {
    const char* name;
    const char* atr;
  } cases[] = {
      {"nocomma", "h\na,1\nb\n"},   // "b" has no comma: names no column
      {"firstchar", "h\na,1\n,b\n"},  // the comma is looked for after the first character
      {"onlyhead", "h\n"},
      {"empty", ""},
  };
  // The CSV header names both a and b, so one column without a usable attribute line is enough to
  // stop the whole output.
  for (const auto& c : cases)
    EXPECT_FALSE(exportCsv(c.name, "a,b\n1,2\n", c.atr).written) << c.name;
  EXPECT_FALSE(exportCsv("noatr", "a\n1\n", "").written);
}

}  // namespace
