#include "outside/statconnector/RSession.h"

#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <signal.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/Paths.h"
#include "platform/ProgramFolders.h"
#include "platform/RText.h"

namespace statconnector {
namespace {

// R text of the wrapper: the source is read from a file (no console line
// limit), evaluated inside try() and answered after a line starting with the
// sentinel.  Texts travel as hex of their UTF-8 bytes, so any character
// passes the pipe unchanged.
const char* kHelpers =
    ".kbxHex <- function(s) paste(as.character(charToRaw(enc2utf8(as.character(s)))), collapse=\"\")\n"
    ".kbxItem <- function(x) if (is.na(x)) \"NA\" else paste0(\"=\", .kbxHex("
    "if (is.double(x)) sprintf(\"%.17g\", x) else as.character(x)))\n"
    ".kbxErr <- function(r) .kbxHex(conditionMessage(attr(r, \"condition\")))\n";

std::string fromHex(const std::string& hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

// SIGTERM is noted for a waiting exchange, then handed to the handler that
// was there before (the server's orderly end).
volatile std::sig_atomic_t g_stop = 0;
struct sigaction g_previous {};

void onTerminate(int signo) {
  g_stop = 1;
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN && g_previous.sa_handler)
    g_previous.sa_handler(signo);
  else if (g_previous.sa_handler == SIG_DFL)
    ::_exit(128 + signo);
}

void watchTerminate() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  // A second SIGTERM ends the process at once.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  ::sigaction(SIGTERM, &action, &g_previous);
}

// The C library's settings variable (a later setting of the same name wins).
constexpr const char* kTunables = "GLIBC_TUNABLES";

// How long one wait for R's output lasts before the stop request is looked at.
constexpr int kWaitSliceMs = 50;

}  // namespace

bool RSession::stopRequested() { return g_stop != 0; }

RSession::RSession() = default;
RSession::~RSession() { close(); }

std::string RSession::findProgram() {
  if (const char* p = std::getenv("KBX_R_PROGRAM"); p && *p) {
    const QString found = QStandardPaths::findExecutable(QString::fromUtf8(p));
    if (!found.isEmpty()) return found.toStdString();
    return platform::fileExists(p) ? std::string(p) : std::string();
  }
  return QStandardPaths::findExecutable(QStringLiteral("R")).toStdString();
}

std::string RSession::literal(const std::string& text) { return platform::rStringLiteral(text); }

std::string RSession::restoreVariable(const std::string& name, const std::optional<std::string>& value) {
  if (!value) return "invisible(Sys.unsetenv(" + literal(name) + "))";
  return "invisible(Sys.setenv(" + literal(name) + "=" + literal(*value) + "))";
}

bool RSession::launch(std::string& error) {
  close();
  const std::string program = findProgram();
  if (program.empty()) {
    error = "R is not installed";
    return false;
  }
  watchTerminate();
  rTemp_ = std::make_unique<QTemporaryDir>();
  if (!rTemp_->isValid()) {
    error = "R cannot be started: no temporary folder";
    rTemp_.reset();
    return false;
  }
  process_ = std::make_unique<QProcess>();
  outputClosed_ = false;
  QObject::connect(process_.get(), &QProcess::readChannelFinished, [this] { outputClosed_ = true; });
  QProcessEnvironment env;
  for (const std::string& entry : platform::childEnvironment()) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos && eq > 0)
      env.insert(QString::fromStdString(entry.substr(0, eq)), QString::fromStdString(entry.substr(eq + 1)));
  }
  env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // R's own temporary folder goes inside ours, so it goes even when R is killed.
  env.insert(QStringLiteral("TMPDIR"), rTemp_->path());
  // R takes its memory in transparent huge pages where the system gives them
  // on request: R touches fresh memory for every large vector it makes, and
  // on a virtual machine every first touch of a small page is slow.  The C
  // library reads the setting once, as R starts; the first statement R runs
  // gives the variable back the value it had (or removes it), so that the
  // user's code and the programs it starts see the environment as before.
  const QString tunablesName = QString::fromLatin1(kTunables);
  std::optional<std::string> tunables;
  if (env.contains(tunablesName)) tunables = env.value(tunablesName).toStdString();
  env.insert(tunablesName, QString::fromStdString(std::string(kHugePages) +
                                                  (tunables && !tunables->empty() ? ":" + *tunables : "")));
  process_->setProcessEnvironment(env);
  // R ends with this server, however the server ends.
  process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->setStandardErrorFile(QProcess::nullDevice());
  process_->start(QString::fromStdString(program),
                  {QStringLiteral("--vanilla"), QStringLiteral("--slave")});
  if (!process_->waitForStarted(30000)) {
    error = "R cannot be started: " + process_->errorString().toStdString();
    process_.reset();
    rTemp_.reset();
    return false;
  }
  sentinel_ = "#kbxR#" + std::to_string(QRandomGenerator::global()->generate64());
  pending_.clear();
  process_->write(kHelpers);
  process_->write((restoreVariable(kTunables, tunables) + "\n").c_str());
  process_->write(("cat(\"\\n" + sentinel_ + " OK\\n\", sep=\"\")\n").c_str());
  return true;
}

bool RSession::ready(std::string& error) {
  if (!running()) {
    error = "R does not answer: R is not running";
    close();
    return false;
  }
  RResult probe = awaitAnswer();
  if (!probe.ok) {
    error = "R does not answer: " + probe.error;
    close();
    return false;
  }
  return true;
}

bool RSession::running() const {
  return process_ && process_->state() == QProcess::Running;
}

RResult RSession::run(const std::string& source) {
  return exchange(
      source +
      "\n"
      "#@RUN\n");
}

RResult RSession::evaluate(const std::string& expression) {
  return exchange(expression + "\n#@VALUE\n");
}

RResult RSession::exchange(const std::string& program) {
  RResult result;
  if (!running()) {
    result.error = "R is not running";
    return result;
  }
  const bool wantValue = program.size() >= 8 && program.compare(program.size() - 8, 8, "#@VALUE\n") == 0;
  // The source goes through a file of its own.
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/source.R";
  {
    std::ofstream out(file, std::ios::binary);
    out << program;
    if (!out) {
      result.error = "cannot write the R source file";
      return result;
    }
  }
  const std::string s = sentinel_;
  std::string cmd =
      "local({ .r <- try(eval(parse(file=" + literal(file) +
      ", encoding=\"UTF-8\"), envir=globalenv()), silent=TRUE); "
      // An output sink the code left open would take the answer away.
      "while (sink.number() > 0L) sink(); "
      "if (inherits(.r, \"try-error\")) cat(\"\\n" + s + " ERR \", .kbxErr(.r), \"\\n\", sep=\"\") ";
  if (wantValue) {
    cmd +=
        "else { v <- .r; if (is.factor(v)) v <- as.character(v); "
        "t <- if (is.null(v)) \"NULL\" else typeof(v); x <- if (is.atomic(v)) v else character(0); "
        "cat(\"\\n" + s + " VAL \", t, \" \", length(x), \"\\n\", sep=\"\"); "
        "for (i in seq_along(x)) cat(.kbxItem(x[i]), \"\\n\", sep=\"\"); "
        "cat(\"" + s + " END\\n\") } })\n";
  } else {
    cmd += "else cat(\"\\n" + s + " OK\\n\") })\n";
  }
  process_->write(cmd.c_str());
  return awaitAnswer();
}

RResult RSession::awaitAnswer() {
  RResult result;
  const std::string& s = sentinel_;
  // Reads lines until the answer is complete; output of the user's code
  // before the sentinel is dropped.
  enum { Waiting, Values } state = Waiting;
  size_t expected = 0;
  for (;;) {
    int nl = pending_.indexOf('\n');
    while (nl < 0) {
      if (stopRequested()) {
        endR();
        result.error = "R was stopped";
        return result;
      }
      const bool ready = process_->waitForReadyRead(kWaitSliceMs);
      pending_ += process_->readAllStandardOutput();
      if (ready) {
        nl = pending_.indexOf('\n');
        continue;
      }
      if (process_->state() != QProcess::Running) {
        result.error = "R has ended";
        return result;
      }
      if (outputClosed_) {
        // An R that closed its output can never answer.
        endR();
        result.error = "R closed its output";
        return result;
      }
      nl = pending_.indexOf('\n');
    }
    std::string line = pending_.left(nl).toStdString();
    pending_.remove(0, nl + 1);
    if (state == Waiting) {
      if (line.rfind(s + " ", 0) != 0) continue;
      const std::string rest = line.substr(s.size() + 1);
      if (rest == "OK") {
        result.ok = true;
        return result;
      }
      if (rest.rfind("ERR ", 0) == 0) {
        result.error = fromHex(rest.substr(4));
        return result;
      }
      if (rest.rfind("VAL ", 0) == 0) {
        const std::string spec = rest.substr(4);
        const size_t blank = spec.rfind(' ');
        result.value.type = spec.substr(0, blank);
        expected = static_cast<size_t>(std::strtoull(spec.c_str() + blank + 1, nullptr, 10));
        state = Values;
      }
    } else if (line == s + " END") {
      result.ok = result.value.items.size() == expected;
      if (!result.ok) result.error = "incomplete answer from R";
      return result;
    } else if (line == "NA") {
      result.value.items.emplace_back();
      result.value.missing.push_back(true);
    } else if (!line.empty() && line[0] == '=') {
      result.value.items.push_back(fromHex(line.substr(1)));
      result.value.missing.push_back(false);
    }
  }
}

void RSession::endR() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  process_->terminate();
  if (!process_->waitForFinished(500)) {
    process_->kill();
    process_->waitForFinished(2000);
  }
}

void RSession::close() {
  if (process_ && process_->state() == QProcess::Running) {
    if (stopRequested()) {
      endR();
    } else {
      process_->write("q(\"no\")\n");
      process_->closeWriteChannel();
      if (!process_->waitForFinished(3000)) endR();
    }
  }
  process_.reset();
  rTemp_.reset();
  pending_.clear();
}

}  // namespace statconnector
