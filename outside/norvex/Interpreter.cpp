/*
 * Walks the parsed statements in order, evaluates their expressions to tables and keeps the
 * results as named variables. Control goes from run through exec to eval, which calls itself for
 * operands and hands indexing, functions and sel to separate methods. Filtering a table held in a
 * data sheet is the special path: filterTable evaluates the condition for a range of rows at a
 * time, on several threads, and a per-thread chunk tells eval which rows to cut from long
 * variables. The variables must therefore stay unchanged while a chunked condition runs. Faults
 * without a line of their own get that of the innermost statement.
 */
#include "outside/norvex/Interpreter.h"

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/ParallelLoop.h"
#include "platform/Paths.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace norvex {

namespace {

// Upper limit for the rows of a filter block, however narrow the rows are.
constexpr int64_t kChunkRows = 1 << 16;
// The most bytes of rows a block of a filtered data sheet reads at once.
constexpr int64_t kBlockBytes = 1 << 21;


// Looks at the first cell of the first column and ignores the rest. A text is false when it is ""
// or exactly "0", so "0.0" is true; a number is false when it is 0 or NaN; a table without cells
// is false.
bool truthy(const Table& t) {
  if (t.nrow() == 0 || t.ncol() == 0) return false;
  ColPtr c = t.column(0);
  if (c->kind == Kind::Str) return !c->str[0].empty() && c->str[0] != "0";
  return c->num[0] != 0 && !std::isnan(c->num[0]);
}

// One column of an element-wise operation of two tables.
ColPtr binaryColumn(const std::string& op, const ColPtr& l, const ColPtr& r, int64_t n) {
  const bool compare = op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
  const bool logic = op == "&&" || op == "||";
  const int64_t ls = l->size(), rs = r->size();
  // One text side is enough to compare both sides as texts, byte by byte. An integer 10 that
  // converts to "10" is therefore less than the text "9", because '1' sorts before '9'.
  if (compare && (l->kind == Kind::Str || r->kind == Kind::Str)) {
    auto out = std::make_shared<Column>();
    out->kind = Kind::Int;
    out->num.resize(n);
    ColPtr a = convert(l, Kind::Str), b = convert(r, Kind::Str);
    for (int64_t i = 0; i < n; ++i) {
      int c = a->str[ls == 1 ? 0 : i].compare(b->str[rs == 1 ? 0 : i]);
      bool v = op == "==" ? c == 0 : op == "!=" ? c != 0 : op == "<" ? c < 0 : op == "<=" ? c <= 0
               : op == ">" ? c > 0 : c >= 0;
      out->num[i] = v;
    }
    return out;
  }
  // Arithmetic and logic go the other way from comparisons: here a text is read as a real number.
  ColPtr a = l->kind == Kind::Str ? convert(l, Kind::Real) : l;
  ColPtr b = r->kind == Kind::Str ? convert(r, Kind::Real) : r;
  Kind kind = Kind::Real;
  // Comparisons and logic give integers 0 or 1. Two integers stay integer under +, - and *, but
  // "/" and "^" give reals, so 7 / 2 is 3.5 and is not cut to 3.
  if (compare || logic) kind = Kind::Int;
  else if (a->kind == Kind::Int && b->kind == Kind::Int && op != "/" && op != "^") kind = Kind::Int;
  auto out = std::make_shared<Column>();
  out->kind = kind;
  out->num.resize(n);
  double* o = out->num.data();
  const double* x = a->num.data();
  const double* y = b->num.data();
  // Scalars are widened by a stride of 0 so that each loop stays a plain
  // pass over the rows.
  const int64_t sx = ls == 1 ? 0 : 1, sy = rs == 1 ? 0 : 1;
  // The operator is chosen once, outside the loops, so no row has to test it. With 1 row on the
  // left and 3 on the right, sx is 0 and sy is 1, and the third loop pairs x[0] with y[0], y[1]
  // and y[2].
  auto run = [&](auto f) {
    if (sx && sy)
      for (int64_t i = 0; i < n; ++i) o[i] = f(x[i], y[i]);
    else if (sx)
      for (int64_t i = 0; i < n; ++i) o[i] = f(x[i], y[0]);
    else if (sy)
      for (int64_t i = 0; i < n; ++i) o[i] = f(x[0], y[i]);
    else
      for (int64_t i = 0; i < n; ++i) o[i] = f(x[0], y[0]);
  };
  // NaN differs from 0, so && and || count it as true, while truthy takes a NaN cell as false.
  if (op == "+") run([](double p, double q) { return p + q; });
  else if (op == "-") run([](double p, double q) { return p - q; });
  else if (op == "*") run([](double p, double q) { return p * q; });
  else if (op == "/") run([](double p, double q) { return p / q; });
  else if (op == "^") run([](double p, double q) { return std::pow(p, q); });
  else if (op == "==") run([](double p, double q) { return double(p == q); });
  else if (op == "!=") run([](double p, double q) { return double(p != q); });
  else if (op == "<") run([](double p, double q) { return double(p < q); });
  else if (op == "<=") run([](double p, double q) { return double(p <= q); });
  else if (op == ">") run([](double p, double q) { return double(p > q); });
  else if (op == ">=") run([](double p, double q) { return double(p >= q); });
  else if (op == "&&") run([](double p, double q) { return double(p != 0 && q != 0); });
  else if (op == "||") run([](double p, double q) { return double(p != 0 || q != 0); });
  else fail("演算子(" + op + ")は使えません");
  return out;
}

// Guards the call of codedComparison, whose last branch takes whatever operator is left as ">=".
bool comparison(const std::string& op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// A comparison of text columns held in data sheets, or of one such column
// with a single text: each string index's text is ranked once among the
// texts of both sides, and the rows compare ranks (the order of the texts'
// bytes) without reading a text a row.  Null when a side is not such a column.
ColPtr codedComparison(const std::string& op, const Table& l, int lc, const Table& r, int rc, int64_t n) {
  struct Side {
    std::vector<int32_t> codes;
    const std::vector<std::string>* list = nullptr;
    const std::string* single = nullptr;
    std::vector<uint32_t> rank;  // per index, the last for an index outside the list
  } sides[2];
  const Table* tables[2] = {&l, &r};
  const int cols[2] = {lc, rc};
  for (int i = 0; i < 2; ++i) {
    const Table& t = *tables[i];
    // A side qualifies either as a column of all n rows whose string indexes can be had, or, in
    // the next test, as one text held in memory. Anything else returns null, and binaryTables then
    // compares the texts themselves.
    if (t.nrow() == n && n > 1 && t.textCodes(cols[i], 0, n, sides[i].codes, &sides[i].list)) continue;
    if (t.nrow() != 1 || t.kind(cols[i]) != Kind::Str || t.sheetColumn(cols[i]) >= 0) return nullptr;
    sides[i].single = &t.column(cols[i])->str[0];
  }
  // Two single texts gain nothing from ranks and are left to binaryColumn.
  if (!sides[0].list && !sides[1].list) return nullptr;
  // The empty text is put in first so that it is present even when neither side has it. It sorts
  // before every other text, which makes its rank 0.
  std::vector<std::string> texts{std::string()};
  for (const Side& s : sides) {
    if (s.list) texts.insert(texts.end(), s.list->begin(), s.list->end());
    if (s.single) texts.push_back(*s.single);
  }
  std::sort(texts.begin(), texts.end());
  // Without duplicates a text has one rank whichever side it came from, so equal ranks mean equal
  // texts. The list {"b","a"} against the single text "b" gives the sorted texts "", "a", "b",
  // hence ranks {2,1} for the list and 2 for the single text.
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  // lower_bound finds the exact position because each text asked for was put into the sorted list
  // above.
  auto rankOf = [&](const std::string& text) {
    return uint32_t(std::lower_bound(texts.begin(), texts.end(), text) - texts.begin());
  };
  for (Side& s : sides) {
    if (s.single) {
      s.rank = {rankOf(*s.single)};
      continue;
    }
    for (const auto& text : *s.list) s.rank.push_back(rankOf(text));
    s.rank.push_back(0);  // "" ranks first
  }
  // Each side's rank a row (a single text's for every row).
  std::vector<uint32_t> ranks[2];
  for (int i = 0; i < 2; ++i) {
    const Side& s = sides[i];
    if (s.single) {
      ranks[i].assign(size_t(n), s.rank[0]);
      continue;
    }
    // The number of texts in the list, and also the position of the extra entry for "". A negative
    // index becomes a very large unsigned number, so the one test against this value catches
    // indexes outside the list at both ends.
    const uint32_t known = uint32_t(s.rank.size() - 1);
    ranks[i].resize(size_t(n));
    for (size_t k = 0; k < size_t(n); ++k) {
      const uint32_t code = uint32_t(s.codes[k]);
      ranks[i][k] = s.rank[code < known ? code : known];
    }
  }
  auto out = std::make_shared<Column>();
  out->kind = Kind::Int;
  out->num.resize(n);
  const uint32_t *a = ranks[0].data(), *b = ranks[1].data();
  double* o = out->num.data();
  auto run = [&](auto f) {
    for (int64_t i = 0; i < n; ++i) o[i] = f(a[i], b[i]) ? 1.0 : 0.0;
  };
  if (op == "==") run([](uint32_t x, uint32_t y) { return x == y; });
  else if (op == "!=") run([](uint32_t x, uint32_t y) { return x != y; });
  else if (op == "<") run([](uint32_t x, uint32_t y) { return x < y; });
  else if (op == "<=") run([](uint32_t x, uint32_t y) { return x <= y; });
  else if (op == ">") run([](uint32_t x, uint32_t y) { return x > y; });
  else run([](uint32_t x, uint32_t y) { return x >= y; });
  return out;
}

Table binaryTables(const std::string& op, const Table& l, const Table& r) {
  if (l.empty() || r.empty()) fail("演算(" + op + ")の値が空です");
  const int nc = std::max(l.ncol(), r.ncol());
  const int64_t ln = l.nrow(), rn = r.nrow();
  // Row counts must agree unless one side has a single row, which is then repeated. 5 rows with 1
  // row is allowed, 5 rows with 2 rows is a fault. The test for columns follows the same rule.
  if (ln != rn && ln != 1 && rn != 1)
    fail("演算(" + op + ")の行数が一致しません(" + std::to_string(ln) + "," + std::to_string(rn) + ")");
  if (l.ncol() != r.ncol() && l.ncol() != 1 && r.ncol() != 1)
    fail("演算(" + op + ")の列数が一致しません");
  const int64_t n = std::max(ln, rn);
  // The result takes the left side's names unless the left is a single cell and the right is not.
  // A constant times a table thus keeps the table's column names.
  const Table& named = (ln == 1 && l.ncol() == 1 && !(rn == 1 && r.ncol() == 1)) ? r : l;
  Table out;
  for (int c = 0; c < nc; ++c) {
    // For a side of one column this gives 0 for every c, so that column is paired with each column
    // of the other side.
    const int lc = std::min(c, l.ncol() - 1), rc = std::min(c, r.ncol() - 1);
    const std::string& name = named.name(std::min(c, named.ncol() - 1));
    // The comparison by ranks is tried for each column pair separately, so one result may mix both
    // ways. A null result falls through to the general path.
    if (comparison(op))
      if (ColPtr ranked = codedComparison(op, l, lc, r, rc, n)) {
        out.addColumn(ranked, name);
        continue;
      }
    out.addColumn(binaryColumn(op, l.column(lc), r.column(rc), n), name);
  }
  return out;
}

}  // namespace

// The first argument of that name wins, and null means it was not given. The pointer leads into
// the argument list and is valid as long as that list is unchanged.
const Table* CallArgs::namedValue(const std::string& n) const {
  for (const auto& [k, v] : named)
    if (k == n) return &v;
  return nullptr;
}

// The rows [from, to) of a table of `full` rows that a chunked condition sees.
struct Interpreter::Chunk {
  // full is compared with a table's row count to decide whether it is cut; from is included and to
  // is not.
  int64_t full, from, to;
};

// One value per thread, because filterTable evaluates the same condition on several threads at
// once, each over its own rows. The interpreter is stored beside the chunk since the variable is
// shared by all interpreters of a thread.
thread_local Interpreter::ChunkOn Interpreter::chunkOn_;

// Sets the chunk for the current thread and puts the former one back when the scope ends, also
// when a fault is thrown. Scopes nest: evalIndex switches the chunk off with null for its
// selectors, and afterwards the surrounding block's range applies again.
class Interpreter::ChunkScope {
 public:
  ChunkScope(const Interpreter& in, const Chunk* chunk) : saved_(chunkOn_) { chunkOn_ = {&in, chunk}; }
  ~ChunkScope() { chunkOn_ = saved_; }
  ChunkScope(const ChunkScope&) = delete;
  ChunkScope& operator=(const ChunkScope&) = delete;

 private:
  ChunkOn saved_;
};

// Moves the value out and removes the variable, so a second take of the same name gives an empty
// table, as does an unknown name.
Table Interpreter::take(const std::string& name) {
  auto it = vars_.find(name);
  if (it == vars_.end()) return Table();
  Table t = std::move(it->second);
  vars_.erase(it);
  return t;
}

// The reference leads into the variables, so it must not be held across an assignment to the same
// name.
const Table& Interpreter::get(const std::string& name, int line) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) throw ScriptError(line, "実行エラー: 変数(" + name + ")が定義されていません");
  return it->second;
}

std::string Interpreter::resolvePath(const std::string& path) const {
  auto inWork = [this](const std::string& p) {
    // A path that is empty or starts at the root is kept; others are placed under the work folder
    // if one is set.
    return workDir_.empty() || p.empty() || p[0] == '/' ? p : workDir_ + "/" + p;
  };
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  // Without a backslash there is only one reading of the path and no need to look at the disk.
  // Otherwise "data\a.csv" in the folder /w gives two candidates, /w/data\a.csv and /w/data/a.csv.
  if (p == path) return inWork(p);
  // A backslash is the folder separator of scripts made on Windows, unless
  // the path as written is there (a file name may hold a backslash), or its
  // folder is while the folder with slashes is not.
  return platform::localPathOf(inWork(path), inWork(p));
}

void Interpreter::run(const Program& program, const std::string& fileText,
                      const std::string& scriptPath) {
  // Kept before the first statement runs, because parameterBlock searches the script's own text
  // for parameter blocks.
  fileText_ = fileText;
  scriptPath_ = scriptPath;
  const size_t n = program.statements.size();
  for (size_t i = 0; i < n; ++i) {
    exec(*program.statements[i]);
    // Divided by n + 1 so that the last statement does not report 100: three statements give 25,
    // 50 and 75, and the end is left to the caller.
    if (status_) status_->set_progress(100.0 * double(i + 1) / double(n + 1));
  }
}

// A block has no scope of its own: variables set inside it stay after it.
void Interpreter::execBlock(const std::vector<StmtPtr>& body) {
  for (const auto& s : body) exec(*s);
}

void Interpreter::exec(const Stmt& s) {
  try {
    switch (s.kind) {
      case StmtKind::Expr:
        eval(*s.expr);
        break;
      case StmtKind::Assign: {
        // A non-empty target means the statement overwrites the variable that its own sel reads as
        // third argument, which lets evalSel change the cells in place.
        const std::string target = selUpdateTarget(s);
        Table v = target.empty() ? eval(*s.expr) : evalSel(*s.expr, target);
        // The new names are evaluated after the value but before the assignment, so name
        // expressions still see the variable's old value in the ordinary case.
        if (s.renames) v = renameColumns(std::move(v), nameList(s.nameArgs), s.line);
        vars_[s.name] = std::move(v);
        break;
      }
      case StmtKind::If:
        if (truthy(eval(*s.expr)))
          execBlock(s.body);
        else if (s.hasElse)
          execBlock(s.elseBody);
        break;
      case StmtKind::For: {
        // The sequence is evaluated once, so assignments in the body do not change how often it
        // runs. Only its first column is walked; further columns are ignored.
        Table seq = eval(*s.expr);
        if (seq.empty()) break;
        ColPtr c = seq.column(0);
        for (int64_t i = 0; i < c->size(); ++i) {
          // The loop variable is an ordinary variable holding one cell under the column's name. It
          // keeps its last value after the loop.
          vars_[s.name] = Table::fromColumn(repeatCell(*c, i, 1), seq.name(0));
          execBlock(s.body);
        }
        break;
      }
      case StmtKind::Block:
        execBlock(s.body);
        break;
    }
  } catch (const ScriptError&) {
    // Already has its line. Passing it on unchanged keeps the line of the inner statement when an
    // If, For or Block encloses it.
    throw;
  } catch (const std::exception& e) {
    throw ScriptError(s.line, std::string("実行エラー: ") + e.what());
  }
}

// An argument may give several names: a table's cells are taken as texts, column after column.
std::vector<std::string> Interpreter::nameList(const std::vector<ExprPtr>& args) {
  std::vector<std::string> names;
  for (const auto& a : args)
    for (auto& s : flattenTexts(eval(*a))) names.push_back(std::move(s));
  return names;
}

Table Interpreter::evalList(const Expr& e) {
  std::vector<ColPtr> parts;
  for (const auto& item : e.args) {
    if (item->kind == ExprKind::Range) {
      // The start is cut to a whole number and the end is not: 1.7:4 gives 1, 2, 3, 4 and 1:3.5
      // gives 1, 2, 3. A start above the end adds no values.
      double a = eval(*item->args[0]).numberAt(0, 0);
      double b = eval(*item->args[1]).numberAt(0, 0);
      auto c = std::make_shared<Column>();
      c->kind = Kind::Int;
      for (double v = std::trunc(a); v <= b; v += 1) c->num.push_back(v);
      parts.push_back(c);
      continue;
    }
    Table t = eval(*item);
    // A table inside a list is laid out column after column, and its column names are lost.
    for (int c = 0; c < t.ncol(); ++c) parts.push_back(t.column(c));
  }
  if (parts.empty()) return Table();
  // The widest kind among the parts decides: one text makes the whole list text, otherwise one
  // real makes it real. Once text is reached a later real does not change it back, because the
  // second test asks for integer.
  Kind kind = Kind::Int;
  for (const auto& p : parts) {
    if (p->kind == Kind::Str) kind = Kind::Str;
    else if (p->kind == Kind::Real && kind == Kind::Int) kind = Kind::Real;
  }
  auto out = std::make_shared<Column>();
  out->kind = kind;
  for (const auto& p : parts) {
    ColPtr q = convert(p, kind);
    if (kind == Kind::Str) out->str.insert(out->str.end(), q->str.begin(), q->str.end());
    else out->num.insert(out->num.end(), q->num.begin(), q->num.end());
  }
  return Table::fromColumn(out);
}

Table Interpreter::eval(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Number:
      return Table::number(e.value, e.integer ? Kind::Int : Kind::Real);
    case ExprKind::String:
      return Table::text(e.text);
    case ExprKind::Var: {
      const Table& t = get(e.text, e.line);
      const Chunk* ch = chunk();
      // Only a variable as long as the filtered table is cut to the block. For a table of 1000
      // rows and the block 256 to 512, a variable of 1000 rows gives 256 rows, while a one-row
      // variable stays whole and is repeated by the operator.
      if (ch && t.nrow() == ch->full && t.nrow() > 1) return t.rowsRange(ch->from, ch->to);
      return t;
    }
    case ExprKind::Call:
      return evalCall(e);
    case ExprKind::List:
      return evalList(e);
    case ExprKind::Range:
      fail("範囲(a:b)は{}の中に書きます");
    case ExprKind::Unary: {
      Table v = eval(*e.args[0]);
      if (e.text == "+") return v;
      Table out;
      for (int c = 0; c < v.ncol(); ++c) {
        ColPtr src = v.column(c);
        // Texts become real numbers first, so minus on a text gives a real. Minus on an integer
        // stays integer, and "!" gives integers 0 or 1.
        if (src->kind == Kind::Str) src = convert(src, Kind::Real);
        auto col = std::make_shared<Column>();
        col->kind = e.text == "!" ? Kind::Int : src->kind;
        col->num.resize(src->num.size());
        if (e.text == "!")
          for (size_t i = 0; i < src->num.size(); ++i) col->num[i] = src->num[i] == 0;
        else
          for (size_t i = 0; i < src->num.size(); ++i) col->num[i] = -src->num[i];
        out.addColumn(col, v.name(c));
      }
      return out;
    }
    case ExprKind::Binary:
      // Both sides are evaluated in full. && and || do not skip the right side, since they work on
      // whole columns.
      return binaryTables(e.text, eval(*e.args[0]), eval(*e.args[1]));
    case ExprKind::OutArg:
      // evalCall takes these two kinds of argument apart itself, so reaching them here means that
      // they stand outside a function call.
      fail("?" + e.text + " は関数の引数にだけ書けます");
    case ExprKind::Named:
      fail(e.text + "= は関数の引数にだけ書けます");
  }
  fail("式を評価できません");
}

Table Interpreter::evalIndex(const Table& t, const Expr& e) {
  std::vector<Table> selectors;
  for (const auto& a : e.args) {
    if (a->kind == ExprKind::Named || a->kind == ExprKind::OutArg) fail("列の指定が正しくありません");
    ChunkScope whole(*this, nullptr);  // column names and numbers are never row slices
    selectors.push_back(eval(*a));
  }
  // Picked from the whole table first and cut to the block afterwards, by the same rule as for a
  // plain variable. Cutting first would make the table's length useless for the test against full.
  Table picked = selectColumns(t, selectors, e.line);
  const Chunk* ch = chunk();
  if (ch && picked.nrow() == ch->full && picked.nrow() > 1) return picked.rowsRange(ch->from, ch->to);
  return picked;
}

Table Interpreter::evalCall(const Expr& e) {
  // Variables are looked up before functions, so a variable hides a function of the same name,
  // even sel.
  if (has(e.text)) {
    // The whole table is indexed; a chunk applies to the picked columns.
    return evalIndex(vars_.find(e.text)->second, e);
  }
  // Handled before the arguments are evaluated, because the two-argument form needs its condition
  // as an expression that can be run block by block.
  if (e.text == "sel") return evalSel(e);
  const auto& table = builtins();
  auto f = table.find(e.text);
  if (f == table.end()) fail("関数(" + e.text + ")は定義されていません");
  CallArgs args;
  args.line = e.line;
  args.name = e.text;
  // Arguments are sorted by form and evaluated from left to right. An output argument passes its
  // name and is not evaluated, so that variable need not exist yet. Positions count plain values
  // alone: with (a, ?b, c) the values are a and c.
  for (const auto& a : e.args) {
    if (a->kind == ExprKind::OutArg) args.outs.push_back(a->text);
    else if (a->kind == ExprKind::Named) args.named.emplace_back(a->text, eval(*a->args[0]));
    else args.values.push_back(eval(*a));
  }
  return f->second(*this, args);
}

// Tells whether a condition gives the same rows when evaluated in blocks as it does at once. It
// must hold for every part of the expression, and anything not listed counts as unfit. Evaluation
// also happens on several threads, so a function added below must work row by row and change no
// interpreter state.
bool Interpreter::chunkable(const Expr& e) const {
  switch (e.kind) {
    case ExprKind::Number:
    case ExprKind::String:
      return true;
    case ExprKind::Var:
      // An unknown variable is refused here and then reported by the evaluation over the whole
      // table.
      return has(e.text);
    case ExprKind::Unary:
    case ExprKind::Binary:
      return std::all_of(e.args.begin(), e.args.end(), [&](const ExprPtr& a) { return chunkable(*a); });
    case ExprKind::Call: {
      if (has(e.text)) {
        // Indexing: the selectors must not depend on rows.
        for (const auto& a : e.args)
          if (a->kind != ExprKind::Number && a->kind != ExprKind::String && a->kind != ExprKind::List)
            return false;
        return true;
      }
      static const char* const elementwise[] = {"as.integer", "as.real", "as.numeric", "as.string", "abs"};
      for (const char* f : elementwise)
        if (e.text == f)
          return std::all_of(e.args.begin(), e.args.end(), [&](const ExprPtr& a) { return chunkable(*a); });
      return false;
    }
    default:
      return false;
  }
}

// Recognizes a statement that assigns to x a three-argument sel whose third argument is x itself,
// and returns x. An empty result means the ordinary evaluation. A variable named sel rules it out,
// since the call would then be an index.
std::string Interpreter::selUpdateTarget(const Stmt& s) const {
  const Expr& e = *s.expr;
  if (e.kind != ExprKind::Call || e.text != "sel" || has("sel") || e.args.size() != 3) return "";
  if (e.args[2]->kind != ExprKind::Var || e.args[2]->text != s.name) return "";
  // New names given as literals only: nothing evaluated after the value may
  // read the variable while its cells are being replaced.
  for (const auto& a : s.nameArgs)
    if (a->kind != ExprKind::String && a->kind != ExprKind::Number) return "";
  return s.name;
}

Table Interpreter::evalSel(const Expr& e, const std::string& target) {
  // Two arguments filter rows. The condition goes on unevaluated so that filterTable can choose
  // between blocks and the whole table.
  if (e.args.size() == 2) {
    Table t = eval(*e.args[1]);
    return filterTable(t, *e.args[0]);
  }
  if (e.args.size() != 3) fail("sel の引数は2個か3個です");
  Table cond = eval(*e.args[0]), a = eval(*e.args[1]), b = eval(*e.args[2]);
  if (cond.empty() || a.empty() || b.empty()) fail("sel の引数が空です");
  // The longest argument sets the row count, and the others must match it or have one row.
  // Likewise an argument with one column serves all columns of the result.
  const int64_t n = std::max({cond.nrow(), a.nrow(), b.nrow()});
  for (const Table* t : {&cond, &a, &b})
    if (t->nrow() != n && t->nrow() != 1) fail("sel の引数の行数が一致しません");
  const int nc = std::max(a.ncol(), b.ncol());
  // Integer and real conditions are tested as they are; texts are read as numbers.
  ColPtr m = broadcast(cond.column(0), n);
  if (m->kind == Kind::Str) m = convert(m, Kind::Real);
  if (!target.empty() && nc == 1 && b.nrow() == n) {
    // The statement replaces the variable the third argument names: when no
    // other value holds that column, the cells where the condition holds are
    // set in place instead of copying every cell.
    ColPtr x = a.column(0), y = b.column(0);
    const Kind kind = (x->kind == Kind::Str || y->kind == Kind::Str) ? Kind::Str
                      : (x->kind == Kind::Int && y->kind == Kind::Int) ? Kind::Int : Kind::Real;
    // The old column must already have the result's kind. An integer column that receives a real
    // value has to be widened, so it takes the copying path below.
    if (y->kind == kind) {
      const std::string name = b.name(0);
      // The table b and the variable let go of the column before the owners are counted. What
      // still counts then is a real second user: another variable, the first value or the
      // condition itself. In that last case writing in place would change the mask while it is
      // being read.
      b = Table();
      vars_[target] = Table();
      if (y.use_count() == 1) {
        x = convert(x, kind);
        // Only this statement holds the column, and the variable takes the result.
        auto* cells = const_cast<Column*>(y.get());
        const int64_t xs = x->size() == 1 ? 0 : 1;
        const double* mask = m->num.data();
        if (kind == Kind::Str && xs == 0) {
          // One text for every cell: a cell of its length takes its bytes
          // without a call per cell.
          const std::string& text = x->str[0];
          const size_t length = text.size();
          for (int64_t i = 0; i < n; ++i) {
            if (mask[i] == 0) continue;
            std::string& cell = cells->str[i];
            if (cell.size() != length) {
              cell = text;
              continue;
            }
            char* to = cell.data();
            for (size_t k = 0; k < length; ++k) to[k] = text[k];
          }
        } else if (kind == Kind::Str) {
          // Here x has a text for every row, since a single text was handled by the branch above,
          // so i needs no stride.
          for (int64_t i = 0; i < n; ++i)
            if (mask[i] != 0) cells->str[i] = x->str[i];
        } else {
          for (int64_t i = 0; i < n; ++i)
            if (mask[i] != 0) cells->num[i] = x->num[i * xs];
        }
        // exec stores this result in the variable that was emptied above.
        return Table::fromColumn(std::move(y), name);
      }
      // Somebody else holds the column, so b is put together again and the general path builds new
      // cells.
      b = Table::fromColumn(std::move(y), name);
    }
  }
  Table out;
  for (int c = 0; c < nc; ++c) {
    ColPtr x = a.column(std::min(c, a.ncol() - 1)), y = b.column(std::min(c, b.ncol() - 1));
    Kind kind = (x->kind == Kind::Str || y->kind == Kind::Str) ? Kind::Str
                : (x->kind == Kind::Int && y->kind == Kind::Int) ? Kind::Int : Kind::Real;
    x = convert(x, kind);
    y = convert(y, kind);
    const int64_t xs = x->size() == 1 ? 0 : 1, ys = y->size() == 1 ? 0 : 1;
    auto col = std::make_shared<Column>();
    col->kind = kind;
    if (kind == Kind::Str) {
      // The texts of y copied whole, then x's put where the condition holds:
      // each cell is built once, not built empty and then assigned.
      if (ys) col->str = y->str;
      else col->str.assign(n, y->str[0]);
      for (int64_t i = 0; i < n; ++i)
        if (m->num[i] != 0) col->str[i] = x->str[i * xs];
    } else {
      col->num.resize(n);
      for (int64_t i = 0; i < n; ++i) col->num[i] = m->num[i] != 0 ? x->num[i * xs] : y->num[i * ys];
    }
    // Names come from the third argument when it has all the rows, otherwise from the second.
    // Replacing cells of a table by a single default value thus keeps the table's names.
    const Table& named = b.nrow() == n ? b : a;
    out.addColumn(col, named.name(std::min(c, named.ncol() - 1)));
  }
  return out;
}

Table Interpreter::filterTable(const Table& t, const Expr& condExpr) {
  const int64_t rows = t.nrow();
  bool onSheet = t.sheet() && t.sheet()->sheet && !t.empty();
  // One column that is not in the sheet is enough to send the table down the in-memory path,
  // because the block copy below reads its cells from the sheet's rows.
  for (int c = 0; onSheet && c < t.ncol(); ++c) onSheet = t.sheetColumn(c) >= 0;
  // Turns a condition's first column into n real numbers. A single value is repeated, so a
  // constant condition keeps or drops all rows; any other length is a fault.
  auto maskOf = [&](const Table& m, int64_t n) -> ColPtr {
    if (m.empty()) fail("sel の条件が空です");
    ColPtr c = m.column(0);
    if (c->size() != n && c->size() != 1)
      fail("sel の条件の行数(" + std::to_string(c->size()) + ")が表の行数(" + std::to_string(n) +
           ")と一致しません");
    return convert(broadcast(c, n), Kind::Real);
  };
  if (!onSheet) {
    Table cond = eval(condExpr);
    return filterRows(t, *maskOf(cond, rows));
  }
  // A table in a data sheet is filtered a block of rows at a time into a new
  // sheet, so that neither the table nor the result needs to fit in memory.
  dslib::DataSheet& src = *t.sheet()->sheet;
  src.reopen();
  ColPtr whole;
  const bool chunked = chunkable(condExpr);
  // A condition that depends on more than its own row is evaluated once for the whole table, and
  // the blocks then read their part of this mask.
  if (!chunked) whole = maskOf(eval(condExpr), rows);
  // The new sheet belongs to ref, and the returned table holds ref, so the sheet lives as long as
  // a table uses it.
  auto ref = std::make_shared<SheetRef>();
  ref->owned = std::make_unique<dslib::DataSheet>(budget_);
  ref->sheet = ref->owned.get();
  dslib::DataSheet& dst = *ref->sheet;
  std::vector<int32_t> types;
  for (int c = 0; c < t.ncol(); ++c) types.push_back(src.column_type(t.sheetColumn(c)));
  dst.create(t.ncol(), t.names(), types, 0);
  // The text lists are copied in full and in the same order before any row. A row's string index
  // then means the same text in the new sheet, and rows can be copied as bytes. Texts that no kept
  // row uses stay in the list.
  std::vector<int32_t> counts;
  for (int c = 0; c < t.ncol(); ++c)
    counts.push_back(types[c] == dslib::kStringColumn ? src.string_count(t.sheetColumn(c)) : 0);
  dst.allocate_strings(counts.data());
  char buf[1024];
  for (int c = 0; c < t.ncol(); ++c)
    for (int i = 0; i < counts[c]; ++i) {
      const char* s = src.get_column_string(t.sheetColumn(c), i, buf);
      std::string text = s ? s : "";
      // The length passed includes the terminating zero byte.
      dst.set_column_string(c, i, text.c_str(), int64_t(text.size()) + 1);
    }
  // True when the table has all the sheet's columns in the sheet's order, so that a row can be
  // copied in one piece. A table made of columns 3 and 1 is copied cell by cell.
  bool identity = t.ncol() == src.column_count();
  for (int c = 0; identity && c < t.ncol(); ++c) identity = t.sheetColumn(c) == c;
  // Blocks of rows are filtered on several threads, a round of blocks at a
  // time, each block's kept rows gathered apart and then appended block after
  // block: the same rows in the same order as on one thread.  The condition is
  // element-wise, so its values do not depend on the blocks.  The first block
  // runs alone: it reads once what every block shares (a sheet opened, the
  // texts of a text column), so that the other blocks only read.
  const int inWidth = src.row_width(), outWidth = dst.row_width();
  // A row of 100 bytes gives 20971 rows a block. A row of 8 bytes would give 262144 and is held to
  // 65536; one of 10000 bytes would give 209 and is raised to 256.
  const int64_t blockRows = std::clamp<int64_t>(kBlockBytes / std::max(inWidth, 1), 256, kChunkRows);
  // Rounded up so that a last, shorter block is counted: 50000 rows in blocks of 20971 make 3
  // blocks, the last with 8058 rows.
  const int64_t blocks = (rows + blockRows - 1) / blockRows;
  const int threads = threads_ > 0 ? threads_ : platform::loopThreads();
  struct Block {
    std::vector<char> in, out;
    int64_t kept = 0;
    std::exception_ptr fault;
  };
  // Two blocks a thread in each round. The buffers are used again in the next round, so their
  // number does not grow with the table.
  std::vector<Block> round(size_t(threads) * 2);
  // Runs on several threads at once. It writes to its own Block and only reads the source sheet
  // and the layout of the new one; appending is left to the loop below.
  auto filterBlock = [&](Block& b, int64_t from, int64_t to) {
    ColPtr mask;
    if (chunked) {
      const Chunk ch{rows, from, to};
      // Set here and not by the caller, because the chunk belongs to the thread that evaluates the
      // condition.
      ChunkScope scope(*this, &ch);
      mask = maskOf(eval(condExpr), to - from);
    }
    // A block's own mask begins at its first row, while the whole mask begins at row 0 of the
    // table and must be moved on by from.
    const double* m = chunked ? mask->num.data() : whole->num.data() + from;
    const char* rowsIn = src.rows_in_memory();
    if (rowsIn) {
      rowsIn += from * inWidth;
    } else {
      b.in.resize(size_t((to - from) * inWidth));
      if (!src.read_rows(from, to - from, b.in.data())) fail("データシートの読み込みに失敗しました");
      rowsIn = b.in.data();
    }
    // Sized for the case that every row is kept; kept tells how much of it was filled.
    b.out.resize(size_t((to - from) * outWidth));
    char* at = b.out.data();
    for (int64_t r = 0; r < to - from; ++r) {
      if (m[r] == 0) continue;
      const char* row = rowsIn + r * inWidth;
      if (identity)
        std::memcpy(at, row, size_t(inWidth));
      else
        for (int c = 0; c < t.ncol(); ++c)
          std::memcpy(at + dst.cell_offset(c), row + src.cell_offset(t.sheetColumn(c)), dslib::cell_width(types[c]));
      at += outWidth;
    }
    // The count follows from how far the write position moved. The divisor is at least 1, so a row
    // width of 0 cannot divide by zero.
    b.kept = (at - b.out.data()) / std::max(outWidth, 1);
  };
  int64_t kept = 0;
  for (int64_t first = 0; first < blocks;) {
    // With 4 threads a round has 8 places, so 20 blocks run in rounds of 1, 8, 8 and 3.
    const int count = int(first == 0 ? 1 : std::min<int64_t>(int64_t(round.size()), blocks - first));
    platform::parallelBlocks(count, first == 0 ? 1 : threads, [&](int i) {
      Block& b = round[size_t(i)];
      const int64_t from = (first + i) * blockRows;
      // Kept apart and thrown below in block order: the same fault on any
      // number of threads.
      try {
        filterBlock(b, from, std::min(rows, from + blockRows));
      } catch (...) {
        b.fault = std::current_exception();
      }
    });
    // Back on the calling thread and in block order, which keeps the rows in their old order. A
    // fault in an earlier block is thrown before later blocks are appended.
    for (int i = 0; i < count; ++i) {
      Block& b = round[size_t(i)];
      if (b.fault) std::rethrow_exception(std::exchange(b.fault, nullptr));
      if (b.kept && !dst.append_rows(b.out.data(), b.kept))
        fail(platform::frameText<platform::Frame::SheetNotWritten>());
      kept += b.kept;
    }
    first += count;
  }
  // Set once after the last append, also when no row was kept.
  if (!dst.set_row_count(int(kept))) fail(platform::frameText<platform::Frame::SheetNotWritten>());
  return Table::fromSheet(ref);
}

// ---------------------------------------------------------------- helpers

std::vector<std::string> flattenTexts(const Table& t) {
  std::vector<std::string> out;
  for (int c = 0; c < t.ncol(); ++c) {
    ColPtr col = t.column(c);
    for (int64_t i = 0; i < col->size(); ++i) out.push_back(col->text(i));
  }
  return out;
}

Table selectColumns(const Table& t, const std::vector<Table>& selectors, int line) {
  std::vector<int> cols;
  // Selectors are followed in the order given, and a column may be picked more than once. A text
  // picks the first column of that name. A number counts from 1 and is cut to a whole number, so
  // 2.9 picks the second column.
  for (const Table& s : selectors) {
    for (int c = 0; c < s.ncol(); ++c) {
      ColPtr col = s.column(c);
      for (int64_t i = 0; i < col->size(); ++i) {
        if (col->kind == Kind::Str) {
          const std::string& n = col->str[i];
          auto it = std::find(t.names().begin(), t.names().end(), n);
          if (it == t.names().end())
            throw ScriptError(line, "実行エラー: 列(" + n + ")がありません");
          cols.push_back(int(it - t.names().begin()));
        } else {
          int k = int(col->num[i]);
          if (k < 1 || k > t.ncol())
            throw ScriptError(line, "実行エラー: 列番号(" + std::to_string(k) + ")が範囲外です");
          cols.push_back(k - 1);
        }
      }
    }
  }
  return t.pick(cols);
}

Table filterRows(const Table& t, const Column& mask) {
  // The kept row numbers are gathered once and used for all columns. The mask must be as long as
  // the table, which filterTable sees to before the call.
  std::vector<int64_t> keep;
  for (int64_t i = 0; i < int64_t(mask.num.size()); ++i)
    if (mask.num[i] != 0) keep.push_back(i);
  Table out;
  for (int c = 0; c < t.ncol(); ++c) {
    ColPtr src = t.column(c);
    auto col = std::make_shared<Column>();
    col->kind = src->kind;
    if (src->kind == Kind::Str) {
      col->str.reserve(keep.size());
      for (int64_t i : keep) col->str.push_back(src->str[i]);
    } else {
      col->num.reserve(keep.size());
      for (int64_t i : keep) col->num.push_back(src->num[i]);
    }
    out.addColumn(col, t.name(c));
  }
  return out;
}

Table columnBind(const std::vector<Table>& parts, int line) {
  // Stays -1 until a part with several rows sets the common row count. Parts of one row are passed
  // over here and repeated below; when there are no others, the result has one row.
  int64_t n = -1;
  for (const Table& p : parts) {
    if (p.empty() || p.nrow() == 1) continue;
    if (n >= 0 && p.nrow() != n)
      throw ScriptError(line, "実行エラー: cbind の行数が一致しません(" + std::to_string(n) + "," +
                                  std::to_string(p.nrow()) + ")");
    n = p.nrow();
  }
  if (n < 0) n = 1;
  Table out;
  for (const Table& p : parts)
    for (int c = 0; c < p.ncol(); ++c) {
      std::string name = p.name(c);
      // The number is the column's place in the result and not in its part: an unnamed column
      // added third becomes V3.
      if (name.empty()) name = "V" + std::to_string(out.ncol() + 1);
      // The columns of one data sheet stay in it: binding reads no cells.
      if (p.nrow() == n && out.addSheetColumn(p, c, name)) continue;
      // A derived column is handed on as it is, without asking the part for its cells.
      if (p.nrow() == n && p.derived(c)) {
        out.addDerivedColumn(p.derived(c), name);
        continue;
      }
      out.addColumn(broadcast(p.column(c), n), name);
    }
  return out;
}

Table renameColumns(Table t, const std::vector<std::string>& names, int line) {
  if (int(names.size()) > t.ncol())
    throw ScriptError(line, "実行エラー: 列名の数(" + std::to_string(names.size()) + ")が列数(" +
                                std::to_string(t.ncol()) + ")を超えています");
  // Fewer names than columns are allowed; the remaining columns keep theirs.
  for (size_t i = 0; i < names.size(); ++i) t.setName(int(i), names[i]);
  return t;
}

namespace {
// No line break follows the last line.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> Interpreter::parameterBlock(int k) const {
  std::vector<std::pair<std::string, std::string>> out;
  // A block starts at either heading: the process-icon block (copied info
  // files, numbered by "key=") or the parameter list of an exported flow
  // (numbered by "SeqNo=").  A value of several lines stands between
  // "$$$start" and "$$$end"; in the parameter list a script body or a filter
  // condition takes the rest of its block.
  auto isHeading = [](const std::string& line) {
    static const std::string icon = "##======== Parameter for Process Icon ========";
    static const std::string list = "---------- KobixStudio Parameter List ----------";
    return line.rfind(icon, 0) == 0 || line.rfind(list, 0) == 0;
  };
  auto scan = [&](const std::string& text) {
    std::vector<std::string> lines = platform::splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!isHeading(lines[i])) continue;
      std::vector<std::pair<std::string, std::string>> block;
      size_t j = i + 1;
      for (; j < lines.size() && !isHeading(lines[j]); ++j) {
        const std::string& line = lines[j];
        // The lines up to the end mark replace the value of the entry just before the start mark.
        // Without an end mark the value runs to the end of the text.
        if (line == "$$$start" && !block.empty()) {
          std::vector<std::string> value;
          for (++j; j < lines.size() && lines[j] != "$$$end"; ++j) value.push_back(lines[j]);
          block.back().second = joinLines(value);
          continue;
        }
        if (line.rfind("##", 0) == 0) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "定義本体" || name == "条件式") {
          std::vector<std::string> body;
          if (!value.empty()) body.push_back(value);
          // Takes every line up to the next heading as it stands, also lines with "=" or a leading
          // "##". A condition "a > 1" followed by the line "b = 2" becomes one value of two lines.
          // j stops on the last line taken, so the outer loop goes on at the heading.
          for (; j + 1 < lines.size() && !isHeading(lines[j + 1]); ++j) body.push_back(lines[j + 1]);
          value = joinLines(body);
        }
        block.emplace_back(name, value);
      }
      // The first block whose number matches ends the search. atoi reads a value that is not a
      // number as 0.
      for (const auto& [key, value] : block)
        if ((key == "key" || key == "SeqNo") && std::atoi(value.c_str()) == k) {
          out = block;
          return true;
        }
      // j stands on the next heading or past the end; the loop's own step brings i there.
      i = j - 1;
    }
    return false;
  };
  // The script's own text comes first, and the options file is read only when that has no such
  // block. If the file cannot be read, the result stays empty at this point.
  if (!scan(fileText_) && !optionsFile_.empty()) {
    if (auto text = platform::readTextFile(resolvePath(optionsFile_))) scan(*text);
  }
  // Options set for this block win over what was read: they replace each entry of the same name or
  // are added at the end. They also apply when no block was found.
  auto over = blockOptions_.find(k);
  if (over != blockOptions_.end())
    for (const auto& [name, value] : over->second) {
      bool found = false;
      for (auto& entry : out)
        if (entry.first == name) {
          entry.second = value;
          found = true;
        }
      if (!found) out.emplace_back(name, value);
    }
  return out;
}

}  // namespace norvex
