/*
 * Carries one rule-mining run from a parameter file and an input sheet to a rule table, or to a
 * failure with its code and reason. Both runs take the same path: read the settings, open the
 * sheet, turn its rows into item ids through an ItemCatalog, mine what is frequent, derive rules
 * and write the ids back as text. The catalog has to live through the whole run, since it judges
 * which items may stand together and names them at the end. Mining and rule making draw on one
 * Budget, and exceeding it ends the run without a table.
 */
#include "outside/rulemine/RuleRun.h"

#include "outside/rulemine/RuleSpec.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"

namespace rulemine {

namespace {

using learnkit::failure;
using learnkit::RunOutcome;

RunOutcome answer(const std::vector<RuleRow>& rows, int64_t memoryMB, const ReadNotes& notes) {
  RunOutcome o;
  // The outcome takes ownership of the raw pointer; null means that the sheet could not be built.
  o.scored.reset(makeRuleSheet(rows, memoryMB));
  if (!o.scored) return failure(dslib::kResultOutputWrite, "結果のデータを作成できません。");
  o.message = notes.text();
  return o;
}

// The memory a run may take for its sets, patterns and rules: the node's work memory.
Budget budgetOf(const MiningSpec& spec) { return Budget((spec.memoryMB > 0 ? spec.memoryMB : 500) << 20); }

RunOutcome tooMany() { return failure(dslib::kResultParameterContent, "組み合わせが多すぎます。"); }

}  // namespace

RunOutcome mineAssociations(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input) {
  MiningSpec spec;
  bool unreadable = false;
  std::string why = readAssocSpec(parameterFile, spec, unreadable);
  if (!why.empty()) return failure(unreadable ? dslib::kResultParameterRead : dslib::kResultParameterContent, why);
  auto sheet = learnkit::inputSheet(std::move(input), spec.inputPath, spec.memoryMB);
  if (!sheet) return failure(dslib::kResultInputRead, platform::frameText<platform::Frame::InputNotRead>());
  ItemCatalog catalog;
  Transactions transactions;
  ReadNotes notes;
  why = readTransactions(*sheet, spec, catalog, transactions, notes);
  if (!why.empty()) return failure(dslib::kResultParameterContent, why);
  const int n = static_cast<int>(transactions.size());
  std::vector<RuleRow> rows;
  // Support is a share of n, so without transactions there is nothing to measure and the table is
  // made from no rows.
  if (n > 0) {
    Budget budget = budgetOf(spec);
    const auto sets = frequentSets(
        transactions, catalog.itemCount(), [&](int a, int b) { return catalog.compatible(a, b); },
        minimumCount(spec.minSupport, n), spec.maxLength, budget);
    // A list cut short by the budget is incomplete, so it must not reach the rule step or the
    // answer.
    if (budget.exceeded()) return tooMany();
    const Thresholds t{spec.minSupport, spec.minConfidence, spec.minLift, spec.minConviction};
    // The text sizes are taken after reading, when the catalog holds its items.
    const auto rules = associationRules(sets, n, t, budget, itemTextBytes(catalog, spec.label));
    if (budget.exceeded()) return tooMany();
    for (const auto& r : rules)
      rows.push_back({catalog.setText(r.premise, spec.label), catalog.setText(r.conclusion, spec.label), r.measures});
  }
  return answer(rows, spec.memoryMB, notes);
}

RunOutcome mineSequences(const std::string& parameterFile, std::unique_ptr<dslib::DataSheet> input) {
  MiningSpec spec;
  bool unreadable = false;
  std::string why = readSequentialSpec(parameterFile, spec, unreadable);
  if (!why.empty()) return failure(unreadable ? dslib::kResultParameterRead : dslib::kResultParameterContent, why);
  auto sheet = learnkit::inputSheet(std::move(input), spec.inputPath, spec.memoryMB);
  if (!sheet) return failure(dslib::kResultInputRead, platform::frameText<platform::Frame::InputNotRead>());
  ItemCatalog catalog;
  std::vector<Sequence> db;
  ReadNotes notes;
  why = readSequences(*sheet, spec, catalog, db, notes);
  if (!why.empty()) return failure(dslib::kResultParameterContent, why);
  const int n = static_cast<int>(db.size());
  std::vector<RuleRow> rows;
  if (n > 0) {
    Budget budget = budgetOf(spec);
    const auto patterns = frequentSequences(
        db, [&](int a, int b) { return catalog.compatible(a, b); }, minimumCount(spec.minSupport, n),
        spec.maxLength, budget);
    if (budget.exceeded()) return tooMany();
    // The sequential parameter file is read for support alone, so the other three thresholds are
    // passed as 0.
    const auto rules =
        sequenceRules(patterns, n, Thresholds{spec.minSupport, 0, 0, 0}, budget, itemTextBytes(catalog, spec.label));
    if (budget.exceeded()) return tooMany();
    for (const auto& r : rules)
      rows.push_back({catalog.sequenceText(r.prefix, spec.label), catalog.sequenceText({r.last}, spec.label),
                      r.measures});
  }
  return answer(rows, spec.memoryMB, notes);
}

}  // namespace rulemine
