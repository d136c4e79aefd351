// The relation-diagram export called as the node-run server calls it, with the
// line-per-value parameter file the relation-diagram dialog writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "dslib/TestRoot.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using namespace plugintest;

namespace {

// Raised by run before each use, so every call gets its own .par and .wdg name and the diagram of
// an earlier call cannot pass for the one just made.
int fileNumber = 0;

// The library is loaded on the first call only; the static pointer then serves all tests of this
// program.
PluginEntryFn* diagramExport() {
  static PluginEntryFn* fn = loadExport("DiagramPlug.so", "wdiagram");
  return fn;
}

std::string pellmond() { return commandFile("Pellmond.dll"); }

// The values are texts because they go into the parameter file as they stand. With keys "0" each
// row counts by itself (a1 in 3 of 5 rows gives 60%); a list such as "1,2" groups the rows by
// those columns. A minimum of "0" lets every pair through.
struct Params {
  std::string input{};
  std::string keys = "0";
  std::string support = "0", confidence = "0", lift = "0", conviction = "0";
  // One line per item set, made of column number and value in turn: "1,a1,3,1" asks for a1 in
  // column 1 and 1 in column 3, and is labelled 1-a1&3-1.
  std::vector<std::string> sets{};
  std::string output{};  // default: a fresh file in the work folder
};

struct DiagramRun {
  std::string result;
  std::string file;  // "<none>" when not written
};

// Takes the parameters by value because it fills in the output path. A null input puts 0 in the
// first slot, so the sheet has to come from the file named on the first line.
DiagramRun run(DataSheet* input, Params p, const std::string& library = pellmond()) {
  const std::string n = std::to_string(++fileNumber);
  if (p.output.empty()) p.output = dslibtest::rootDir() + "/diagram" + n + ".wdg";
  std::string text;
  // The lines are known by position alone, so this order is the format, and an empty input path
  // must still write its blank line.
  for (const auto& l : {p.input, p.output, p.keys, p.support, p.confidence, p.lift, p.conviction, std::string("100")})
    text += l + "\r\n";
  // The sets come last because their number is not given; a blank line among them ends the list
  // early.
  for (const auto& s : p.sets) text += s + "\r\n";
  const std::string par = writeFile("diagram" + n + ".par", text);
  intptr_t lngArgs[2] = {reinterpret_cast<intptr_t>(input), 0};
  DiagramRun r;
  r.result = callSlots(diagramExport(), "wdiagram", lngArgs, par, library);
  EXPECT_EQ(lngArgs[0], reinterpret_cast<intptr_t>(input));  // left as given
  // A marker rather than an empty text, so that a diagram file written empty still differs from
  // one not written.
  r.file = fs::exists(p.output) ? dslibtest::readAll(p.output) : "<none>";
  return r;
}

// A (string), B (string), C (integer).
std::unique_ptr<DataSheet> fiveRows() {
  return std::unique_ptr<DataSheet>(makeSheet({"A", "B", "C"}, {1, 1, 2},
                                              {{"a1", "b1", "1"},
                                               {"a1", "b2", "1"},
                                               {"a2", "b1", "2"},
                                               {"a1", "b1", "2"},
                                               {"a2", "b2", "1"}}));
}

// The cell of a pair that misses a minimum. All four figures are zeroed, not just the failing one,
// and they keep their places so that later cells do not shift.
const char* const kZero = "0.0000,0.0000,0.0000,0.0000";

}  // namespace

// a1 holds in rows 1, 2, 4; b1 in 1, 3, 4; a1 with C = 1 in 1, 2.
TEST(Diagram, RulesBetweenEveryPairOfItemSets) {
  auto sheet = fiveRows();
  const std::string labels = "1-a1,2-b1,1-a1&3-1";
  // Support, confidence, lift and conviction of row set to column set. For a1 to b1 both hold in
  // rows 1 and 4: 2/5 = 40%, 2/3 = 66.6667%, 0.6667/0.6 = 1.1111 and (1 - 0.6)/(1 - 0.6667) = 1.2.
  const std::string s12 = "40.0000,66.6667,1.1111,1.2000", s13 = "40.0000,66.6667,1.6667,1.8000";
  const std::string s21 = "40.0000,66.6667,1.1111,1.2000", s23 = "20.0000,33.3333,0.8333,0.9000";
  // From a1 with C = 1 to a1 the confidence is 100%, so conviction would divide by 1 - 1 = 0 and
  // -1 stands in its place.
  const std::string s31 = "40.0000,100.0000,1.6667,-1.0000", s32 = "20.0000,50.0000,0.8333,0.8000";
  auto file = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                  const std::string& e, const std::string& f) {
    // One line per set on the left of the rule, one group of four per set on the right. The
    // diagonal holds the set's own support and three zeros, and no line feed follows the last
    // line.
    return labels + "\n60.0000,0.0000,0.0000,0.0000," + a + "," + b + "\n" + c + ",60.0000,0.0000,0.0000,0.0000," +
           d + "\n" + e + "," + f + ",40.0000,0.0000,0.0000,0.0000";
  };
  // The first three minimums each drop the same two pairs, s23 and s32: supports of 20 are below
  // 30, confidences of 33.3333 and 50 below 60, lifts of 0.8333 below 1. A conviction of 1.5 keeps
  // only 1.8 and the -1.
  struct Case {
    const char* what;
    const char* support;
    const char* confidence;
    const char* lift;
    const char* conviction;
    std::string expected;
  } cases[] = {
      {"no minimums", "0", "0", "0", "0", file(s12, s13, s21, s23, s31, s32)},
      {"minimum support", "30", "0", "0", "0", file(s12, s13, s21, kZero, s31, kZero)},
      {"minimum confidence", "0", "60", "0", "0", file(s12, s13, s21, kZero, s31, kZero)},
      {"minimum lift", "0", "0", "1", "0", file(s12, s13, s21, kZero, s31, kZero)},
      // A contained set (d = c_i) has conviction -1, which passes any minimum.
      {"minimum conviction", "0", "0", "0", "1.5", file(kZero, s13, kZero, kZero, s31, kZero)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Params p{.support = c.support, .confidence = c.confidence, .lift = c.lift, .conviction = c.conviction,
             .sets = {"1,a1", "2,b1", "1,a1,3,1"}};
    auto r = run(sheet.get(), p);
    EXPECT_EQ(r.result, "wdiagram,0");
    EXPECT_EQ(r.file, c.expected);
  }
}

TEST(Diagram, ItemSetListsAndLabels) {
  auto sheet = fiveRows();
  // A in column 3 and B in column 5 meet in rows 1 and 4 of 4, hence 50%.
  std::unique_ptr<DataSheet> wide(makeSheet({"1", "2", "3", "4", "5"}, {1, 1, 1, 1, 1},
                                            {{"x", "x", "A", "x", "B"},
                                             {"x", "x", "A", "x", "C"},
                                             {"x", "x", "D", "x", "B"},
                                             {"x", "x", "A", "x", "B"}}));
  // Two sets that never meet still have a conviction: (1 - 0.4)/(1 - 0) = 0.6. With no minimum it
  // is written beside three zeros; a minimum support of just 0.01 turns the whole cell to zeros,
  // 0.6 included.
  struct Case {
    const char* what;
    DataSheet* input;
    Params p;
    std::string expected;
  } cases[] = {
      {"one item set: its label and one diagonal cell", wide.get(), {.sets = {"3,A,5,B"}},
       "3-A&5-B\n50.0000,0.0000,0.0000,0.0000"},
      {"an empty line ends the list", sheet.get(), {.sets = {"1,a2", "", "1,a1"}}, "1-a2\n40.0000,0.0000,0.0000,0.0000"},
      // a2 (rows 3, 5) and a1 with C = 1 (rows 1, 2) never hold together.
      {"never together, no minimum support", sheet.get(), {.sets = {"1,a2", "1,a1,3,1"}},
       "1-a2,1-a1&3-1\n40.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.6000"
       "\n0.0000,0.0000,0.0000,0.6000,40.0000,0.0000,0.0000,0.0000"},
      {"never together, minimum support above 0", sheet.get(), {.support = "0.01", .sets = {"1,a2", "1,a1,3,1"}},
       "1-a2,1-a1&3-1\n40.0000,0.0000,0.0000,0.0000," + std::string(kZero) + "\n" + kZero +
           ",40.0000,0.0000,0.0000,0.0000"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = run(c.input, c.p);
    EXPECT_EQ(r.result, "wdiagram,0");
    EXPECT_EQ(r.file, c.expected);
  }
}

// Keys "1"|"23" and "12"|"3" are two transactions, the two rows of 7|7 one:
// N = 3, A in transactions 1 and 3, B in 2 and 3.
TEST(Diagram, TransactionsOfEqualKeyTexts) {
  // The two rows of 7|7 stand first and last, so they must be brought together before they count
  // as one transaction. "1","23" and "12","3" both join to "123", so the key columns have to be
  // compared one by one.
  std::unique_ptr<DataSheet> sheet(makeSheet({"k1", "k2", "item"}, {1, 1, 1},
                                             {{"7", "7", "B"}, {"12", "3", "B"}, {"1", "23", "A"}, {"7", "7", "A"}}));
  const auto before = dslibtest::tempFiles();
  auto r = run(sheet.get(), {.keys = "1,2", .sets = {"3,A", "3,B"}});
  EXPECT_EQ(r.result, "wdiagram,0");
  // A holds in 2 of 3 transactions, and A and B meet only in 7|7: support 1/3, confidence 1/2,
  // lift 0.5/0.6667 = 0.75, conviction 0.3333/0.5 = 0.6667.
  EXPECT_EQ(r.file,
            "3-A,3-B\n66.6667,0.0000,0.0000,0.0000,33.3333,50.0000,0.7500,0.6667"
            "\n33.3333,50.0000,0.7500,0.6667,66.6667,0.0000,0.0000,0.0000");
  EXPECT_EQ(dslibtest::tempFiles(), before);  // the sort's files are gone
}

// 103 stands for two causes here, an input file that is not there and a sort library that cannot
// be loaded, so the code alone does not tell them apart.
TEST(Diagram, Failures) {
  auto sheet = fiveRows();
  std::unique_ptr<DataSheet> empty(makeSheet({"A"}, {1}, {}));
  struct Case {
    const char* what;
    DataSheet* input;
    Params p;
    std::string library;
    std::string result;
  } cases[] = {
      {"no rows", empty.get(), {.sets = {"1,a"}}, pellmond(), "wdiagram,104"},
      {"no sheet and no file", nullptr, {.input = "missing.qdt", .sets = {"1,a"}}, pellmond(), "wdiagram,103"},
      {"no sort library", sheet.get(), {.keys = "1", .sets = {"1,a1"}}, "NoSuchLib.dll", "wdiagram,103"},
      {"key column outside the sheet", sheet.get(), {.keys = "7", .sets = {"1,a1"}}, pellmond(), "wdiagram,102"},
      {"diagram file not writable", sheet.get(), {.sets = {"1,a1"}, .output = "/no/such/folder/d.wdg"}, pellmond(),
       "wdiagram,109"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.input, c.p, c.library).result, c.result);
  }
  // Called directly because run always writes a parameter file. There is no sheet either, yet the
  // result is 101 and not 103: the missing parameter file is what gets reported.
  intptr_t lngArgs[2] = {0, 0};
  EXPECT_EQ(callSlots(diagramExport(), "wdiagram", lngArgs, "/no/such.par", pellmond()), "wdiagram,101");
}

TEST(DiagramDeathTest, RemovedStopFileEndsTheRunWith9990) {
  auto sheet = fiveRows();
  const std::string par = writeFile("stopped.par", "\r\n" + dslibtest::rootDir() + "/s.wdg\r\n0\r\n0\r\n0\r\n0\r\n0\r\n100\r\n1,a1\r\n");
  RunFiles files("wdiagram");
  intptr_t lngArgs[2] = {reinterpret_cast<intptr_t>(sheet.get()), 0};
  // The export ends its whole process, so the call runs in a child process of the death test. The
  // parent made the run's files beforehand and can read the result line the child left.
  EXPECT_EXIT(callWithoutStopFile(diagramExport(), files, lngArgs, par, pellmond()), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(files.resultLine(), "wdiagram,9990");
}
