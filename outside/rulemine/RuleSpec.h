#pragma once
// The parameter files of the rule-mining nodes ("##Association",
// "##SequentialMining") and the items of their target columns read from the
// input sheet: one item per (target column, value), transactions or
// sequences grouped by the key columns value by value, the parent relation
// between the target columns and the texts of the answer sheet.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "outside/rulemine/Sequences.h"

namespace dslib {
class DataSheet;
}

namespace rulemine {

// How an item is written ("出力オプション"): the value, "<column number>-<value>"
// or "<column name>-<value>".
enum class ItemLabel { Value, Number, Name };

struct MiningSpec {
  std::string inputPath;
  int64_t memoryMB = 0;
  double minSupport = 0, minConfidence = 0, minLift = 0, minConviction = 0;
  int maxLength = 2;
  std::vector<std::string> targets, keys;
  std::string time;  // sequences only
  std::vector<std::pair<std::string, std::string>> parents;  // column, parent
  ItemLabel label = ItemLabel::Name;
};
// "" on success, else why the file cannot be used; a file that cannot be read
// is told apart by `unreadable`.
std::string readAssocSpec(const std::string& path, MiningSpec& spec, bool& unreadable);
std::string readSequentialSpec(const std::string& path, MiningSpec& spec, bool& unreadable);

// The items of the target columns.
class ItemCatalog {
 public:
  // Targets with their sheet positions (0-based) and the parents by name.
  std::string bind(dslib::DataSheet& sheet, const MiningSpec& spec);
  int targetCount() const { return static_cast<int>(columns_.size()); }
  // The item of a value of target t, made on first use.
  int idOf(int target, const std::string& value);
  int itemCount() const { return static_cast<int>(items_.size()); }
  // Two items may stand together unless one's column is an ancestor of the
  // other's.
  bool compatible(int a, int b) const;
  // Marks that column `parent` is the parent of `child` (both targets); the
  // ancestors follow the chain, which ends on any loop.
  void setParents(const std::vector<int>& parentOf);
  std::string label(int item, ItemLabel how) const;
  // Items joined by ","; an element in parentheses.
  std::string setText(const std::vector<int>& items, ItemLabel how) const;
  std::string sequenceText(const std::vector<Element>& elements, ItemLabel how) const;

  struct Column {
    std::string name;
    int position = 0;  // in the sheet, 0-based
  };
  const std::vector<Column>& columns() const { return columns_; }
  std::vector<int> parentOf;  // per target: the parent target, -1 for none

 private:
  std::vector<Column> columns_;
  std::vector<std::pair<int, std::string>> items_;
  std::map<std::pair<int, std::string>, int> ids_;
  std::vector<std::vector<char>> related_;  // per target pair: one is the other's ancestor
};

// Each cell of a column as text (integers in decimal, reals in shortest
// form); false when the sheet has no such column.
bool columnTexts(dslib::DataSheet& sheet, const std::string& name, std::vector<std::string>& out);
// The numbers of a numeric column, or nothing for a string column.
bool columnNumbers(dslib::DataSheet& sheet, const std::string& name, std::vector<double>& out, bool& numeric);

// What the reading left out: a missing target cell (NaN, an empty text) is an
// absent item, its row stays; a row whose time is missing has no place in its
// sequence.
struct ReadNotes {
  int absentCells = 0;
  int untimedRows = 0;
  // The message telling of them; "" when nothing was left out.
  std::string text() const;
};

// Rows as transactions: each row, or with keys the rows sharing every key value.
std::string readTransactions(dslib::DataSheet& sheet, const MiningSpec& spec, ItemCatalog& catalog,
                             Transactions& out, ReadNotes& notes);
// One sequence per key; an element holds the items of the rows sharing a time
// value, ordered by the time column (numbers by value, texts by text).
std::string readSequences(dslib::DataSheet& sheet, const MiningSpec& spec, ItemCatalog& catalog,
                          std::vector<Sequence>& out, ReadNotes& notes);

// Per item the bytes its text adds to a rule of the answer: the text in the
// rule's row and in the answer sheet's strings, with its separator.
std::vector<int64_t> itemTextBytes(const ItemCatalog& catalog, ItemLabel how);

// The answer sheet: "前提", "結論", "サポート(%)", "信頼度(%)", "Lift", "Conviction".
struct RuleRow {
  std::string premise, conclusion;
  RuleMeasures measures;
};
dslib::DataSheet* makeRuleSheet(const std::vector<RuleRow>& rows, int64_t memoryMB);

}  // namespace rulemine
