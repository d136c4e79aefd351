// The script that writes a data-sheet file as text, made for paths,
// separators and number formats holding the script language's quote, a
// backslash, a semicolon, line ends and Japanese, and run through the real
// script engine: each arrives as it was (the file written where the path
// says, with that separator, or the format refused naming it as given) and
// nothing else is written.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "ScratchFiles.h"
#include "execution/TextExportScript.h"
#include "outside/norvex/Engine.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;

namespace {

using testsupport::filesUnder;
using testsupport::readFile;

void putFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  testsupport::writeFile(path, text);
}

struct Ran {
  bool ok = false;
  std::string answer;  // the engine's messages after a failure
  bool withArguments = false;
};

// The script for the request run through the engine's entry, as the
// workbench runs it: the script file and, when the script needs one, the
// arguments file written first.
Ran runExport(const std::string& scratch, const execution::TextExportRequest& r) {
  const std::string script = scratch + "/run/export.txt", arguments = scratch + "/run/arguments.csv";
  const execution::TextExportScript made = execution::textExportScript(r, arguments);
  putFile(script, made.script);
  if (!made.arguments.empty()) putFile(arguments, made.arguments);
  int16_t flag = -1;
  double budget = 50.0 * 1024 * 1024;
  intptr_t argv[3] = {0, 1, 0};
  norvex::exprEval(&flag, &budget, argv, script.c_str(), "a", nullptr);
  delete reinterpret_cast<dslib::DataSheet*>(argv[0]);
  Ran ran{flag == 0, readFile(script + ".ans"), !made.arguments.empty()};
  fs::remove_all(scratch + "/run");
  return ran;
}

}  // namespace

TEST(TextExportScript, PathsSeparatorsAndFormatsArriveAsTheyAre) {
  const std::string scratch = fs::absolute("text-export-script").string();
  // The data sheets' own folder.
  const std::string sheets = fs::absolute("text-export-root").string();
  fs::create_directories(sheets + "/temp/ds");
  ::setenv("ROOTDIR", sheets.c_str(), 1);
  struct Case {
    const char* what;
    std::string qdt, text, separator, precision;
    bool quote;
    std::string expected;  // the text file's content; "" when the run fails
    std::string refusal;   // a text the failed run's message holds
  } cases[] = {
      {"Japanese folders and names", "データ/入力 表.qdt", "結果/出力 表.csv", ",", "3", false,
       "id,v,名前\r\n1,0.1,東京\r\n2,0.333,\"大阪\"\"南\"\"\"\r\n", ""},
      {"a double quote in the folder and the names", "a\"b/c\"\"d.qdt", "e\"f/g\".csv", ";", "", false,
       "id;v;名前\r\n1;0.1;東京\r\n2;0.3333333333333333;\"大阪\"\"南\"\"\"\r\n", ""},
      {"backslashes, a separator written as \\t", "back\\slash\\/t\\.qdt", "out\\\\/\\\".csv", "\\t", "2", true,
       "\"id\"\t\"v\"\t\"名前\"\r\n1\t0.1\t\"東京\"\r\n2\t0.33\t\"大阪\"\"南\"\"\"\r\n", ""},
      {"a name that reads like statements", "x\");dump_to_file(a,\"evil.csv\");--.qdt",
       "y\";a=0;dump_to_file(a,\"evil2.csv\");#.csv", "|", "3", false,
       "id|v|名前\r\n1|0.1|東京\r\n2|0.333|\"大阪\"\"南\"\"\"\r\n", ""},
      {"line ends in the folder and the name", "line\nend/in\r\nput.qdt", "out\nput/r\r.csv", ",", "3", false,
       "id,v,名前\r\n1,0.1,東京\r\n2,0.333,\"大阪\"\"南\"\"\"\r\n", ""},
      {"a line end as the separator", "sep.qdt", "sep/改行区切り.csv", "\r\n", "3", false,
       "id\r\nv\r\n名前\r\n1\r\n0.1\r\n東京\r\n2\r\n0.333\r\n\"大阪\"\"南\"\"\"\r\n", ""},
      {"a format with a quote and a semicolon", "fmt.qdt", "fmt/q.csv", ",", "%.3f\";a=0;", false, "",
       "数値の書式(%.3f\";a=0;)が正しくありません"},
      {"a format with a line end", "fmt.qdt", "fmt/n.csv", ",", "%.3f\n//", false, "",
       "数値の書式(%.3f\n//)が正しくありません"},
      {"a Japanese format", "fmt.qdt", "fmt/j.csv", ",", "有効桁３", false, "", "数値の書式(有効桁３)が正しくありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(scratch);
    const std::string qdt = scratch + "/" + c.qdt, text = scratch + "/" + c.text;
    fs::create_directories(fs::path(qdt).parent_path());
    fs::create_directories(fs::path(text).parent_path());
    // The table, made by the engine from a plain path and moved to the
    // case's.
    putFile(scratch + "/plain.csv", "id,v,名前\n1,0.1,東京\n2,0.3333333333333333,\"大阪\"\"南\"\"\"\n");
    putFile(scratch + "/plain.txt", "a=read_file(\"" + scratch + "/plain.csv\",\"3,int,dbl,str\");\n"
                                    "dump_to_file(a,\"" + scratch + "/plain.qdt\");\n");
    int16_t flag = -1;
    double budget = 50.0 * 1024 * 1024;
    intptr_t none[3] = {0, 0, 0};
    norvex::exprEval(&flag, &budget, none, (scratch + "/plain.txt").c_str(), "", nullptr);
    ASSERT_EQ(flag, 0) << readFile(scratch + "/plain.txt.ans");
    fs::rename(scratch + "/plain.qdt", qdt);
    fs::remove(scratch + "/plain.csv");
    fs::remove(scratch + "/plain.txt");
    const bool lineEnd = (c.qdt + c.text + c.separator + c.precision).find_first_of("\r\n") != std::string::npos;
    const Ran ran = runExport(scratch, {qdt, text, c.separator, c.precision, c.quote, true});
    EXPECT_EQ(ran.withArguments, lineEnd) << "only a text the language cannot hold goes by the arguments file";
    if (c.expected.empty()) {
      EXPECT_FALSE(ran.ok);
      EXPECT_NE(ran.answer.find(c.refusal), std::string::npos) << ran.answer;
      EXPECT_EQ(filesUnder(scratch), std::vector<std::string>{c.qdt});
      continue;
    }
    ASSERT_TRUE(ran.ok) << ran.answer;
    EXPECT_EQ(readFile(text), c.expected);
    std::vector<std::string> both{c.qdt, c.text};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(filesUnder(scratch), both) << "nothing else is written";
  }
  fs::remove_all(scratch);
  fs::remove_all(sheets);
}
