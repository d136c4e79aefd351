// The parameter listing of the learning-method dialogs (makeScriptOptions),
// read from the older positional parameter file.
#include <cmath>

#include "dialogs/analysis/LearnSetup.h"
#include "dialogs/analysis/PositionalCursor.h"
#include "model/clsInfoReader.h"
#include "platform/TextConvert.h"

namespace learndlg {

namespace {

// Both parts stay trimmed texts; a type of "1" prints as a category and any other type as a
// number.
struct Column {
  std::string name;
  std::string type;
};

// Cuts the fraction toward zero, so "5.9" prints as 5 and "-2.7" as -2; a text that is not a
// finite number is printed as it stands.
std::string integerText(const std::string& field) {
  double v = 0;
  return isNumberText(field, v) ? std::to_string(static_cast<int64_t>(std::trunc(v))) : field;
}

std::string numberText(const std::string& field) {
  double v = 0;
  return isNumberText(field, v) ? nodedlg::formatReal(v) : field;
}

}  // namespace

// Prints while it reads, so a false return can follow lines already passed to print_message.
bool makeScriptOptions(Method method, int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  PositionalCursor in(infoFileName);
  auto columnsBlock = in.block();
  if (!columnsBlock || !in.skipBlock()) return false;
  std::vector<Column> columns;
  for (const auto& l : *columnsBlock) {
    const auto parts = platform::splitAt(l, ',');
    // A line without a comma gets an empty type, which targetLine prints as a number.
    columns.push_back({nodedlg::trimmed(parts[0]), parts.size() > 1 ? nodedlg::trimmed(parts[1]) : ""});
  }
  auto print = [fn](const std::string& line) { clsInfoReader::print_message(fn, line); };
  nodedlg::printScriptListHeader(fn, methodInfo(method).listing, nd);

  // The first column of that name decides the kind; a target that no column has prints nothing.
  auto targetLine = [&](const std::string& target) {
    const std::string t = nodedlg::trimmed(target);
    for (const auto& c : columns)
      if (c.name == t) {
        print("目的変数=" + t + (c.type == "1" ? ",カテゴリ" : ",数値"));
        return;
      }
  };
  // (label, kind) in the positional order: kind i integer, r number, t text, g target.
  std::vector<std::pair<std::string, char>> fields;
  // The fields are read one after another, so each list must keep the order of the file. The
  // target comes before the objective here, as in restorePositional.
  switch (method) {
    case Method::Knn: fields = {{"k値=", 'i'}, {"距離関数=", 't'}, {"", 'g'}}; break;
    case Method::NNet:
      fields = {{"隠れ層のユニット数=", 'i'}, {"Weight Decay=", 'r'}, {"繰り返し最大数=", 'i'}, {"", 'g'}, {"目的関数=", 't'}};
      break;
    case Method::Rbfn:
      fields = {{"Weight Decay=", 'r'}, {"繰り返し最大数=", 'i'}, {"係数=", 'r'}, {"", 'g'}, {"目的関数=", 't'}};
      break;
    case Method::Svm:
      fields = {{"カーネル関数=", 't'}, {"カーネル関数のパラメータ=", 't'}, {"Slack変数の係数=", 't'}, {"回帰分析の精度=", 't'}, {"", 'g'}};
      break;
  }
  for (const auto& [label, kind] : fields) {
    auto f = in.field();
    if (!f) return false;
    if (kind == 'g') targetLine(*f);
    else if (kind == 'i') print(label + integerText(*f));
    else if (kind == 'r') print(label + numberText(*f));
    else print(label + *f);
  }
  auto flags = in.line();
  if (!flags) return false;
  const auto f = platform::splitItems(*flags, ',');
  // Flag i belongs to column i: flags 1,0,1 over columns a, b, c list a and c. Entries beyond the
  // shorter of the two lists are ignored.
  std::vector<std::string> used;
  for (size_t i = 0; i < f.size() && i < columns.size(); ++i)
    if (nodedlg::trimmed(f[i]) == "1") used.push_back(columns[i].name);
  print("説明変数=" + nodedlg::joinComma(used));
  if (!in.skipBlock()) return false;
  auto mode = in.field();
  if (!mode) return false;
  // Each mode prints the same three labels and leaves the value empty where it does not apply.
  if (nodedlg::trimmed(*mode) == "0") {
    print("重み付け=デフォルト値");
    print("重み付け.列名=");
    print("重み付け.クラス別指定=");
  } else if (nodedlg::trimmed(*mode) == "1") {
    auto column = in.field();
    if (!column) return false;
    print("重み付け=列名");
    print("重み付け.列名=" + *column);
    print("重み付け.クラス別指定=");
  } else {
    // A mode other than 0 and 1 means class weights: a count, then a name and a weight per class,
    // so a count of 2 takes four more fields.
    auto m = in.count();
    if (!m) return false;
    std::vector<std::string> pairs;
    for (int32_t i = 0; i < *m; ++i) {
      auto name = in.field();
      auto weight = in.field();
      if (!name || !weight) return false;
      pairs.push_back(*name + "," + *weight);
    }
    print("重み付け=クラス別指定");
    print("重み付け.列名=");
    print("重み付け.クラス別指定=" + nodedlg::joinComma(pairs));
  }
  return true;
}

}  // namespace learndlg
