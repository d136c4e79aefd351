// Texts the workbench writes into the scripts it runs, made of a double
// quote, a backslash, a semicolon with statements after it, a line end and
// Japanese, and run through the real interpreters: the script engine for its
// language, R for R and S.  Each text arrives as it was, or, where the
// language holds no such text, the script is refused and nothing is run.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "ScratchFiles.h"
#include "outside/norvex/Engine.h"
#include "platform/CsvText.h"
#include "platform/ProgramRun.h"
#include "platform/RText.h"
#include "platform/ScriptText.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;

namespace quoting {

using testsupport::filesUnder;
using testsupport::readFile;
using testsupport::writeFile;

struct Text {
  const char* what;
  std::string text;
};

const Text kTexts[] = {
    {"a double quote", "a\"b\"\"c\""},
    {"backslashes", "back\\slash\\\\end\\"},
    {"a semicolon and statements", "x\");dump_to_file(a,\"evil.csv\");a=0;#"},
    {"Japanese", "日本語 フォルダ（全角）"},
    {"a line end", "line\nend\r\nx"},
    {"all at once", "デ\"ー\\タ;\"); #"},
};

// Runs the script through the engine's entry as the workbench runs it; the
// engine's messages after a failure.
std::string runEngine(const std::string& scriptPath, const std::string& script) {
  writeFile(scriptPath, script);
  int16_t flag = -1;
  double budget = 50.0 * 1024 * 1024;
  intptr_t argv[3] = {0, 1, 0};
  norvex::exprEval(&flag, &budget, argv, scriptPath.c_str(), "a", nullptr);
  delete reinterpret_cast<dslib::DataSheet*>(argv[0]);
  const std::string answer = flag == 0 ? "" : "failed: " + readFile(scriptPath + ".ans");
  fs::remove(scriptPath);
  fs::remove(scriptPath + ".ans");
  return answer;
}

std::string rscript() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && fs::exists(dir + "/Rscript")) return dir + "/Rscript";
  return "";
}

}  // namespace quoting

// The table copy script with the text in the folder and the names of both
// files and as a column name: the data is read from that very path, the
// column found by that very name, and the result written to that very path.
TEST(ScriptQuoting, EngineScriptsCarryPathsAndNamesAsTheyAre) {
  const std::string scratch = fs::absolute("script-quoting-engine").string();
  const std::string sheets = fs::absolute("script-quoting-root").string();
  fs::create_directories(sheets + "/temp/ds");
  ::setenv("ROOTDIR", sheets.c_str(), 1);
  for (const quoting::Text& t : quoting::kTexts) {
    SCOPED_TRACE(t.what);
    fs::remove_all(scratch);
    const std::string folder = t.text + "/", in = folder + "in " + t.text + ".csv",
                      out = folder + "out " + t.text + ".csv";
    fs::create_directories(scratch + "/" + folder);
    quoting::writeFile(scratch + "/" + in, "id,v\r\n1,2\r\n3,4\r\n");
    // The column renamed to the text, picked by it, and its name written.
    const std::string name = platform::scriptText(t.text);
    const std::string between = "a(" + name + ")=a;a=a(" + name + ");a(\"v\")=titles(a);";
    const std::string script = platform::tableCopyScript(scratch + "/" + in, "", scratch + "/" + out, between);
    if (!platform::fitsScriptText(t.text)) {
      EXPECT_EQ(script, "") << "no text of the language holds a line end";
      continue;
    }
    ASSERT_EQ(quoting::runEngine(sheets + "/script.txt", script), "") << script;
    // The name comes back as one field: quoted where it holds a comma or a quote.
    EXPECT_EQ(quoting::readFile(scratch + "/" + out), "v\r\n" + platform::csvField(t.text) + "\r\n");
    std::vector<std::string> both{in, out};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(quoting::filesUnder(scratch), both) << "nothing else is written";
  }
  // The column spec and the statements between travel as they are given.
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  quoting::writeFile(scratch + "/in.csv", "k,x\r\n2,b\r\n1,a\r\n");
  ASSERT_EQ(quoting::runEngine(sheets + "/script.txt", platform::tableCopyScript(scratch + "/in.csv", "2,str,str",
                                                                        scratch + "/out.csv", "a=sort(a,1);")),
            "");
  EXPECT_EQ(quoting::readFile(scratch + "/out.csv"), "k,x\r\n1,a\r\n2,b\r\n");
  fs::remove_all(scratch);
  fs::remove_all(sheets);
}

// The R literal of each text, written back by R to a file whose path is an
// R literal of the text too: R reads the very text.
TEST(ScriptQuoting, RLiteralsArriveAsTheyAre) {
  const std::string r = quoting::rscript();
  if (r.empty()) GTEST_SKIP() << "R is not installed";
  const std::string scratch = fs::absolute("script-quoting-r").string();
  fs::remove_all(scratch);
  std::string script;
  std::vector<std::string> outputs;
  for (const quoting::Text& t : quoting::kTexts) {
    const std::string out = scratch + "/" + t.text + "/" + std::to_string(outputs.size()) + ".txt";
    fs::create_directories(fs::path(out).parent_path());
    script += "cat(" + platform::rStringLiteral(t.text) + ", file=" + platform::rStringLiteral(out) + ")\n";
    outputs.push_back(out);
  }
  quoting::writeFile(scratch + "/script.R", script);
  platform::process::StartOptions options;
  options.addEnv = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
  const platform::process::ProgramEnd end = platform::process::runToEnd({r, "--vanilla", scratch + "/script.R"}, options);
  ASSERT_TRUE(end.ok()) << script;
  for (size_t k = 0; k < outputs.size(); ++k)
    EXPECT_EQ(quoting::readFile(outputs[k]), quoting::kTexts[k].text) << quoting::kTexts[k].what;
  fs::remove_all(scratch);
}
