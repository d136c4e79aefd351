/*
 * Exposes one R interpreter as an automation object whose named methods are bound in the
 * constructor. R is launched there without waiting, and Init claims that early session, or starts
 * a new one, before statements can run. Evaluations go through the claimed session and turn its
 * text answers into variants. Failures meet in one place that stores an id and a text and then
 * throws, so a client can ask for both after the error.
 */
#include "outside/statconnector/StatConnector.h"

#include <cstdlib>

#include "outside/statconnector/RSession.h"

namespace statconnector {

using automation::Args;
using automation::Variant;

namespace {

// One element of an R value as the nearest automation kind.
Variant element(const RValue& v, size_t i) {
  // R's NaN also arrives flagged as missing, because is.na() is true for it, and so becomes an
  // empty variant.
  if (v.missing[i]) return Variant();
  const std::string& s = v.items[i];
  if (v.type == "double") return Variant(std::strtod(s.c_str(), nullptr));
  if (v.type == "integer") return Variant(static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10)));
  if (v.type == "logical") return Variant(s == "TRUE");
  return Variant(s);
}

}  // namespace

StatConnector::StatConnector() {
  method("Init", [this](Args& a) {
    init(a[0].toString());
    return Variant();
  });
  method("EvaluateNoReturn", [this](Args& a) {
    evaluateNoReturn(a[0].toString());
    return Variant();
  });
  method("Evaluate", [this](Args& a) { return evaluate(a[0].toString()); });
  method("GetErrorId", [this](Args&) { return Variant(errorId_); });
  method("GetErrorText", [this](Args&) { return Variant(errorText_); });
  method("Close", [this](Args&) {
    closeR();
    return Variant();
  });
  // R starts as soon as the connector is made, so that it boots while the
  // client prepares its inputs; Init then waits for it to answer.
  auto early = std::make_unique<RSession>();
  if (std::string error; early->launch(error)) early_ = std::move(early);
}

StatConnector::~StatConnector() {
  closeR();
}

// Stores the failure before throwing, since GetErrorId and GetErrorText are asked only after the
// call has failed. Callers rely on it not returning.
void StatConnector::fail(ErrorId id, const std::string& text) {
  errorId_ = id;
  errorText_ = text;
  throw automation::Error(automation::kAutomationError, text);
}

void StatConnector::init(const std::string& name) {
  errorId_ = kNoError;
  errorText_.clear();
  if (name != "R" && name != "r") fail(kBadServerName, "unknown server name: " + name);
  std::string error;
  if (early_) {
    // Taking the early session empties early_, so a later Init starts a fresh interpreter.
    session_ = std::move(early_);
    if (session_->ready(error)) return;
    session_.reset();  // the early start failed: one more start tells why
  }
  session_ = std::make_unique<RSession>();
  if (!session_->start(error)) {
    session_.reset();
    fail(kCannotStart, error);
  }
}

void StatConnector::evaluateNoReturn(const std::string& statement) {
  if (!session_ || !session_->running()) fail(kNotConnected, "R is not connected");
  RResult r = session_->run(statement);
  // A statement can end R itself, as q() does; the session's state afterwards tells that apart
  // from an ordinary R error.
  if (!r.ok) fail(session_->running() ? kEvaluation : kNotConnected, r.error);
  errorId_ = kNoError;
  errorText_.clear();
}

Variant StatConnector::evaluate(const std::string& expression) {
  if (!session_ || !session_->running()) fail(kNotConnected, "R is not connected");
  RResult r = session_->evaluate(expression);
  if (!r.ok) fail(session_->running() ? kEvaluation : kNotConnected, r.error);
  errorId_ = kNoError;
  errorText_.clear();
  const RValue& v = r.value;
  // NULL, zero-length vectors and non-atomic values such as functions all arrive without items.
  if (v.items.empty()) return Variant();
  if (v.items.size() == 1) return element(v, 0);
  automation::SafeArray a(v.items.size());
  // c(1, NA, 3) gives three elements, the middle one empty.
  for (size_t i = 0; i < v.items.size(); ++i) a.items[i] = element(v, i);
  return Variant(std::move(a));
}

void StatConnector::closeR() {
  if (session_) session_->close();
  session_.reset();
}

automation::ObjectPtr newStatConnector() { return std::make_shared<StatConnector>(); }

}  // namespace statconnector
