/*
 * Turns script text into a syntax tree in two passes: lex() cuts the whole text into tokens that
 * carry their line, then Parser walks them by recursive descent. Each level of operator precedence
 * is one method that calls the next tighter one, from orExpr() down to primary(), which goes back
 * to expr() for brackets, lists and arguments. The methods share the token list and the position
 * pos_, and look at most one token past the current one. Faults leave as ScriptError with a line;
 * parseScript() cuts the parameter blocks off first and adds a common prefix to the messages.
 */
#include "outside/norvex/Parser.h"

#include <cstdlib>
#include <cstring>

namespace norvex {

namespace {

enum class Tok { Number, String, Ident, Op, End };

struct Token {
  Tok kind;
  std::string text;
  int line;
  double value = 0;
  bool integer = false;
};

// Bytes from 0x80 up count as letters, so a UTF-8 name passes whole without being decoded. The
// parameter is unsigned because std::isalpha is undefined for negative values.
bool identStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
// A dot belongs to a name after its first character: a.b is one Ident token, not three.
bool identPart(unsigned char c) { return identStart(c) || std::isdigit(c) || c == '.'; }

// The list ends in one End token even for empty text; Parser relies on it to stop.
std::vector<Token> lex(const std::string& s) {
  std::vector<Token> out;
  int line = 1;
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = s[i];
    // Tested before isspace(), which would also take the line end and leave the line count behind.
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    // Skips up to the line end but not over it, so the branch above still counts the line.
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '"') {
      // A doubled quote inside a text stands for one quote.
      std::string text;
      // Reads runs of characters up to a quote: "a ""b""" gives a "b", the last quote closing the
      // text. Meeting a line end first is an error, so no line needs counting here.
      size_t j = i + 1;
      for (;;) {
        while (j < n && s[j] != '"' && s[j] != '\n') text += s[j++];
        if (j >= n || s[j] != '"') throw ScriptError(line, "文字列が閉じられていません");
        if (j + 1 < n && s[j + 1] == '"') {
          text += '"';
          j += 2;
          continue;
        }
        break;
      }
      out.push_back({Tok::String, text, line});
      i = j + 1;
      continue;
    }
    // A sign is not part of a number: 1-2 gives three tokens, and unary() applies signs. A dot
    // starts a number when a digit follows, as in .5.
    if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      const char* start = s.c_str() + i;
      char* end = nullptr;
      double v = std::strtod(start, &end);
      size_t len = end - start;
      // "1:5" and "1." stay numbers; "3.var" does not occur.
      Token t{Tok::Number, s.substr(i, len), line, v};
      // The spelling decides, not the value: 2.0 and 1e3 are whole but not marked integer.
      t.integer = t.text.find_first_of(".eE") == std::string::npos;
      out.push_back(t);
      i += len;
      // Without this test 3abc would split silently into the number 3 and the name abc.
      if (i < n && identStart(static_cast<unsigned char>(s[i])))
        throw ScriptError(line, "数値の後に不正な文字があります: " + s.substr(i - len, len + 1));
      continue;
    }
    if (identStart(c)) {
      size_t j = i;
      while (j < n && identPart(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({Tok::Ident, s.substr(i, j - i), line});
      i = j;
      continue;
    }
    // Tried before the single characters, or <= would come out as < and =. On the last character
    // compare() sees a shorter piece and does not match.
    static const char* const two[] = {"==", "!=", "<=", ">=", "&&", "||"};
    bool done = false;
    for (const char* op : two)
      if (s.compare(i, 2, op) == 0) {
        out.push_back({Tok::Op, op, line});
        i += 2;
        done = true;
        break;
      }
    if (done) continue;
    if (std::strchr("+-*/^<>=!&|(){},;:?", c)) {
      out.push_back({Tok::Op, std::string(1, char(c)), line});
      ++i;
      continue;
    }
    throw ScriptError(line, "不正な文字があります: " + std::string(1, char(c)));
  }
  out.push_back({Tok::End, "", line});
  return out;
}

// Nesting deeper than this (brackets, blocks, "!" and signs) is refused
// before the parser's own recursion could exhaust the stack; so is a chain of
// more operators of one level than kMaxChain, whose tree the run walks
// recursively.
constexpr int kMaxNesting = 256;
constexpr int kMaxChain = 2000;

class Parser {
 public:
  explicit Parser(std::vector<Token> toks) : t_(std::move(toks)) {}

  Program program() {
    Program p;
    while (peek().kind != Tok::End) p.statements.push_back(statement());
    return p;
  }

 private:
  // Past the end this gives the End token, so looking ahead needs no bounds check. The reference
  // stays valid across next(), which moves pos_ and leaves t_ alone.
  const Token& peek(int k = 0) const { return t_[std::min(pos_ + k, t_.size() - 1)]; }
  bool isOp(const char* op, int k = 0) const { return peek(k).kind == Tok::Op && peek(k).text == op; }
  bool isWord(const char* w) const { return peek().kind == Tok::Ident && peek().text == w; }
  Token next() { return t_[pos_ < t_.size() - 1 ? pos_++ : pos_]; }
  // Reports the token at pos_, so it has to be called before the offending token is consumed.
  [[noreturn]] void fail(const std::string& what) const {
    const Token& t = peek();
    std::string near = t.kind == Tok::End ? "スクリプトの終わり" : "「" + t.text + "」";
    throw ScriptError(t.line, what + " (" + near + "の付近)");
  }
  // Counts one level of nesting for its lifetime.
  struct Nesting {
    // A statement takes one level and its outermost expression another, so an expression statement
    // may hold 254 nested brackets; the 255th fails.
    explicit Nesting(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) p_.fail("入れ子が深すぎます");
    }
    ~Nesting() { --p_.depth_; }
    Parser& p_;
  };
  // Each loop of one precedence level leans its tree to the left, one node deeper per operator:
  // a+b+c is (a+b)+c. The caller's own counter lets 2000 operators pass and refuses the 2001st.
  void chained(int& links) {
    if (++links > kMaxChain) fail("演算子が多すぎます");
  }
  void expect(const char* op) {
    if (!isOp(op)) fail(std::string("「") + op + "」がありません");
    next();
  }

  std::vector<StmtPtr> body() {
    std::vector<StmtPtr> out;
    if (isOp("{")) {
      next();
      while (!isOp("}")) {
        if (peek().kind == Tok::End) fail("「}」がありません");
        out.push_back(statement());
      }
      next();
    } else {
      out.push_back(statement());
    }
    return out;
  }

  // A "}" or the end of the text also closes a statement but is left in place, since body() and
  // program() still have to see it. The last statement of a block thus needs no ";".
  void endOfStatement() {
    if (isOp(";")) {
      next();
      return;
    }
    if (isOp("}") || peek().kind == Tok::End) return;
    // The statement that lacks its ";" ends on the line of its last token.
    const Token& last = t_[pos_ > 0 ? pos_ - 1 : 0];
    throw ScriptError(last.line, "「;」がありません (「" + peek().text + "」の前)");
  }

  StmtPtr statement() {
    Nesting nesting(*this);
    auto s = std::make_unique<Stmt>();
    s->line = peek().line;
    if (isOp(";")) {
      next();
      s->kind = StmtKind::Block;
      return s;
    }
    if (isOp("{")) {
      s->kind = StmtKind::Block;
      s->body = body();
      return s;
    }
    if (isWord("if") && isOp("(", 1)) {
      next();
      next();
      s->kind = StmtKind::If;
      s->expr = expr();
      expect(")");
      s->body = body();
      // The innermost statement() sees the word first, so an else belongs to the nearest if.
      if (isWord("else")) {
        next();
        s->hasElse = true;
        s->elseBody = body();
      }
      return s;
    }
    if (isWord("for") && isOp("(", 1)) {
      next();
      next();
      s->kind = StmtKind::For;
      if (peek().kind != Tok::Ident) fail("for の変数がありません");
      s->name = next().text;
      if (!isWord("in")) fail("for に in がありません");
      next();
      s->expr = expr();
      expect(")");
      s->body = body();
      return s;
    }
    // An assignment shows itself only after its left side, so that side is parsed as an expression
    // and checked afterwards. compare() cannot swallow the "=", because "==" is a token of its
    // own.
    ExprPtr e = expr();
    if (isOp("=")) {
      next();
      if (e->kind == ExprKind::Var) {
        s->name = e->text;
      } else if (e->kind == ExprKind::Call) {
        // f(a, b) = x keeps f as the name and a, b as nameArgs. Arguments written k = v or ?v are
        // legal in a call, so they have to be refused here.
        s->name = e->text;
        s->nameArgs = std::move(e->args);
        s->renames = true;
        for (auto& a : s->nameArgs)
          if (a->kind == ExprKind::Named || a->kind == ExprKind::OutArg)
            throw ScriptError(a->line, "代入先の列名が正しくありません");
      } else {
        throw ScriptError(e->line, "代入先が変数ではありません");
      }
      s->kind = StmtKind::Assign;
      s->expr = expr();
    } else {
      s->kind = StmtKind::Expr;
      s->expr = std::move(e);
    }
    endOfStatement();
    return s;
  }

  ExprPtr make(ExprKind k, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->line = line;
    return e;
  }
  ExprPtr binary(const std::string& op, ExprPtr l, ExprPtr r) {
    auto e = make(ExprKind::Binary, l->line);
    e->text = op;
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return e;
  }

  ExprPtr expr() {
    Nesting nesting(*this);
    return orExpr();
  }
  ExprPtr orExpr() {
    ExprPtr l = andExpr();
    int links = 0;
    // Both spellings give the same "||" node, so users of the tree have one operator to handle;
    // andExpr() does likewise.
    while (isOp("||") || isOp("|")) {
      chained(links);
      next();
      l = binary("||", std::move(l), andExpr());
    }
    return l;
  }
  ExprPtr andExpr() {
    ExprPtr l = notExpr();
    int links = 0;
    while (isOp("&&") || isOp("&")) {
      chained(links);
      next();
      l = binary("&&", std::move(l), notExpr());
    }
    return l;
  }
  ExprPtr notExpr() {
    // Before "=" the word is a plain name, so not = 1 assigns to it. Negation binds looser than
    // comparison: !a == b means !(a == b).
    if (isOp("!") || (isWord("not") && !isOp("=", 1))) {
      Nesting nesting(*this);
      int line = next().line;
      auto e = make(ExprKind::Unary, line);
      e->text = "!";
      e->args.push_back(notExpr());
      return e;
    }
    return compare();
  }
  ExprPtr compare() {
    ExprPtr l = additive();
    int links = 0;
    while (isOp("==") || isOp("!=") || isOp("<") || isOp("<=") || isOp(">") || isOp(">=")) {
      chained(links);
      std::string op = next().text;
      l = binary(op, std::move(l), additive());
    }
    return l;
  }
  ExprPtr additive() {
    ExprPtr l = term();
    int links = 0;
    while (isOp("+") || isOp("-")) {
      chained(links);
      std::string op = next().text;
      l = binary(op, std::move(l), term());
    }
    return l;
  }
  ExprPtr term() {
    ExprPtr l = unary();
    int links = 0;
    while (isOp("*") || isOp("/")) {
      chained(links);
      std::string op = next().text;
      l = binary(op, std::move(l), unary());
    }
    return l;
  }
  // A sign binds looser than "^", and "^" groups to the right: -2^2 is -(2^2), and 2^3^2 is
  // 2^(3^2). The exponent is read by unary() again, so 2^-1 needs no brackets.
  ExprPtr unary() {
    if (isOp("-") || isOp("+")) {
      Nesting nesting(*this);
      Token t = next();
      ExprPtr operand = unary();
      // A signed literal is folded into one Number node, keeping its integer mark; -3 reaches the
      // tree as a value, not as an operation.
      if (operand->kind == ExprKind::Number) {
        if (t.text == "-") operand->value = -operand->value;
        return operand;
      }
      auto e = make(ExprKind::Unary, t.line);
      e->text = t.text;
      e->args.push_back(std::move(operand));
      return e;
    }
    ExprPtr base = primary();
    if (isOp("^")) {
      Nesting nesting(*this);
      next();
      return binary("^", std::move(base), unary());
    }
    return base;
  }

  void callArgs(Expr& call) {
    expect("(");
    if (isOp(")")) {
      next();
      return;
    }
    for (;;) {
      // Two tokens decide: f(a = 1) names an argument, while f(a == 1) passes a comparison. After
      // a comma another argument must follow, so f(a,) fails in primary().
      if (peek().kind == Tok::Ident && isOp("=", 1)) {
        auto named = make(ExprKind::Named, peek().line);
        named->text = next().text;
        next();
        named->args.push_back(expr());
        call.args.push_back(std::move(named));
      } else {
        call.args.push_back(expr());
      }
      if (isOp(",")) {
        next();
        continue;
      }
      expect(")");
      return;
    }
  }

  ExprPtr primary() {
    const Token& t = peek();
    switch (t.kind) {
      case Tok::Number: {
        auto e = make(ExprKind::Number, t.line);
        e->value = t.value;
        e->integer = t.integer;
        next();
        return e;
      }
      case Tok::String: {
        auto e = make(ExprKind::String, t.line);
        e->text = t.text;
        next();
        return e;
      }
      case Tok::Ident: {
        // "in" is a word only inside "for (...)"; elsewhere it may name a
        // table (input names go into generated calls as they stand).
        if (t.text == "if" || t.text == "for" || t.text == "else")
          fail("「" + t.text + "」はここに書けません");
        auto e = make(isOp("(", 1) ? ExprKind::Call : ExprKind::Var, t.line);
        e->text = t.text;
        next();
        if (e->kind == ExprKind::Call) callArgs(*e);
        return e;
      }
      // Every path of this case returns or calls fail(), which does not return, so nothing falls
      // through to End.
      case Tok::Op:
        if (t.text == "(") {
          next();
          ExprPtr e = expr();
          expect(")");
          return e;
        }
        if (t.text == "{") {
          auto e = make(ExprKind::List, t.line);
          next();
          if (!isOp("}")) {
            for (;;) {
              ExprPtr item = expr();
              // {1:5, 7} becomes a List holding a Range with the arguments 1 and 5, then the
              // Number 7.
              if (isOp(":")) {
                auto r = make(ExprKind::Range, item->line);
                next();
                r->args.push_back(std::move(item));
                r->args.push_back(expr());
                item = std::move(r);
              }
              e->args.push_back(std::move(item));
              if (isOp(",")) {
                next();
                continue;
              }
              break;
            }
          }
          expect("}");
          return e;
        }
        if (t.text == "?") {
          next();
          if (peek().kind != Tok::Ident) fail("「?」の後に変数名がありません");
          auto e = make(ExprKind::OutArg, peek().line);
          e->text = next().text;
          return e;
        }
        fail("式がありません");
      case Tok::End:
        fail("式がありません");
    }
    fail("式がありません");
  }

  std::vector<Token> t_;
  size_t pos_ = 0;
  int depth_ = 0;  // levels of nesting open (Nesting)
};

}  // namespace

// Blanks before the "##" are allowed. On an empty line the search stops at the line end itself, so
// first < end keeps the next line from being tested too early. The cut falls at the start of the
// line: "x;\n ## p" leaves "x;\n".
std::string scriptPart(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    size_t first = text.find_first_not_of(" \t\r", pos);
    if (first != std::string::npos && first < end && text.compare(first, 2, "##") == 0)
      return text.substr(0, pos);
    pos = end + 1;
  }
  return text;
}

// Cutting off the tail leaves the line numbers as they are in the whole text, so the caught line
// is passed on unchanged.
Program parseScript(const std::string& text) {
  std::string body = scriptPart(text);
  try {
    return Parser(lex(body)).program();
  } catch (const ScriptError& e) {
    throw ScriptError(e.line(), std::string("構文エラー: ") + e.what());
  }
}

}  // namespace norvex
