// The optimisation product's stand-in: the compile command and compiler, and
// load modules solving models on GLPK, checked against glpsol.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ProductKit.h"
#include "outside/zelto/ModelSolve.h"
#include "platform/RealText.h"

using namespace zeltosbmtest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Takes the number after the first '=' that follows "Objective:"; atof stops at the text behind
// it, so "Objective:  z = 12 (MAXimum)" gives 12. A report without that line gives -1, which a
// real objective could also be.
double glpsolObjective(const std::string& report) {
  const std::string text = readFile(report);
  const size_t at = text.find("Objective:");
  const size_t eq = text.find('=', at);
  return at == std::string::npos || eq == std::string::npos ? -1 : std::atof(text.c_str() + eq + 1);
}

}  // namespace

TEST(ZeltoProduct, CompilerLeavesStatusLogAndLoadModule) {
  struct Case {
    std::string what, model;
    int exit;
    std::string status, logHas;
  };
  const std::vector<Case> cases = {
      {"clean", "var x >= 0;\nmaximize z: x;\ns.t. c: x <= 4;\nend;\n", 0, "0\n", "Reading model section"},
      {"syntax error", "var x >= 0;\nmaximize z: x\ns.t. c: x <= 4;\nend;\n", 1, "1\n", "m.sbm:3:"},
  };
  for (const Case& c : cases) {
    const std::string root = testsupport::freshFolder("compile");
    const std::string bin = privateBin(root);
    EXPECT_EQ(compile(bin, "m", c.model), c.exit) << c.what;
    EXPECT_EQ(readFile(bin + "/status.txt"), c.status) << c.what;
    EXPECT_NE(readFile(bin + "/m_compileLog.txt").find(c.logHas), std::string::npos) << c.what;
    // The load module must exist exactly when the compile succeeded, so a failed compile may leave
    // only its status and log.
    EXPECT_EQ(fs::exists(bin + "/m.exe"), c.exit == 0) << c.what;
  }
}

TEST(ZeltoProduct, TransportLpEqualsGlpsol) {
  const std::string root = testsupport::freshFolder("transport");
  const std::string bin = privateBin(root);
  ASSERT_EQ(compile(bin, "transport", readFile(dataPath("transport.sbm"))), 0);
  // The order matters to the reference run: glpsol() numbers CSV inputs by their place among all
  // data files, so cost.csv becomes input2.csv there.
  const std::vector<std::string> data{dataPath("transport.dat"), dataPath("cost.csv")};
  const std::string results = root + "/results";
  ASSERT_EQ(runModule(bin + "/transport.exe", data, results), 0) << readFile(root + "/run.out");
  ASSERT_EQ(glpsol(root + "/glpsol", dataPath("transport.sbm"), data), 0);

  auto status = statusItems(results + "/status.csv");
  EXPECT_EQ(status["状態"], "最適");
  // glpsol's report prints a limited number of significant digits, so this comparison needs
  // transport data whose objective prints in full.
  EXPECT_DOUBLE_EQ(std::atof(status["目的関数値"].c_str()), glpsolObjective(root + "/glpsol/sol.txt"));
  EXPECT_EQ(status["制約数"], "8");  // GLPK's rows: the objective and seven constraints
  EXPECT_EQ(status["変数数"], "12");
  EXPECT_TRUE(status.count("計算時間"));
  // Compared cell by cell because glpsol puts text in quotes, which csvCells takes off; the next
  // check makes sure the module's own file has none.
  EXPECT_EQ(csvCells(results + "/x.csv"), csvCells(root + "/glpsol/x.csv"));
  EXPECT_EQ(readFile(results + "/x.csv").find('"'), std::string::npos);
  EXPECT_EQ(readFile(results + "/y.txt"), readFile(root + "/glpsol/y.txt"));
  // The same solution report, row and column tables included (the error
  // estimates of the optimality conditions after them may differ in rounding).
  const auto solutionPart = [](const std::string& report) { return report.substr(0, report.find("Karush")); };
  EXPECT_EQ(solutionPart(readFile(results + "/solfile.txt")), solutionPart(readFile(root + "/glpsol/sol.txt")));
  // Without "Karush" in the report, solutionPart would return the whole text, so its presence is
  // checked separately.
  EXPECT_NE(readFile(results + "/solfile.txt").find("Karush"), std::string::npos);
  // Only the results: no inputs, no work folder of the model.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(results)) left.push_back(e.path().filename().string());
  // Directory iteration has no fixed order. The run's output is not in the list, as runModule
  // writes it to the parent folder.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"solfile.txt", "status.csv", "x.csv", "y.txt"}));
}

TEST(ZeltoProduct, EndStatesAndExitCodes) {
  struct Case {
    std::string what, model;
    int exit;
    std::string state, objective;
    bool stopFirst = false;
  };
  // The optimum is x = 4, y = 0 with z = 12; the corner x = 3, y = 1 gives only 11. Each case
  // appends its own "end;".
  const std::string lp = "var x >= 0;\nvar y >= 0;\nmaximize z: 3*x + 2*y;\ns.t. a: x + y <= 4;\ns.t. b: x + 3*y <= 6;\n";
  const std::vector<Case> cases = {
      {"optimal LP", lp + "end;\n", 0, "最適", "12"},
      // The objective in full: the workbench reads the status table back.
      {"objective of a third", "var x >= 0;\nmaximize z: x;\ns.t. c: 3*x <= 1;\nend;\n", 0, "最適", "0.3333333333333333"},
      {"integer", "var n integer >= 0;\nmaximize z: n;\ns.t. c: 2*n <= 7;\nend;\n", 0, "最適", "3"},
      {"infeasible", "var x >= 0;\nminimize z: x;\ns.t. c: x <= -1;\nend;\n", 2, "実行不能", "-"},
      {"unbounded", "var x >= 0;\nmaximize z: x;\nend;\n", 2, "非有界", "-"},
      {"data missing", "param p;\nvar x >= 0;\nmaximize z: x;\ns.t. c: x <= p;\nend;\n", 1, "エラー", "-"},
      {"stopped before solving", lp + "end;\n", 3, "中断", "-", true},
  };
  for (const Case& c : cases) {
    const std::string root = testsupport::freshFolder("states");
    const std::string bin = privateBin(root);
    // Each model must compile, including the one with data missing: its parameter p lacks a value
    // only when the module runs.
    ASSERT_EQ(compile(bin, "m", c.model), 0) << c.what;
    const std::string stop = root + "/stop.txt";
    if (c.stopFirst) writeFile(stop, "stop flag file\n");
    // The stop flag's path is passed in every case, but the file exists only for the stopped one,
    // so the path alone must not end a run.
    EXPECT_EQ(runModule(bin + "/m.exe", {}, root + "/results", stop), c.exit) << c.what;
    auto status = statusItems(root + "/results/status.csv");
    EXPECT_EQ(status["状態"], c.state) << c.what;
    EXPECT_EQ(status["目的関数値"], c.objective) << c.what;
    // The time in seconds, as the shortest text of its number ("0.01", not "0.010").
    const std::string time = status["計算時間"];
    EXPECT_EQ(platform::realText(std::strtod(time.c_str(), nullptr)), time) << c.what;
  }
}

TEST(ZeltoProduct, PlainCsvTakesOffGlpkQuotes) {
  const std::string file = testsupport::freshFolder("plain") + "/t.csv";
  // Quotes stay only where the cell needs them: "a,b" holds a comma and keeps them, while the
  // doubled quotes around hi become single ones. The CRLF after the header becomes a plain line
  // feed.
  writeFile(file, "i,j,x\r\n\"s1\",\"d 1\",5\n\"a,b\",\"say \"\"hi\"\"\",1.5\n");
  ASSERT_TRUE(zeltoproduct::plainCsv(file));
  EXPECT_EQ(readFile(file), "i,j,x\ns1,d 1,5\n\"a,b\",say \"hi\",1.5\n");
}
