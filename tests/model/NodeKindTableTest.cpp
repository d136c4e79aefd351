// The kind table's traits and columns, each against the set of kind codes
// that the places using it tested one by one before they read the table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/CapType.h"

namespace nk = nodekind;

namespace {

// Every code from 0 to 127: the named kinds, the unnamed codes old files may
// hold (7, 41-49, 62, 66, 67, ...) and Unknown.
constexpr int32_t kLastCode = 127;

struct TraitRow {
  const char* trait;
  bool (*holds)(int32_t);
  std::set<int32_t> kinds;
};

const TraitRow kTraits[] = {
    {"data", nk::isData, {61, 25, 63, 39, 68, 51, 69}},
    {"database", nk::isDatabase, {39, 40, 51, 68, 22}},
    {"display", nk::isDisplay, {1, 38, 2, 53, 4, 5, 6, 20}},
    {"db function", nk::isDbFunction, {54, 21}},
    {"preprocess", nk::isPreprocess, {9, 59, 10, 11, 24, 12, 18, 19, 55}},
    {"analyze", nk::isAnalyze, {28, 32, 50, 27, 13, 29, 26, 30, 52, 14, 15, 16, 60, 31, 64, 65}},
    // The learners whose model a Prediction node may take as its parent.
    {"makes a model", nk::makesModel, {13, 29, 30, 32, 52}},
    // The run parameters kept in a .pre file: the learners and the Prediction.
    {"keeps a .pre file", nk::keepsPreFile, {29, 13, 30, 52, 32, 31}},
    {"variable outputs", nk::hasVariableOutputs, {36, 31}},
    {"variable inputs", nk::hasVariableInputs, {18, 1, 38, 36, 37, 31, 70}},
    {"matches on connect", nk::matchesOnConnect, {18, 36, 31, 70}},
    // The decision tree has a routine of its own and is no method kind.
    {"method", nk::isMethod, {9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 24, 26, 27, 28, 29, 30, 50, 52, 55, 59, 60}},
    {"module", nk::isModuleKind, {56, 57, 58}},
    {"script", nk::isScriptKind, {34, 35, 71}},
    {"add-on", nk::isAddOnKind, {64, 65}},
    // A batch that holds one of these starts the S language ...
    {"S language", nk::isSLanguage, {2, 3, 4, 20, 35}},
    // ... and a run below one of these needs the S session.
    {"makes S objects", nk::makesSObjects, {35, 3, 2}},
    {"may follow optimisation data", nk::mayFollowZeltoData, {36, 4, 38, 58, 57}},
    {"exported as a comment", nk::exportsCommentOnly,
     {1, 2, 3, 4, 5, 6, 8, 20, 21, 33, 36, 37, 38, 53, 54, 56, 57, 58, 64, 65}},
    {"exported with form parameters", nk::exportsFormParameters,
     {9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 24, 26, 27, 28, 29, 30, 31, 50, 52, 55, 59, 60}},
};

TEST(NodeKindTable, EveryTraitHoldsForItsKindsAndNoOther) {
  for (const TraitRow& row : kTraits) {
    SCOPED_TRACE(row.trait);
    for (int32_t k = 0; k <= kLastCode; ++k) EXPECT_EQ(row.holds(k), row.kinds.count(k) == 1) << "kind " << k;
  }
}

template <typename Column>
void expectColumn(Column (*of)(int32_t), Column otherwise, const std::vector<std::pair<Column, std::set<int32_t>>>& rows) {
  for (int32_t k = 0; k <= kLastCode; ++k) {
    Column expected = otherwise;
    for (const auto& [value, kinds] : rows)
      if (kinds.count(k)) expected = value;
    EXPECT_EQ(static_cast<int>(of(k)), static_cast<int>(expected)) << "kind " << k;
  }
}

// The click menu, as the chain of kind tests in the icon menu chose it.
TEST(NodeKindTable, EachKindHasTheClickMenuItHad) {
  using M = nk::Menu;
  expectColumn<M>(nk::menuOf, M::Any,
                  {{M::Data, {0, 25, 61, 63, 69}},
                   {M::Script, {34, 35, 71}},
                   {M::ModuleIO, {56, 57}},
                   {M::None, {36}},
                   {M::Display, {1, 38, 4, 5, 6, 20, 2, 53, 37}},
                   {M::SFunction, {3}},
                   {M::Entry, {8}},
                   {M::Processing, {9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 23, 24, 26,
                                    27, 28, 29, 30, 31, 32, 50, 52, 54, 55, 59, 60, 64, 65}},
                   {M::Database, {22, 39, 40, 51, 68}},
                   {M::Module, {58}},
                   {M::Batch, {70}}});
}

TEST(NodeKindTable, EachKindHasTheDoubleClickItHad) {
  using C = nk::DoubleClick;
  expectColumn<C>(nk::doubleClickOf, C::Refused,
                  {{C::Run, {1, 38, 2, 53, 3, 4, 5, 6, 20}},
                   {C::Entry, {8}},
                   {C::Nothing, {25}},
                   {C::TableView, {61, 63}},
                   {C::RunAndView, {0,  9,  10, 11, 59, 12, 24, 55, 23, 18, 14, 60, 13, 15, 16, 19, 26, 27, 28, 29,
                                    31, 30, 52, 32, 21, 54, 33, 37, 17, 34, 50, 35, 71, 58, 56, 57, 36, 64, 65}}});
}

TEST(NodeKindTable, EachKindAsksForTheParametersItDid) {
  using P = nk::Params;
  expectColumn<P>(nk::paramsOf, P::Own,
                  {{P::Never, {2, 4, 5, 6, 8, 20, 38, 53}},
                   {P::OwnOnly, {21}},
                   {P::Always, {56}},
                   {P::FirstParent, {70}},
                   {P::ModuleOutput, {58}},
                   {P::NotChecked, {57, 61, 3, 34, 35, 36, 37, 71}}});
}

TEST(NodeKindTable, LearnersNameTheirModelsBothWays) {
  struct Row {
    int32_t kind;
    const char* name;
    const char* shortName;
  };
  const Row rows[] = {{13, "kNN", "KNN"},
                      {29, "Neural Network", "NNet"},
                      {30, "Radial Basis Function Network", "RBFN"},
                      {32, "Decision Tree", "Decision Tree"},
                      {52, "SVM", "SVM"}};
  for (int32_t k = 0; k <= kLastCode; ++k) {
    const Row* want = nullptr;
    for (const Row& r : rows)
      if (r.kind == k) want = &r;
    SCOPED_TRACE("kind " + std::to_string(k));
    if (!want) {
      EXPECT_EQ(nk::modelNameOf(k), nullptr);
      EXPECT_EQ(nk::modelShortNameOf(k), nullptr);
      continue;
    }
    ASSERT_NE(nk::modelNameOf(k), nullptr);
    ASSERT_NE(nk::modelShortNameOf(k), nullptr);
    EXPECT_EQ(std::string(nk::modelNameOf(k)), want->name);
    EXPECT_EQ(std::string(nk::modelShortNameOf(k)), want->shortName);
  }
}

TEST(NodeKindTable, EveryNamedKindHasOneRowUnderItsName) {
  struct Row {
    int32_t code;
    const char* name;
  };
  const Row rows[] = {{nk::NotSet, "NotSet"},     {nk::Prediction, "Prediction"}, {nk::DecisionTree, "DecisionTree"},
                      {nk::Module, "Module"},     {nk::AddOn65, "AddOn65"},       {nk::RScript, "RScript"},
                      {nk::Unknown, "Unknown"}};
  for (const Row& r : rows) {
    const nk::KindInfo* info = nk::find(r.code);
    ASSERT_NE(info, nullptr) << r.name;
    EXPECT_EQ(std::string(info->name), r.name);
  }
  for (int32_t unnamed : {7, 41, 49, 62, 66, 67, 72, 99}) EXPECT_EQ(nk::find(unnamed), nullptr) << unnamed;
}

}  // namespace
