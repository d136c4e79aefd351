#pragma once
// The R connector "StatConnectorSrv.StatConnector": Init("R") starts one R
// interpreter, EvaluateNoReturn runs a statement (an R error raises an
// automation error), Evaluate gives an expression's value, GetErrorId and
// GetErrorText describe the last failure, Close ends R.
#include <memory>
#include <string>

#include "platform/automation/Dispatch.h"

namespace statconnector {

inline constexpr const char* kProgId = "StatConnectorSrv.StatConnector";

// Error ids of GetErrorId.
enum ErrorId : int32_t {
  kNoError = 0,
  kCannotStart = 1,    // R missing or not answering
  kNotConnected = 2,   // Init not called, or R has ended
  kEvaluation = 3,     // R reported an error
  kBadServerName = 4,  // Init with a name other than "R"
};

class RSession;

class StatConnector : public automation::Dispatch {
 public:
  StatConnector();
  ~StatConnector() override;

 private:
  void init(const std::string& name);
  void evaluateNoReturn(const std::string& statement);
  automation::Variant evaluate(const std::string& expression);
  void closeR();
  [[noreturn]] void fail(ErrorId id, const std::string& text);

  std::unique_ptr<RSession> session_;
  std::unique_ptr<RSession> early_;  // started with the connector, until Init takes it
  int32_t errorId_ = kNoError;
  std::string errorText_;
};

// A new connector (the server program's class factory).
automation::ObjectPtr newStatConnector();

}  // namespace statconnector
