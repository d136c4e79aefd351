#pragma once
// Syntax tree of a script.
#include <memory>
#include <string>
#include <vector>

namespace norvex {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
  Number,  // value
  String,  // text
  Var,     // name
  Call,    // name(args): indexing of a variable or a function call
  List,    // {items}
  Range,   // a:b inside a list (args[0], args[1])
  Unary,   // op args[0]: "-", "+", "!"
  Binary,  // args[0] op args[1]
  OutArg,  // ?name
  Named,   // name=args[0] inside a call
};

struct Expr {
  ExprKind kind;
  int line = 0;
  double value = 0;
  bool integer = false;  // a number written without point or exponent
  std::string text;      // string text, name or operator
  std::vector<ExprPtr> args;
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

enum class StmtKind { Expr, Assign, If, For, Block };

struct Stmt {
  StmtKind kind;
  int line = 0;
  std::string name;               // Assign: variable; For: loop variable
  std::vector<ExprPtr> nameArgs;  // Assign: the names in "x(n1,n2)=..."
  bool renames = false;           // Assign written as x(...)=...
  ExprPtr expr;                   // Expr/Assign value, If condition, For sequence
  std::vector<StmtPtr> body;      // If then-part, For body, Block
  std::vector<StmtPtr> elseBody;  // If else-part
  bool hasElse = false;
};

struct Program {
  std::vector<StmtPtr> statements;
};

}  // namespace norvex
