/*
 * Produces a cleaned data sheet in one of two ways. Columns already gathered in memory have their
 * rules applied there, and the remaining rows are then written column by column. An existing sheet
 * instead has its entries matched to columns by name, and the checked rules go with the column
 * positions to applyRulesInSheet, which makes the new sheet.
 */
#include "outside/importkit/CleanSheet.h"

#include "outside/importkit/RuleSheet.h"
#include "outside/importkit/SheetText.h"
#include "plugins/dslib/DataSheet.h"

namespace importkit {

int32_t buildSheet(std::vector<CleanColumn>& columns, int64_t budgetBytes, std::unique_ptr<dslib::DataSheet>& sheet) {
  // This changes the columns in place and may add a fill text to a column's list, so it has to
  // come before the lists are measured or any cell is copied.
  const std::vector<uint8_t> drop = applyRules(columns);
  int rows = 0;
  for (uint8_t d : drop) rows += d ? 0 : 1;
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (const CleanColumn& c : columns) {
    names.push_back(c.rule.name);
    types.push_back(c.rule.type);
  }
  sheet = std::make_unique<dslib::DataSheet>(budgetBytes);
  if (!sheet->create(static_cast<int>(columns.size()), names, types, rows)) return 109;
  sheet->begin_strings();
  std::vector<int32_t> ints;
  std::vector<double> reals;
  for (size_t k = 0; k < columns.size(); ++k) {
    const CleanColumn& c = columns[k];
    const int col = static_cast<int>(k);
    if (!c.numeric()) {
      // Each text is put into the sheet once, where it first comes.
      std::vector<int> sheetIndex(c.texts.size(), -1);
      int r = 0;
      for (size_t i = 0; i < drop.size(); ++i) {
        if (drop[i]) continue;
        int& index = sheetIndex[c.textIds[i]];
        // Interned only when a kept row uses it, so a text found just in dropped rows stays out of
        // the sheet.
        if (index < 0 && (index = sheet->intern_string(c.texts[c.textIds[i]].c_str(), col)) < 0) return 109;
        if (!sheet->set_string_index(r++, col, index)) return 109;
      }
      continue;
    }
    // A real column of every row goes in as it stands.
    const void* cells = c.numbers.data();
    if (c.rule.type == dslib::kIntegerColumn) {
      ints.resize(static_cast<size_t>(rows));
      size_t r = 0;
      // The cast loses nothing: addText and addNumber admit only whole 32-bit values, and fills
      // pass through typedNumber.
      for (size_t i = 0; i < drop.size(); ++i)
        if (!drop[i]) ints[r++] = static_cast<int32_t>(c.numbers[i]);
      cells = ints.data();
    } else if (static_cast<size_t>(rows) != drop.size()) {
      reals.resize(static_cast<size_t>(rows));
      size_t r = 0;
      for (size_t i = 0; i < drop.size(); ++i)
        if (!drop[i]) reals[r++] = c.numbers[i];
      cells = reals.data();
    }
    if (rows && !sheet->fill_column(col, cells)) return 109;
  }
  sheet->end_strings();
  return sheet->finish() ? 0 : 109;
}

int32_t cleanSheet(const ImportSettings& s, dslib::DataSheet& input, int64_t budgetBytes,
                   std::unique_ptr<dslib::DataSheet>& sheet, std::string* why) {
  std::vector<ColumnRule> rules;
  std::vector<int> source;
  for (const ColumnEntry& e : s.columns) {
    int found = -1;
    // The first input column of that name wins when names repeat.
    for (int c = 0; c < input.column_count(); ++c)
      if (input.column_name(c) == e.key) {
        found = c;
        break;
      }
    if (found < 0) return 9900;
    // A cleaning keeps the input's types.
    ColumnRule rule = e.rule;
    rule.name = input.column_name(found);
    rule.type = input.column_type(found);
    // Checked only now, because usability depends on the type just taken from the input.
    if (!ruleIsUsable(rule)) return 102;
    source.push_back(found);
    rules.push_back(std::move(rule));
  }
  if (rules.empty()) return 102;
  std::string failure;
  const int32_t code = applyRulesInSheet(input, source, rules, budgetBytes, sheet, failure);
  if (why) *why = std::move(failure);
  return code;
}

}  // namespace importkit
