#pragma once
// Runs a parsed script: variables hold tables, expressions are evaluated a
// whole column at a time (one pass of the tree per statement, not per row).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "outside/norvex/Ast.h"
#include "outside/norvex/Parser.h"
#include "outside/norvex/Table.h"

namespace dslib {
class KbxRunStatus;
}

namespace norvex {

class Interpreter;

// Evaluated arguments of a function call.
struct CallArgs {
  int line = 0;
  std::string name;
  std::vector<Table> values;                 // positional, in order
  std::vector<std::pair<std::string, Table>> named;  // name=value
  std::vector<std::string> outs;             // ?variable
  const Table* namedValue(const std::string& n) const;
};

using Builtin = std::function<Table(Interpreter&, CallArgs&)>;
const std::map<std::string, Builtin>& builtins();

class Interpreter {
 public:
  Interpreter(int64_t budget, dslib::KbxRunStatus* status) : budget_(budget), status_(status) {}

  void bind(const std::string& name, Table t) { vars_[name] = std::move(t); }
  bool has(const std::string& name) const { return vars_.count(name) != 0; }
  Table take(const std::string& name);
  const Table& get(const std::string& name, int line) const;

  // Runs a program; the whole file text gives the parameter blocks of sys_proc.
  void run(const Program& program, const std::string& fileText, const std::string& scriptPath);

  // Services for the built-in functions.
  int64_t budget() const { return budget_; }
  // The threads a data sheet's rows are filtered on (0: the thread rule of
  // platform::loopThreads); the result is the same on any number.
  void setThreads(int threads) { threads_ = threads; }
  dslib::KbxRunStatus* status() const { return status_; }
  std::string resolvePath(const std::string& path) const;
  void setWorkDirectory(const std::string& dir) { workDir_ = dir; }
  const std::string& workDirectory() const { return workDir_; }
  void setOptionsFile(const std::string& path) { optionsFile_ = path; }
  // Parameter block k (key=k) of the script file or of the options file, with
  // the overrides set by sys_proc_opt; empty when there is none.
  std::vector<std::pair<std::string, std::string>> parameterBlock(int k) const;
  void setBlockOption(int k, const std::string& name, const std::string& value) {
    blockOptions_[k][name] = value;
  }
  std::vector<std::string>& printed() { return printed_; }

 private:
  struct Chunk;
  // The chunk of the calling thread is kept per thread, so that blocks of one
  // condition may be evaluated on several threads at once: chunk() gives it
  // when this interpreter set it, and a ChunkScope sets it while it lives.
  struct ChunkOn {
    const Interpreter* owner = nullptr;
    const Chunk* chunk = nullptr;
  };
  static thread_local ChunkOn chunkOn_;
  class ChunkScope;
  const Chunk* chunk() const { return chunkOn_.owner == this ? chunkOn_.chunk : nullptr; }
  void exec(const Stmt& s);
  void execBlock(const std::vector<StmtPtr>& body);
  Table eval(const Expr& e);
  Table evalCall(const Expr& e);
  Table evalIndex(const Table& t, const Expr& e);
  Table evalList(const Expr& e);
  // sel(); with `target`, the variable the statement assigns the result to,
  // which the third argument names.
  Table evalSel(const Expr& e, const std::string& target = std::string());
  // The variable an assignment "x(names)=sel(c,a,x)" or "x=sel(c,a,x)"
  // replaces by its own cells updated, or "" for another statement.
  std::string selUpdateTarget(const Stmt& s) const;
  Table filterTable(const Table& t, const Expr& cond);
  bool chunkable(const Expr& e) const;
  std::vector<std::string> nameList(const std::vector<ExprPtr>& args);

  std::map<std::string, Table> vars_;
  int64_t budget_;
  dslib::KbxRunStatus* status_;
  std::string fileText_;
  std::string scriptPath_;
  std::string workDir_;
  std::string optionsFile_;
  std::map<int, std::map<std::string, std::string>> blockOptions_;
  std::vector<std::string> printed_;
  int threads_ = 0;
};

// Column selection of a table by names (texts) and 1-based numbers.
Table selectColumns(const Table& t, const std::vector<Table>& selectors, int line);
// Rows of a table where the mask (one column, or one value) is non-zero.
Table filterRows(const Table& t, const Column& mask);
// Tables side by side; one-row tables are widened to the others' length.
Table columnBind(const std::vector<Table>& parts, int line);
// A table's columns renamed by the list (the first names.size() columns).
Table renameColumns(Table t, const std::vector<std::string>& names, int line);
// The texts of a table's cells, column by column.
std::vector<std::string> flattenTexts(const Table& t);

}  // namespace norvex
