// MatlabPlug's exports, loaded from the command folder; the conversions run
// the script engine of the build's command folder.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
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

using ImportFn = uint8_t(const char*, const char*, const char*, const char*, int64_t);
using ExportFn = int32_t(int32_t, const char*, const char*, const char*, int64_t);

const std::string kCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";

template <typename F>
F* entry(const char* name) {
  static void* lib = ::dlopen((kCmd + "/MatlabPlug.so").c_str(), RTLD_NOW);
  EXPECT_NE(lib, nullptr);
  return reinterpret_cast<F*>(::dlsym(lib, name));
}

TEST(MatlabPlug, MFilesOfTheSheetKinds) {
  struct Case {
    const char* name;
    std::vector<std::string> columns;
    std::vector<int32_t> types;
    plugintest::Rows rows;
    const char* mfile;  // nullptr: no M-file, the name is refused
    const char* var = "V";
  } cases[] = {
      {"numbers", {"n", "x"}, {2, 3}, {{"1", "0.5"}, {"-2", "3.25"}},
       "V.fields={ 'n' 'x'};\nV.number=[\n1,0.5;\n-2,3.25\n];\n"},
      {"texts", {"s", "it's"}, {1, 1}, {{"a", "it's"}, {"東京", ""}},
       "V.fields={ 's' 'it''s'};\nV.string={\n'a','it''s';\n'東京',''\n};\n"},
      {"onerow", {"s", "n", "t"}, {1, 2, 1}, {{"x", "7", "y"}},
       "V.fields={ 's' 'n' 't'};\nV.string={\n'x','y'\n};\nV.number=[\n7\n];\n"},
      {"norows", {"s", "n"}, {1, 2}, {},
       "V.fields={ 's' 'n'};\nV.string={};\nV.number=[];\n"},
      // A line end (a sheet's text holds a CR) cannot stand in a literal: the
      // text is joined of its pieces, so what follows stays inside the text.
      {"lineends", {"s"}, {1}, {{"x'\rsystem('rm x') %"}, {"\t;\\\""}},
       "V.fields={ 's'};\nV.string={\n['x''' char(13) 'system(''rm x'') %'];\n"
       "['' char(9) ';\\\"']\n};\n"},
      // The variable name stands as MATLAB takes a name; one that no MATLAB
      // variable can have (a statement, a keyword, a blank) writes no M-file.
      {"varname", {"n"}, {2}, {{"1"}}, "data_1.fields={ 'n'};\ndata_1.number=[\n1\n];\n", "data_1"},
      {"varstatement", {"n"}, {2}, {{"1"}}, nullptr, "V=0;delete('x');V"},
      {"varkeyword", {"n"}, {2}, {{"1"}}, nullptr, "end"},
      {"varblank", {"n"}, {2}, {{"1"}}, nullptr, "my data"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet(c.columns, c.types, c.rows));
    const std::string qdt = rootDir() + "/" + c.name + ".qdt", m = rootDir() + "/" + c.name + ".m";
    ASSERT_TRUE(sheet->write_to_binary_file(qdt));
    EXPECT_EQ(entry<ImportFn>("matLabMakeImportMFile")(qdt.c_str(), c.var, m.c_str(), rootDir().c_str(), 10),
              c.mfile ? 1 : 0)
        << c.name;
    if (c.mfile) EXPECT_EQ(readAll(m), c.mfile) << c.name;
    else EXPECT_FALSE(fs::exists(m)) << c.name;
  }
  auto import = entry<ImportFn>("matLabMakeImportMFile");
  EXPECT_EQ(import((rootDir() + "/none.qdt").c_str(), "V", (rootDir() + "/x.m").c_str(), rootDir().c_str(), 10), 0);
  EXPECT_EQ(import((rootDir() + "/numbers.qdt").c_str(), "V", "/no/such/folder/x.m", rootDir().c_str(), 10), 0);
}

TEST(MatlabPlug, TextFilesBecomeSheetsWithNumberedColumns) {
  const std::string base = rootDir() + "/fromMatlab";
  writeAll(base + ".0.txt", "1,2.5,abc\r\n3,4.5,def\r\n");
  writeAll(base + ".1.txt", "");  // empty: skipped
  fs::remove(base + ".0.qdt");
  EXPECT_EQ(entry<ExportFn>("matLabMakeExportMFile")(2, base.c_str(), rootDir().c_str(), kCmd.c_str(), 10), 0);
  EXPECT_EQ(readAll(base + ".0.txt.exportTemp"), "A1,A2,A3\n1,2.5,abc\n3,4.5,def\n");
  EXPECT_EQ(readAll(base + ".0.txt.spt"), "a=read_file(\"" + base + ".0.txt.exportTemp\");\n" +
                                              "dump_to_file(a,\"" + base + ".0.qdt\");\n");
  dslib::DataSheet sheet(10);
  ASSERT_TRUE(sheet.read_from_binary_file(base + ".0.qdt"));
  EXPECT_EQ(sheet.column_names(), (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_EQ(plugintest::cells(sheet), (plugintest::Rows{{"1", "2.5", "abc"}, {"3", "4.5", "def"}}));
  EXPECT_FALSE(fs::exists(base + ".1.qdt"));
  // Nothing handled: not 0.
  EXPECT_NE(entry<ExportFn>("matLabMakeExportMFile")(1, (rootDir() + "/none").c_str(), rootDir().c_str(),
                                                     kCmd.c_str(), 10),
            0);
  EXPECT_NE(entry<ExportFn>("matLabMakeExportMFile")(0, base.c_str(), rootDir().c_str(), kCmd.c_str(), 10), 0);
}

// The script runner ends the process after a failed script; its messages go
// to standard output, kept in a file for the parent to read.
std::string failedRunOutput(const std::string& name, const std::string& commandFolder) {
  const std::string base = rootDir() + "/" + name, out = rootDir() + "/" + name + ".out";
  writeAll(base + ".0.txt", "1,2\n");
  EXPECT_EXIT(
      {
        std::freopen(out.c_str(), "w", stdout);
        entry<ExportFn>("matLabMakeExportMFile")(1, base.c_str(), rootDir().c_str(), commandFolder.c_str(), 10);
      },
      ::testing::ExitedWithCode(1), "");
  return readAll(out);
}

TEST(MatlabPlugDeathTest, FailuresEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string empty = rootDir() + "/emptycmd";
  fs::create_directories(empty);
  EXPECT_EQ(failedRunOutput("noengine", empty),
            "DLLパス(" + empty + "/Norvex.so)を見つかりませんでした.\n");
  // A script the engine fails (the target is a folder): its first answer
  // line, then the end text.
  fs::create_directories(rootDir() + "/badrun.0.qdt");
  const std::string out = failedRunOutput("badrun", kCmd);
  EXPECT_NE(out.find("スクリプト実行異常終了.\n"), std::string::npos) << out;
}

// A quote, backslashes, a semicolon and Japanese in the path stand quoted in
// the script and the sheet is made where the path says; a line end, which no
// text of the script holds, is refused before any script.
TEST(MatlabPlug, PathsStandQuotedInTheScript) {
  for (const std::string name : {"with\"quote\\;x\");a=0;#データ", "line\nend"}) {
    SCOPED_TRACE(name);
    const std::string base = rootDir() + "/" + name;
    writeAll(base + ".0.txt", "1,2\n");
    const bool quotable = name.find('\n') == std::string::npos;
    EXPECT_EQ(entry<ExportFn>("matLabMakeExportMFile")(1, base.c_str(), rootDir().c_str(), kCmd.c_str(), 10) == 0,
              quotable);
    EXPECT_EQ(fs::exists(base + ".0.txt.spt"), quotable);
    EXPECT_EQ(fs::exists(base + ".0.qdt"), quotable);
  }
}

}  // namespace
