// The functions of the script language.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "outside/norvex/DatabaseWriter.h"
#include "outside/norvex/Interpreter.h"
#include "outside/norvex/Summary.h"
#include "outside/norvex/TableFiles.h"

namespace norvex {

namespace {

// Both bounds are inclusive and only positional values count; named arguments and ?outputs are
// kept apart in CallArgs. Functions call this before they index a.values, which is not checked
// again.
void arity(const CallArgs& a, size_t lo, size_t hi) {
  if (a.values.size() < lo || a.values.size() > hi)
    fail(a.name + " の引数の数(" + std::to_string(a.values.size()) + ")が正しくありません");
}

// The reference points into the call's own arguments, so it must not outlive them. The message
// counts arguments from 1.
const Table& nonEmpty(const CallArgs& a, size_t i) {
  if (a.values[i].empty()) fail(a.name + " の第" + std::to_string(i + 1) + "引数が空です");
  return a.values[i];
}

// A scalar argument is the top left cell of its table; further rows and columns are ignored
// without an error.
std::string textArg(const CallArgs& a, size_t i) { return nonEmpty(a, i).textAt(0, 0); }
double numberArg(const CallArgs& a, size_t i) { return nonEmpty(a, i).numberAt(0, 0); }

// Whole numbers are stored as doubles too; only the kind marks them as integers, so callers must
// pass whole values.
Table intColumn(std::vector<double> v, const std::string& name = "") {
  auto c = std::make_shared<Column>();
  c->kind = Kind::Int;
  c->num = std::move(v);
  return Table::fromColumn(c, name);
}

Table strColumn(std::vector<std::string> v, const std::string& name = "") {
  auto c = std::make_shared<Column>();
  c->kind = Kind::Str;
  c->str = std::move(v);
  return Table::fromColumn(c, name);
}

Table convertAll(const Table& t, Kind kind) {
  Table out;
  for (int c = 0; c < t.ncol(); ++c) out.addColumn(convert(t.column(c), kind), t.name(c));
  return out;
}

// All numeric cells of a table.
template <typename F>
void eachNumber(const CallArgs& a, F f) {
  for (const Table& t : a.values)
    for (int c = 0; c < t.ncol(); ++c) {
      ColPtr col = t.column(c);
      // One text column fails the whole call instead of being skipped, though f may already have
      // seen the numbers of earlier columns.
      if (col->kind == Kind::Str) fail(a.name + " は文字列の列(" + t.name(c) + ")に使えません");
      for (double v : col->num) f(v);
    }
}

// Text wins over real and real over integer, so folding this over several columns gives one kind
// that can hold them all, whatever their order.
Kind widen(Kind a, Kind b) {
  if (a == Kind::Str || b == Kind::Str) return Kind::Str;
  if (a == Kind::Real || b == Kind::Real) return Kind::Real;
  return Kind::Int;
}

std::vector<std::string> listOf(const Table* t) {
  if (!t) return {};
  std::vector<std::string> out;
  for (const auto& s : flattenTexts(*t)) {
    // A text may itself be a comma-separated list ("A,B").
    size_t pos = 0;
    while (true) {
      size_t comma = s.find(',', pos);
      // Without a further comma the length is far too large and substr cuts it at the end of the
      // text. "A,B" gives "A" and "B"; an empty text gives one empty entry.
      out.push_back(s.substr(pos, comma - pos));
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }
  return out;
}

// Serves both sys_funs, with its named arguments, and sys_proc, with the parameters of a block. A
// missing method or form keeps the default of SummaryRequest, and a missing list becomes an empty
// one.
SummaryRequest summaryRequest(const std::map<std::string, Table>& p) {
  SummaryRequest q;
  auto get = [&](const char* k) -> const Table* {
    auto it = p.find(k);
    return it == p.end() ? nullptr : &it->second;
  };
  if (auto* m = get("集計方法")) q.method = m->textAt(0, 0);
  q.statistics = listOf(get("サマリ項目"));
  q.keys = listOf(get("集計キー列名"));
  q.targets = listOf(get("集計対象列名"));
  if (auto* f = get("結果形式")) {
    q.withCount = f->textAt(0, 0) == "リスト";
    q.form = f->textAt(0, 0);
  }
  return q;
}

Table sortTable(const CallArgs& a) {
  arity(a, 1, 100);
  const Table& t = a.values[0];
  std::vector<int> keys;
  bool descending = false;
  size_t last = a.values.size();
  // The last argument is the direction only from three arguments on: sort(t,2) sorts by column 2
  // ascending, while sort(t,1,2) sorts by column 1 descending, as 2 is not zero. Two sort columns
  // therefore need the flag as well, as in sort(t,1,2,0).
  if (last >= 3) {
    descending = numberArg(a, last - 1) != 0;
    --last;
  }
  for (size_t i = 1; i < last; ++i) {
    int k = int(numberArg(a, i));
    if (k < 1 || k > t.ncol()) fail("sort の列番号(" + std::to_string(k) + ")が範囲外です");
    keys.push_back(k - 1);
  }
  if (keys.empty()) keys.push_back(0);
  std::vector<ColPtr> cols;
  for (int c = 0; c < t.ncol(); ++c) cols.push_back(t.column(c));
  // Row numbers are sorted instead of rows, so every column can then be rebuilt in the same order.
  std::vector<int64_t> order(t.nrow());
  for (int64_t i = 0; i < t.nrow(); ++i) order[i] = i;
  // Stable, so rows with equal keys keep their input order. This holds for descending too, because
  // the comparison is turned round rather than the result reversed.
  std::stable_sort(order.begin(), order.end(), [&](int64_t x, int64_t y) {
    for (int k : keys) {
      const Column& c = *cols[k];
      int cmp = c.kind == Kind::Str ? c.str[x].compare(c.str[y])
                                    : (c.num[x] < c.num[y] ? -1 : c.num[x] > c.num[y] ? 1 : 0);
      if (cmp) return descending ? cmp > 0 : cmp < 0;
    }
    return false;
  });
  Table out;
  for (int c = 0; c < t.ncol(); ++c) {
    auto col = std::make_shared<Column>();
    col->kind = cols[c]->kind;
    for (int64_t r : order) {
      if (col->kind == Kind::Str) col->str.push_back(cols[c]->str[r]);
      else col->num.push_back(cols[c]->num[r]);
    }
    out.addColumn(col, t.name(c));
  }
  return out;
}

// Empty tables are dropped first, so a script can start from an empty table and append to it in a
// loop. Columns are matched by position, not by name, and the names come from the first part that
// is not empty.
Table rowAppend(const CallArgs& a) {
  Table out;
  std::vector<const Table*> parts;
  for (const Table& t : a.values)
    if (!t.empty()) parts.push_back(&t);
  if (parts.empty()) return out;
  const int nc = parts[0]->ncol();
  for (const Table* t : parts)
    if (t->ncol() != nc) fail("row_append の列数が一致しません(" + std::to_string(nc) + "," +
                              std::to_string(t->ncol()) + ")");
  for (int c = 0; c < nc; ++c) {
    // The kind is settled over all parts before any cell is copied: an integer column followed by
    // a real one gives a real column, and a single text part makes the whole column text.
    Kind kind = parts[0]->kind(c);
    for (const Table* t : parts) kind = widen(kind, t->kind(c));
    auto col = std::make_shared<Column>();
    col->kind = kind;
    for (const Table* t : parts) {
      ColPtr src = convert(t->column(c), kind);
      if (kind == Kind::Str) col->str.insert(col->str.end(), src->str.begin(), src->str.end());
      else col->num.insert(col->num.end(), src->num.begin(), src->num.end());
    }
    out.addColumn(col, parts[0]->name(c));
  }
  return out;
}

// The group of every row, made a block of rows at a time as the column is
// read (its rows are read again from its source each time): the column holds
// a group's index per block, never a text per row, so that a grouping of any
// number of rows takes no more memory than its source and its result sheet.
Table grouping(const CallArgs& a) {
  arity(a, 3, 3);
  const Table& x = nonEmpty(a, 0);
  const Table& bounds = nonEmpty(a, 1);
  std::vector<std::string> names = flattenTexts(nonEmpty(a, 2));
  ColPtr b = bounds.column(0);
  if (int64_t(names.size()) != b->size()) fail("grouping の境界と群名の数が一致しません");
  // Only the first column is grouped. The readers below capture this table by value because they
  // run after the call and its arguments are gone.
  const Table source = x.pick({0});
  auto derived = std::make_shared<DerivedText>();
  derived->rows = x.nrow();
  // Codes are positions in this list, so the group names must keep their places at the front and
  // other texts may only be added behind them.
  derived->texts = names;
  if (b->kind != Kind::Str) {
    // Numeric: the name of the last lower bound that the value reaches; a
    // value below every bound has an empty text.
    derived->texts.emplace_back();
    // Index of the empty text just added behind the names.
    const int32_t none = int32_t(names.size());
    derived->codesOf = [source, lower = b->num, none](int64_t from, int64_t to, std::vector<int32_t>& codes) {
      const ColPtr v = source.columnRange(0, from, to);
      codes.resize(size_t(to - from));
      for (int64_t i = 0; i < to - from; ++i) {
        const double val = v->number(i);
        int32_t last = none;
        // There is no early exit, so the last bound in list order that is reached wins and the
        // bounds must be given in ascending order. With bounds 0, 10, 20 the value 15 passes the
        // first two and gets code 1; -3 passes none and gets code 3, the empty text.
        for (size_t j = 0; j < lower.size(); ++j)
          if (val >= lower[j]) last = int32_t(j);
        codes[size_t(i)] = last;
      }
    };
    return Table::fromDerived(std::move(derived), x.name(0));
  }
  // The first group named for a value holds it; a value of no group stays
  // itself, a text of its own among the column's texts.
  std::unordered_map<std::string, int32_t> indexOf;
  for (size_t j = 0; j < names.size(); ++j) indexOf.emplace(b->str[j], int32_t(j));
  std::vector<std::string>& texts = derived->texts;
  auto groupOf = [&](const std::string& value) {
    // The new code is the list's size before the push, which is exactly where the text then lands.
    // With two groups, the first unlisted value gets code 2 and every repeat finds 2 again. A
    // value that happens to equal a group's name still gets an entry of its own.
    const auto [at, added] = indexOf.emplace(value, int32_t(texts.size()));
    if (added) texts.push_back(value);
    return at->second;
  };
  constexpr int64_t kBlock = 1 << 16;
  const int64_t n = x.nrow();
  std::vector<int32_t> codes;
  const std::vector<std::string>* list = nullptr;
  // Asks for no rows at all: the call only tells whether the column is held by indices and, if so,
  // hands over its list of texts.
  if (x.textCodes(0, 0, 0, codes, &list)) {
    // A text column held by string indices: each of its texts is looked up
    // once, then every row by its index (one outside the list: an empty text).
    std::vector<int32_t> groupOfCode;
    groupOfCode.reserve(list->size() + 1);
    for (const std::string& value : *list) groupOfCode.push_back(groupOf(value));
    // One more entry behind the list's own, used for every index outside the list. It goes through
    // groupOf like the rest, so a group defined for the empty text applies here too.
    groupOfCode.push_back(groupOf(std::string()));
    // Holds the finished code map and not groupOf, which refers to local variables of this
    // function that are gone when rows are read.
    derived->codesOf = [source, groupOfCode = std::move(groupOfCode)](int64_t from, int64_t to,
                                                                    std::vector<int32_t>& out) {
      const std::vector<std::string>* list = nullptr;
      source.textCodes(0, from, to, out, &list);
      const size_t outside = groupOfCode.size() - 1;
      for (int32_t& code : out) code = groupOfCode[code >= 0 && size_t(code) < outside ? size_t(code) : outside];
    };
    return Table::fromDerived(std::move(derived), x.name(0));
  }
  // Texts in memory or numbers by their texts: every value given its index
  // first, a block at a time, so that the texts are known before any row is
  // read for the result.
  const auto valuesOf = [source](int64_t from, int64_t to, auto each) {
    const ColPtr v = source.columnRange(0, from, to);
    for (int64_t i = 0; i < to - from; ++i) each(i, v->kind == Kind::Str ? v->str[size_t(i)] : v->text(i));
  };
  // This pass only fills the list of texts and the index; the codes are worked out again on each
  // read. It must end before indexOf is moved into the reader below, as groupOf uses that map.
  for (int64_t from = 0; from < n; from += kBlock)
    valuesOf(from, std::min(n, from + kBlock), [&](int64_t, const std::string& value) { groupOf(value); });
  derived->codesOf = [valuesOf, indexOf = std::move(indexOf)](int64_t from, int64_t to, std::vector<int32_t>& out) {
    out.resize(size_t(to - from));
    valuesOf(from, to, [&](int64_t i, const std::string& value) {
      const auto at = indexOf.find(value);
      // The list of texts is fixed by now, so a value that the first pass did not meet has no
      // code; failing is better than giving the row a wrong group.
      if (at == indexOf.end()) fail("grouping の値(" + value + ")が読むたびに変わりました");
      out[size_t(i)] = at->second;
    });
  };
  return Table::fromDerived(std::move(derived), x.name(0));
}

// Replaces each column by one 0/1 column per distinct value. A column c with the rows b, a, b
// becomes c.a = 0, 1, 0 and c.b = 1, 0, 1. The result grows with rows times distinct values.
Table makeIndicator(const CallArgs& a) {
  arity(a, 1, 1);
  const Table& t = nonEmpty(a, 0);
  Table out;
  for (int c = 0; c < t.ncol(); ++c) {
    ColPtr col = t.column(c);
    std::set<std::string> seen;
    std::vector<std::string> values;
    std::vector<int64_t> firsts;
    for (int64_t i = 0; i < col->size(); ++i)
      if (seen.insert(col->text(i)).second) firsts.push_back(i);
    // Values are told apart by their text but ordered by their own kind, so the number 2 comes
    // before 10, which a text order would reverse.
    std::sort(firsts.begin(), firsts.end(), [&](int64_t x, int64_t y) {
      return col->kind == Kind::Str ? col->str[x] < col->str[y] : col->num[x] < col->num[y];
    });
    for (int64_t f : firsts) {
      const std::string v = col->text(f);
      std::vector<double> flags(col->size());
      for (int64_t i = 0; i < col->size(); ++i) flags[i] = col->text(i) == v;
      out.addColumn(intColumn(std::move(flags)).column(0), t.name(c) + "." + v);
    }
  }
  return out;
}

std::map<std::string, Table> namedMap(const CallArgs& a) {
  std::map<std::string, Table> m;
  for (const auto& [k, v] : a.named) m[k] = v;
  return m;
}

// Unlike listOf, an empty text gives no names at all, so a script without inputs or outputs passes
// the count check in runNested. "a,b" gives two names, and a trailing comma adds an empty one.
std::vector<std::string> splitNameList(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= text.size() && !text.empty()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    out.push_back(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return out;
}

bool isModelFile(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  // The cast matters for bytes above 127: tolower is undefined for negative values, which a signed
  // char would give.
  for (auto& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return ext == "qmodel";
}

// Runs the text of a parameter block as a script of its own: the inputs
// bound to their names, the named outputs bound to the caller's ?variables.
void runNested(Interpreter& in, int k, const std::string& text, const std::vector<std::string>& inNames,
               const std::vector<Table>& inputs, const std::vector<std::string>& outNames,
               const std::vector<std::string>& outs) {
  const std::string where = "sys_proc(" + std::to_string(k) + "): ";
  if (inNames.size() != inputs.size() || outNames.size() != outs.size())
    fail(where + "入出力の数(" + std::to_string(inputs.size()) + "," + std::to_string(outs.size()) +
         ")がパラメータの入出力テーブル名(" + std::to_string(inNames.size()) + "," +
         std::to_string(outNames.size()) + ")と一致しません");
  // A separate interpreter on the caller's budget and work directory. The inputs are bound to it
  // by name, and results reach the caller only through the outputs taken at the end.
  Interpreter nested(in.budget(), nullptr);
  nested.setWorkDirectory(in.workDirectory());
  for (size_t i = 0; i < inputs.size(); ++i) nested.bind(inNames[i], inputs[i]);
  try {
    nested.run(parseScript(text), text, "");
  } catch (const ScriptError& e) {
    // The line number counts within the definition's text, not the calling script, so the message
    // names the block as well.
    fail(where + "定義の" + std::to_string(e.line()) + "行目: " + e.what());
  }
  for (size_t j = 0; j < outs.size(); ++j) {
    // Outputs are handed over one by one, so those before a missing one are already bound in the
    // caller when this fails.
    if (!nested.has(outNames[j])) fail(where + "出力変数(" + outNames[j] + ")が作成されていません");
    in.bind(outs[j], nested.take(outNames[j]));
  }
}

std::map<std::string, Builtin> makeTable() {
  std::map<std::string, Builtin> f;
  f["read_file"] = [](Interpreter& in, CallArgs& a) {
    arity(a, 1, 3);
    std::string path = in.resolvePath(textArg(a, 0));
    std::string second = a.values.size() > 1 && !a.values[1].empty() ? a.values[1].textAt(0, 0) : "";
    std::vector<std::string> opts = a.values.size() > 2 ? flattenTexts(a.values[2]) : std::vector<std::string>{};
    // Checked before the text reader, and only while no second argument is given; with one, even a
    // file recognised as a binary sheet is read as text.
    if (isBinarySheetFile(path) && second.empty()) return readBinaryTable(path, in.budget());
    // A data-model file is handed on by its path: the model table "A1" of
    // the rows "Model" and the path, as the script nodes pass models.
    if (isModelFile(path) && a.values.size() == 1) {
      if (!std::filesystem::is_regular_file(path)) fail("ファイル(" + path + ")を読み込めません");
      return strColumn({"Model", path}, "A1");
    }
    // The second argument has two meanings: starting with a digit it is passed on as the
    // specification itself, otherwise it is a path and is resolved like the first.
    bool isSpec = !second.empty() && std::isdigit(static_cast<unsigned char>(second[0]));
    return readTextTable(path, isSpec ? second : "", isSpec || second.empty() ? "" : in.resolvePath(second),
                         TextReadOptions::parse(opts));
  };
  f["read_binary"] = [](Interpreter& in, CallArgs& a) {
    arity(a, 1, 1);
    return readBinaryTable(in.resolvePath(textArg(a, 0)), in.budget());
  };
  f["dump_to_file"] = [](Interpreter& in, CallArgs& a) {
    arity(a, 2, 3);
    std::string path = in.resolvePath(textArg(a, 1));
    // A third argument, the text options, forces the text writer even when the path is that of a
    // binary sheet.
    if (a.values.size() == 2 && isBinarySheetFile(path))
      writeBinaryTable(a.values[0], path, in.budget());
    else
      writeTextTable(a.values[0], path,
                     TextWriteOptions::parse(a.values.size() > 2 ? flattenTexts(a.values[2])
                                                                 : std::vector<std::string>{}));
    return Table();
  };
  f["titles"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    return strColumn(a.values[0].names(), "titles");
  };
  f["types"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    const Table& t = a.values[0];
    std::vector<std::string> kinds;
    for (int c = 0; c < t.ncol(); ++c)
      kinds.push_back(t.kind(c) == Kind::Str ? "str" : t.kind(c) == Kind::Int ? "int" : "dbl");
    Table out = strColumn(t.names(), "列名");
    out.addColumn(strColumn(kinds).column(0), "型");
    return out;
  };
  f["nrow"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    return Table::number(double(a.values[0].empty() ? 0 : a.values[0].nrow()), Kind::Int);
  };
  f["ncol"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    return Table::number(double(a.values[0].ncol()), Kind::Int);
  };
  // The column comes before the row and both count from 1: cell(t,2,3) is row 3 of column 2. The
  // result keeps the column's kind and name.
  f["cell"] = [](Interpreter&, CallArgs& a) {
    arity(a, 3, 3);
    const Table& t = nonEmpty(a, 0);
    int c = int(numberArg(a, 1)), r = int(numberArg(a, 2));
    if (c < 1 || c > t.ncol() || r < 1 || r > t.nrow())
      fail("cell の位置(" + std::to_string(c) + "," + std::to_string(r) + ")が範囲外です");
    return Table::fromColumn(repeatCell(*t.column(c - 1), r - 1, 1), t.name(c - 1));
  };
  f["rep"] = [](Interpreter&, CallArgs& a) {
    arity(a, 2, 2);
    ColPtr v = nonEmpty(a, 0).column(0);
    // Fractions are cut off, so 2.7 repeats twice, and a negative count gives a column without
    // rows.
    const int64_t times = std::max<int64_t>(0, int64_t(numberArg(a, 1)));
    auto c = std::make_shared<Column>();
    c->kind = v->kind;
    if (v->size() == 1) {
      // One value: the cells made in one fill.
      if (v->kind == Kind::Str) c->str.assign(size_t(times), v->str[0]);
      else c->num.assign(size_t(times), v->num[0]);
      return Table::fromColumn(c, a.values[0].name(0));
    }
    if (v->kind == Kind::Str) c->str.reserve(size_t(times) * v->str.size());
    else c->num.reserve(size_t(times) * v->num.size());
    // The column is repeated as a whole, not cell by cell: 1, 2 taken twice gives 1, 2, 1, 2.
    for (int64_t i = 0; i < times; ++i) {
      if (v->kind == Kind::Str) c->str.insert(c->str.end(), v->str.begin(), v->str.end());
      else c->num.insert(c->num.end(), v->num.begin(), v->num.end());
    }
    return Table::fromColumn(c, a.values[0].name(0));
  };
  // Returns the distinct values in ascending order, without how often each occurs: 3, 1, 3 gives
  // 1, 3. The first row of each value is remembered so that it can be copied in its own kind, not
  // as text.
  f["counts"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    ColPtr v = nonEmpty(a, 0).column(0);
    std::vector<int64_t> firsts;
    std::set<std::string> seen;
    for (int64_t i = 0; i < v->size(); ++i)
      if (seen.insert(v->text(i)).second) firsts.push_back(i);
    std::sort(firsts.begin(), firsts.end(), [&](int64_t x, int64_t y) {
      return v->kind == Kind::Str ? v->str[x] < v->str[y] : v->num[x] < v->num[y];
    });
    auto c = std::make_shared<Column>();
    c->kind = v->kind;
    for (int64_t i : firsts) {
      if (v->kind == Kind::Str) c->str.push_back(v->str[i]);
      else c->num.push_back(v->num[i]);
    }
    return Table::fromColumn(c, a.values[0].name(0));
  };
  f["sort"] = [](Interpreter&, CallArgs& a) { return sortTable(a); };
  f["row_append"] = [](Interpreter&, CallArgs& a) { return rowAppend(a); };
  f["cbind"] = [](Interpreter&, CallArgs& a) { return columnBind(a.values, a.line); };
  f["paste"] = [](Interpreter&, CallArgs& a) {
    // One row means no longer argument was met yet. One-row arguments are repeated against longer
    // ones, so three rows a, b, c pasted with "-" give "a-", "b-", "c-"; two different lengths
    // above one fail. Only the first column of each argument is used.
    int64_t n = 1;
    for (const Table& t : a.values)
      if (!t.empty() && t.nrow() != 1) {
        if (n != 1 && t.nrow() != n) fail("paste の引数の行数が一致しません");
        n = t.nrow();
      }
    std::vector<std::string> out(n);
    for (const Table& t : a.values) {
      if (t.empty()) continue;
      ColPtr c = t.column(0);
      for (int64_t i = 0; i < n; ++i) out[i] += c->text(c->size() == 1 ? 0 : i);
    }
    return strColumn(std::move(out));
  };
  f["belong"] = [](Interpreter&, CallArgs& a) {
    arity(a, 2, 2);
    std::vector<std::string> set = flattenTexts(a.values[1]);
    // Membership is decided by text, so a number matches a text cell that is written the same way.
    std::set<std::string> members(set.begin(), set.end());
    if (a.values[0].empty()) return intColumn({});
    ColPtr v = a.values[0].column(0);
    std::vector<double> out(v->size());
    for (int64_t i = 0; i < v->size(); ++i) out[i] = members.count(v->text(i)) != 0;
    return intColumn(std::move(out), a.values[0].name(0));
  };
  f["max"] = [](Interpreter&, CallArgs& a) {
    double m = -INFINITY;
    // Tells "no numbers at all" from a real result of minus infinity.
    bool any = false;
    eachNumber(a, [&](double v) { m = std::max(m, v), any = true; });
    if (!any) fail("max の値がありません");
    return Table::number(m);
  };
  f["min"] = [](Interpreter&, CallArgs& a) {
    double m = INFINITY;
    bool any = false;
    eachNumber(a, [&](double v) { m = std::min(m, v), any = true; });
    if (!any) fail("min の値がありません");
    return Table::number(m);
  };
  f["sum"] = [](Interpreter&, CallArgs& a) {
    // With no numbers the sum is 0, whereas max, min and mean fail in that case.
    double s = 0;
    eachNumber(a, [&](double v) { s += v; });
    return Table::number(s);
  };
  f["mean"] = [](Interpreter&, CallArgs& a) {
    double s = 0;
    int64_t n = 0;
    eachNumber(a, [&](double v) { s += v, ++n; });
    if (!n) fail("mean の値がありません");
    return Table::number(s / double(n));
  };
  f["abs"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    Table out;
    for (int c = 0; c < a.values[0].ncol(); ++c) {
      ColPtr src = convert(a.values[0].column(c), Kind::Real);
      // A copy of the column, since convert returns a shared pointer and the signs must not be
      // changed in a column that others may hold.
      auto col = std::make_shared<Column>(*src);
      // The work is done in reals, but an integer column is marked as integer again; whole numbers
      // stay whole under fabs.
      col->kind = a.values[0].kind(c) == Kind::Int ? Kind::Int : Kind::Real;
      for (double& v : col->num) v = std::fabs(v);
      out.addColumn(col, a.values[0].name(c));
    }
    return out;
  };
  f["as.integer"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    return convertAll(a.values[0], Kind::Int);
  };
  f["as.real"] = f["as.numeric"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    return convertAll(a.values[0], Kind::Real);
  };
  f["as.string"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    return convertAll(a.values[0], Kind::Str);
  };
  f["println"] = [](Interpreter& in, CallArgs& a) {
    std::string line;
    for (const Table& t : a.values)
      for (const auto& s : flattenTexts(t)) line += (line.empty() ? "" : " ") + s;
    std::printf("%s\n", line.c_str());
    // Flushed on each line, so the output is already visible if the script fails afterwards.
    std::fflush(stdout);
    // Kept for stop, which falls back on the last printed line.
    in.printed().push_back(line);
    return Table();
  };
  // The return type is spelled out because the body ends in fail and returns no table, so the
  // lambda would otherwise be deduced as void.
  f["stop"] = [](Interpreter& in, CallArgs& a) -> Table {
    std::string text;
    for (const Table& t : a.values)
      for (const auto& s : flattenTexts(t)) text += s;
    // An empty text counts as blank too, since nothing is found in it. After println("no rows"), a
    // stop("") therefore fails with "no rows"; the fixed message appears only when nothing was
    // printed before.
    bool blank = text.find_first_not_of(' ') == std::string::npos;
    if (blank && !in.printed().empty()) text = in.printed().back();
    fail(blank && in.printed().empty() ? std::string("stop で終了しました") : text);
  };
  f["grouping"] = [](Interpreter&, CallArgs& a) { return grouping(a); };
  f["make_indicator"] = [](Interpreter&, CallArgs& a) { return makeIndicator(a); };
  f["list2matrix"] = [](Interpreter&, CallArgs& a) {
    arity(a, 3, 4);
    return listToMatrix(a.values[0], a.values[1], a.values[2],
                        a.values.size() > 3 ? a.values[3] : Table::number(0, Kind::Int));
  };
  f["baseInfos"] = [](Interpreter&, CallArgs& a) {
    arity(a, 1, 1);
    return baseInfos(a.values[0]);
  };
  f["sum_rate"] = [](Interpreter&, CallArgs& a) {
    arity(a, 2, 2);
    return sumRate(a.values[0], textArg(a, 1));
  };
  f["sys_funs"] = [](Interpreter& in, CallArgs& a) {
    arity(a, 2, 2);
    std::string name = textArg(a, 0);
    if (name != "集計") fail("sys_funs: 処理(" + name + ")はありません");
    if (a.outs.size() != 1) fail("sys_funs: 出力変数(?名前)を1つ指定してください");
    // The result goes to the caller's ?variable, and the call itself yields an empty table. The
    // settings come from the named arguments.
    in.bind(a.outs[0], summarize(a.values[1], summaryRequest(namedMap(a))));
    return Table();
  };
  f["sys_proc_opt"] = [](Interpreter& in, CallArgs& a) {
    arity(a, 3, 3);
    in.setBlockOption(int(numberArg(a, 0)), textArg(a, 1), textArg(a, 2));
    return Table();
  };
  f["sys_proc"] = [](Interpreter& in, CallArgs& a) {
    arity(a, 1, 100);
    const Table& id = nonEmpty(a, 0);
    // A numeric key is needed to look up a block; a text here names a parameter list, which cannot
    // be run.
    if (id.kind(0) == Kind::Str) fail("sys_proc(\"" + id.textAt(0, 0) + "\") はパラメータの一覧で、実行できません");
    int k = int(numberArg(a, 0));
    auto block = in.parameterBlock(k);
    if (block.empty()) fail("sys_proc: パラメータブロック(key=" + std::to_string(k) + ")がありません");
    std::map<std::string, Table> params;
    std::map<std::string, std::string> texts;
    for (const auto& [key, value] : block) {
      // Kept in two forms: as tables for summaryRequest, which also takes named arguments, and as
      // plain texts for the branches that run a script.
      params[key] = Table::text(value);
      texts[key] = value;
    }
    // A block without this entry gives an empty text, matches no branch and ends in the failure at
    // the bottom.
    const std::string function = texts["function"];
    std::vector<Table> inputs(a.values.begin() + 1, a.values.end());
    if (function == "集計") {
      if (inputs.size() != 1 || a.outs.size() != 1) fail("sys_proc: 集計は入力1つと出力(?名前)1つで呼びます");
      in.bind(a.outs[0], summarize(inputs[0], summaryRequest(params)));
    } else if (function == "Script" || function == "スクリプト") {
      // The script node's own text, with its input and output table names.
      bool listForm = texts.count("定義本体") != 0;
      runNested(in, k, listForm ? texts["定義本体"] : texts["定義"],
                splitNameList(texts[listForm ? "入力変数名" : "入力テーブル名"]), inputs,
                splitNameList(texts[listForm ? "出力変数名" : "出力テーブル名"]), a.outs);
    } else if (function == "フィルタリング") {
      if (inputs.size() != 1 || a.outs.size() != 1) fail("sys_proc: フィルタリングは入力1つと出力(?名前)1つで呼びます");
      std::string condition = texts.count("条件式") ? texts["条件式"] : texts["定義"];
      runNested(in, k, "outputName=sel(" + condition + "\n,table);", {"table"}, inputs, {"outputName"}, a.outs);
    } else {
      fail("sys_proc: 処理(" + function + ")はこのエンジンでは実行できません");
    }
    return Table();
  };
  f["write_table_to_db"] = [](Interpreter&, CallArgs& a) {
    arity(a, 3, 3);
    writeTableToDatabase(flattenTexts(a.values[0]), textArg(a, 1), a.values[2]);
    return Table();
  };
  f["work_directory"] = [](Interpreter& in, CallArgs& a) {
    arity(a, 1, 1);
    in.setWorkDirectory(textArg(a, 0));
    return Table();
  };
  f["sys_options"] = [](Interpreter& in, CallArgs& a) {
    arity(a, 1, 1);
    in.setOptionsFile(textArg(a, 0));
    return Table();
  };
  return f;
}

}  // namespace

const std::map<std::string, Builtin>& builtins() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. The entries keep no state of their own between calls; what lasts is held by the
  // interpreter passed in.
  static const std::map<std::string, Builtin> table = makeTable();
  return table;
}

}  // namespace norvex
