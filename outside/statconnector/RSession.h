#pragma once
// One R interpreter ("R --vanilla --slave") driven over its standard input
// and output.  Each statement is evaluated inside try(), so an R error never
// ends the interpreter, R's own geterrmessage() holds its text, and a
// sentinel line marks the end of every answer.  A wait for an answer ends at
// once when R ends or closes its output, and on the server's SIGTERM (the
// client's Stop), which ends R first.  R keeps its temporary files in a folder
// of the session's own, removed with the session.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace statconnector {

// The value of an evaluated expression: its R type ("character", "double",
// "integer", "logical", "NULL" ...) and its elements as text; NA elements
// are flagged.
struct RValue {
  std::string type;
  std::vector<std::string> items;
  std::vector<bool> missing;
};

// The outcome of one evaluation: ok, or R's error message.
struct RResult {
  bool ok = false;
  std::string error;
  RValue value;
};

class RSession {
 public:
  RSession();
  ~RSession();
  RSession(const RSession&) = delete;
  RSession& operator=(const RSession&) = delete;

  // The C library's setting R starts with in front of any the environment
  // holds: its memory in transparent huge pages (given back to the
  // environment before R runs the first statement).
  static constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";

  // The R program: KBX_R_PROGRAM when set, else "R" on the PATH; empty when
  // there is none.
  static std::string findProgram();

  // Starts the interpreter; false with the reason in error when it cannot.
  bool start(std::string& error) { return launch(error) && ready(error); }
  // The two halves of start: launch starts R and hands it its first
  // question without waiting, so that R boots while the caller does other
  // work; ready waits for the answer (false, with R ended, when none comes).
  bool launch(std::string& error);
  bool ready(std::string& error);
  bool running() const;
  // Evaluates R source text (any number of statements) in the global
  // environment; its printed output is discarded.
  RResult run(const std::string& source);
  // Evaluates an expression and returns its value.
  RResult evaluate(const std::string& expression);
  // Ends the interpreter (asks it to quit, then kills it).
  void close();

  // An R string literal holding text: quotes, backslashes and control
  // characters escaped.
  static std::string literal(const std::string& text);
  // The R statement that gives environment variable `name` the value it
  // had, or removes it when it had none.
  static std::string restoreVariable(const std::string& name, const std::optional<std::string>& value);

  // True once this process got SIGTERM while a session was started: a
  // waiting exchange then ends R and fails.
  static bool stopRequested();

 private:
  RResult exchange(const std::string& program);
  // Reads R's output up to the answer after the sentinel.
  RResult awaitAnswer();
  // Ends R: SIGTERM, then SIGKILL after a short grace.
  void endR();
  std::unique_ptr<QProcess> process_;
  std::unique_ptr<QTemporaryDir> rTemp_;
  bool outputClosed_ = false;
  std::string sentinel_;
  QByteArray pending_;
};

}  // namespace statconnector
