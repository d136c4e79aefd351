// Parameter sets of loopy, annealed and hybrid belief propagation.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bnengine/core/ParamTable.h"
#include "bnengine/inference/MCMC.h"
#include "bnengine/loopybp/BpParams.h"

using namespace bn;

namespace {

// Appends the pairs in the order given and keeps repeated keys. Order matters to callers, because
// the first entry of a repeated key is the one that parsing reads.
ParamTable table(const std::vector<std::pair<std::string, std::string>>& entries) {
  ParamTable t;
  for (const auto& [k, v] : entries) t.append(k, v);
  return t;
}

// Folds both outcomes of parse into one string, so a single EXPECT_EQ can check a rejection text
// or "(accepted)". Any exception that is not a std::invalid_argument passes through and fails the
// test. p is taken by reference and keeps whatever parse stored before throwing, so a test can go
// on using it.
std::string parseError(AlgorithmParam& p, const ParamTable& t) {
  try {
    p.parse(t);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(accepted)";
}

// A complete loopy set: in REPEAT mode neither stepLimit nor momentum has to be given. It also
// serves as filler behind deliberately bad keys and as the loopy part of the hybrid tables.
const std::vector<std::pair<std::string, std::string>> kLoopyRepeat = {
    {"algorithm/loopyBP/type", "UPDATE"}, {"algorithm/loopyBP/approx", "REPEAT"}, {"algorithm/loopyBP/value", "5"}};

}  // namespace

TEST(LoopyBPParam, NamesAndConstructorValues) {
  LoopyBPParam p;
  EXPECT_EQ(p.name(), "LoopyBPParam");
  EXPECT_EQ(p.path(), "algorithm/loopyBP");
  // The numeric codes match texts parsed in the tests below: type 1 is UPDATE and 2 is REVISION,
  // approx 0 is REPEAT and 1 is PRECISION.
  EXPECT_EQ(p.type(), 1);
  EXPECT_EQ(p.approx(), 0);
  EXPECT_EQ(p.value(), 100);
  EXPECT_EQ(p.momentum(), 0.0);
  // Finite, so that a precision run set up field by field cannot run forever.
  EXPECT_EQ(p.stepLimit(), LoopyBPParam::kDefaultStepLimit);
  SALoopyBPParam s;
  EXPECT_EQ(s.name(), "SALoopyBPParam");
  EXPECT_EQ(s.path(), "algorithm/SALoopyBP");
  EXPECT_EQ(s.annealingType(), 1);
  EXPECT_EQ(s.alphaVal(), 1.0);
  EXPECT_EQ(s.alphaUpdStep(), -1);
  EXPECT_EQ(s.alphaUpdVal(), 0.0);
  // The constructor gives 1, but a parse without a nodeSelectType key gives 0, as ReadsItsOwnPath
  // checks. A set filled by setters and a parsed one therefore start from different selection
  // codes.
  EXPECT_EQ(s.nodeSelectType(), 1);
  EXPECT_EQ(s.nodeSelectValue(), "");
  HybridBPParam h;
  EXPECT_EQ(h.name(), "hybridBPParam");
  EXPECT_EQ(h.path(), "algorithm/hybridBP");
  EXPECT_EQ(h.nodePickUpType(), 0);
  // Unlike the loopy set, the hybrid one starts with a negative limit, and a REPEAT parse leaves
  // it there.
  EXPECT_EQ(h.stepLimit(), -1.0);
}

TEST(LoopyBPParam, ParsesRepeatAndPrecision) {
  LoopyBPParam p;
  p.parse(table(kLoopyRepeat));
  EXPECT_EQ(p.type(), 1);
  EXPECT_EQ(p.approx(), 0);
  EXPECT_EQ(p.value(), 5);
  // REPEAT replaces the constructor's finite limit with the largest double, so in this mode the
  // limit is practically no bound.
  EXPECT_EQ(p.stepLimit(), std::numeric_limits<double>::max());
  EXPECT_EQ(p.momentum(), 0.0);

  // The second parse runs on the same object, so it also shows that old values are replaced: type
  // goes from 1 to 2, approx from 0 to 1 and the limit from the largest double to 2.5. Momentum
  // 0.999 lies just under its excluded upper bound of 1.
  p.parse(table({{"algorithm/loopyBP/type", "REVISION"},
                 {"algorithm/loopyBP/approx", "PRECISION"},
                 {"algorithm/loopyBP/value", "3"},
                 {"algorithm/loopyBP/stepLimit", "2.5"},
                 {"algorithm/loopyBP/momentum", "0.999"}}));
  EXPECT_EQ(p.type(), 2);
  EXPECT_EQ(p.approx(), 1);
  EXPECT_EQ(p.value(), 3);
  EXPECT_EQ(p.stepLimit(), 2.5);
  EXPECT_EQ(p.momentum(), 0.999);
}

TEST(LoopyBPParam, ErrorTextsAreExact) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> extra;
    const char* message;
  };
  // Messages show the value as it was read, not as it was written: a missing stepLimit and the
  // unreadable value "abc" both appear as -1. Momentum has to lie in [0, 1), so 0.999 passes above
  // while 1 and -0.5 fail here. The value and, in PRECISION mode, the step limit must be above 0.
  // Type texts are compared with case, so "update" is refused.
  const Case cases[] = {
      {{{"algorithm/loopyBP/approx", "PRECISION"}},
       "[LoopyBPParam] algorithm/loopyBP/stepLimit=-1 is invalid."},
      {{{"algorithm/loopyBP/approx", "PRECISION"}, {"algorithm/loopyBP/stepLimit", "0"}},
       "[LoopyBPParam] algorithm/loopyBP/stepLimit=0 is invalid."},
      {{{"algorithm/loopyBP/momentum", "1"}}, "[LoopyBPParam] algorithm/loopyBP/momentum=1 is invalid."},
      {{{"algorithm/loopyBP/momentum", "-0.5"}}, "[LoopyBPParam] algorithm/loopyBP/momentum=-0.5 is invalid."},
      {{{"algorithm/loopyBP/value", "0"}}, "[LoopyBPParam] algorithm/loopyBP/value=0 is invalid."},
      {{{"algorithm/loopyBP/value", "abc"}}, "[LoopyBPParam] algorithm/loopyBP/value=-1 is invalid."},
      {{{"algorithm/loopyBP/type", "update"}}, "[LoopyBPParam] algorithm/loopyBP/type=update is invalid."},
      {{{"algorithm/loopyBP/approx", "COUNT"}}, "[LoopyBPParam] algorithm/loopyBP/approx=COUNT is invalid."},
  };
  for (const Case& c : cases) {
    // The case's keys come first, so they are the ones read.
    ParamTable t = table(c.extra);
    // Supplies the keys the case leaves out, with good values, so that only the case's own entries
    // can fail. In the first case the table holds approx twice, PRECISION and then REPEAT; reading
    // PRECISION is what makes the absent stepLimit an error.
    for (const auto& [k, v] : kLoopyRepeat) t.append(k, v);
    LoopyBPParam p;
    EXPECT_EQ(parseError(p, t), c.message);
  }
  LoopyBPParam p;
  // With nothing in the table, type is the first key to be refused, and a missing text key is
  // reported as empty.
  EXPECT_EQ(parseError(p, ParamTable()), "[LoopyBPParam] algorithm/loopyBP/type= is invalid.");
}

// parse is not all-or-nothing: it stores each field as soon as that key is accepted. Type and
// approx already hold 2 and 1 when value=0 is refused, while value keeps the constructor's 100.
// After a failure the object is a mix of new and old settings.
TEST(LoopyBPParam, FailedParseKeepsTheFieldsReadBeforeTheBadKey) {
  LoopyBPParam p;
  ParamTable t = table({{"algorithm/loopyBP/type", "REVISION"},
                        {"algorithm/loopyBP/approx", "PRECISION"},
                        {"algorithm/loopyBP/value", "0"}});
  EXPECT_THROW(p.parse(t), std::invalid_argument);
  EXPECT_EQ(p.type(), 2);
  EXPECT_EQ(p.approx(), 1);
  EXPECT_EQ(p.value(), 100);
}

TEST(SALoopyBPParam, ReadsItsOwnPath) {
  SALoopyBPParam p;
  // Keys under the loopy path are not its own.
  ParamTable loopyOnly = table(kLoopyRepeat);
  EXPECT_EQ(parseError(p, loopyOnly), "[SALoopyBPParam] algorithm/SALoopyBP/type= is invalid.");

  ParamTable t = table({{"algorithm/SALoopyBP/type", "UPDATE"},
                        {"algorithm/SALoopyBP/approx", "REPEAT"},
                        {"algorithm/SALoopyBP/value", "5"}});
  // The three keys shared with the loopy set now pass, and the next check stops at alphaVal, which
  // has no default when parsing: a missing one reads as -1 and is refused.
  EXPECT_EQ(parseError(p, t), "[SALoopyBPParam] algorithm/SALoopyBP/alphaVal=-1 is invalid.");
  t.append("algorithm/SALoopyBP/alphaVal", "0.5");
  EXPECT_EQ(parseError(p, t), "(accepted)");
  // Neither annealingType nor nodeSelectType is in the table, so these are the parse defaults, 1
  // and 0.
  EXPECT_EQ(p.annealingType(), 1);
  EXPECT_EQ(p.alphaVal(), 0.5);
  EXPECT_EQ(p.nodeSelectType(), 0);
}

TEST(SALoopyBPParam, AnnealingAndSelectionKeys) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> keys;
    const char* message;  // "(accepted)" when it parses
  };
  // The cases mark the edges of each rule. alphaUpdStep takes -1 and 7 but not 0, and alphaUpdVal
  // takes 1 but not 1.5. Random and Entropy demand a nodeSelectValue, whereas Loop does not.
  // "loop" is accepted in lower case, although "linear" is not.
  const Case cases[] = {
      {{{"annealingType", "Linear"}}, "(accepted)"},
      {{{"annealingType", "linear"}}, "[SALoopyBPParam] algorithm/SALoopyBP/annealingType=linear is invalid."},
      {{{"alphaUpdStep", "0"}}, "[SALoopyBPParam] algorithm/SALoopyBP/alphaUpdStep=0 is invalid."},
      {{{"alphaUpdStep", "-1"}}, "(accepted)"},
      {{{"alphaUpdStep", "7"}}, "(accepted)"},
      {{{"alphaUpdVal", "1"}}, "(accepted)"},
      {{{"alphaUpdVal", "1.5"}}, "[SALoopyBPParam] algorithm/SALoopyBP/alphaUpdVal=1.5 is invalid."},
      {{{"nodeSelectType", "Random"}}, "[SALoopyBPParam] algorithm/SALoopyBP/nodeSelectValue= is invalid."},
      {{{"nodeSelectType", "Entropy"}}, "[SALoopyBPParam] algorithm/SALoopyBP/nodeSelectValue= is invalid."},
      {{{"nodeSelectType", "Loop"}}, "(accepted)"},
      {{{"nodeSelectType", "loop"}}, "(accepted)"},
      {{{"nodeSelectType", "Manual"}, {"nodeSelectValue", "A, B"}}, "(accepted)"},
  };
  for (const Case& c : cases) {
    ParamTable t = table({{"algorithm/SALoopyBP/type", "UPDATE"},
                          {"algorithm/SALoopyBP/approx", "REPEAT"},
                          {"algorithm/SALoopyBP/value", "5"},
                          {"algorithm/SALoopyBP/alphaVal", "1"}});
    // Case keys are written without their path, which is put in front here.
    for (const auto& [k, v] : c.keys) t.append("algorithm/SALoopyBP/" + k, v);
    SALoopyBPParam p;
    // The first key and value are added to the failure output, since a plain "(accepted)" would
    // not tell which case went wrong.
    EXPECT_EQ(parseError(p, t), c.message) << c.keys.front().first << "=" << c.keys.front().second;
  }
  SALoopyBPParam p;
  p.parse(table({{"algorithm/SALoopyBP/type", "UPDATE"}, {"algorithm/SALoopyBP/approx", "REPEAT"},
                 {"algorithm/SALoopyBP/value", "5"}, {"algorithm/SALoopyBP/alphaVal", "1"},
                 {"algorithm/SALoopyBP/nodeSelectType", "loop"}}));
  // Lower-case "loop" is not merely tolerated; it gives code 0, the same as the default.
  EXPECT_EQ(p.nodeSelectType(), 0);
  p.parse(table({{"algorithm/SALoopyBP/type", "UPDATE"}, {"algorithm/SALoopyBP/approx", "REPEAT"},
                 {"algorithm/SALoopyBP/value", "5"}, {"algorithm/SALoopyBP/alphaVal", "1"},
                 {"algorithm/SALoopyBP/annealingType", "Linear"},
                 {"algorithm/SALoopyBP/nodeSelectType", "Manual"}, {"algorithm/SALoopyBP/nodeSelectValue", "A,B"}}));
  EXPECT_EQ(p.annealingType(), 0);
  EXPECT_EQ(p.nodeSelectType(), 4);
  // The node list is kept as one text and is not split at the comma.
  EXPECT_EQ(p.nodeSelectValue(), "A,B");
}

TEST(HybridBPParam, ParsesWithItsSubSets) {
  // The table starts incomplete and gains keys step by step, each failure naming the next key that
  // parse demands. This fixes the order of checks: the hybrid keys first, then the loopy set, then
  // the sampling set.
  ParamTable t = table({{"algorithm/hybridBP/approx", "PRECISION"},
                        {"algorithm/hybridBP/value", "2"},
                        {"algorithm/hybridBP/nodePickUpType", "Loop"}});
  HybridBPParam h;
  EXPECT_EQ(parseError(h, t), "[hybridBPParam] algorithm/hybridBP/nodePickUpValue= is invalid.");
  t.append("algorithm/hybridBP/nodePickUpValue", "x");
  EXPECT_EQ(parseError(h, t), "[hybridBPParam] algorithm/hybridBP/stepLimit=-1 is invalid.");
  t.append("algorithm/hybridBP/stepLimit", "3");
  // The loopy and sampling keys must parse as well.
  EXPECT_EQ(parseError(h, t), "[LoopyBPParam] algorithm/loopyBP/type= is invalid.");
  for (const auto& [k, v] : kLoopyRepeat) t.append(k, v);
  EXPECT_EQ(parseError(h, t), "[MCMCParam] algorithm/mcmc/sampler= is invalid.");
  t.append("algorithm/mcmc/sampler", "GIBBS");
  t.append("algorithm/mcmc/approx", "SAMPLE");
  t.append("algorithm/mcmc/value", "50");
  EXPECT_EQ(parseError(h, t), "(accepted)");
  EXPECT_EQ(h.approx(), 1);
  EXPECT_EQ(h.value(), 2);
  EXPECT_EQ(h.nodePickUpType(), 0);
  EXPECT_EQ(h.nodePickUpValue(), "x");
  EXPECT_EQ(h.stepLimit(), 3.0);
  EXPECT_EQ(h.loopyParam()->value(), 5);
  EXPECT_EQ(h.mcmcParam()->value(), 50u);

  // A copy is a plain value: its sub-sets are its own.
  HybridBPParam copy = h;
  // Were the loopy set shared between the two objects, this call would turn the 5 expected of h
  // into 9.
  copy.loopyParam()->setValue(9);
  EXPECT_EQ(h.loopyParam()->value(), 5);
  EXPECT_EQ(copy.mcmcParam()->value(), 50u);
}

TEST(HybridBPParam, PickUpCodesAndRepeatKeepsTheStepLimit) {
  // These codes belong to the hybrid set alone: Manual is 3 here but 4 for nodeSelectType in
  // SALoopyBPParam.
  const std::pair<const char*, int> codes[] = {{"Loop", 0}, {"Entropy", 1}, {"Random", 2}, {"Manual", 3}};
  for (const auto& [text, code] : codes) {
    ParamTable t = table({{"algorithm/hybridBP/approx", "REPEAT"},
                          {"algorithm/hybridBP/value", "4"},
                          {"algorithm/hybridBP/nodePickUpType", text},
                          {"algorithm/hybridBP/nodePickUpValue", "0.5"},
                          {"algorithm/hybridBP/stepLimit", "3"},
                          {"algorithm/mcmc/sampler", "GIBBS"},
                          {"algorithm/mcmc/approx", "SAMPLE"},
                          {"algorithm/mcmc/value", "50"}});
    for (const auto& [k, v] : kLoopyRepeat) t.append(k, v);
    HybridBPParam h;
    h.parse(t);
    EXPECT_EQ(h.nodePickUpType(), code);
    EXPECT_EQ(h.stepLimit(), -1.0);  // not read in REPEAT mode
  }
  HybridBPParam h;
  // Lower-case "loop" is refused here, unlike in SALoopyBPParam. Three keys are enough, because
  // the type is checked before nodePickUpValue is asked for.
  EXPECT_EQ(parseError(h, table({{"algorithm/hybridBP/approx", "REPEAT"},
                                 {"algorithm/hybridBP/value", "4"},
                                 {"algorithm/hybridBP/nodePickUpType", "loop"}})),
            "[hybridBPParam] algorithm/hybridBP/nodePickUpType=loop is invalid.");
}
