#pragma once
// One way to report failures throughout the module: a check raises the
// application error with a level and a message; the handler of the user's
// action shows it in a message box styled by the level and logs it, or
// prints it to the workbench's message window.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/automation/Variant.h"

namespace cvmodule {

// The module's application error: object-error base + 65001.
inline constexpr int32_t kAppErrorNumber = -2147156503;  // 0x8004FDE9

class AppError : public std::runtime_error {
 public:
  AppError(int32_t level, const std::string& description, const std::string& source)
      : std::runtime_error(description), level_(level), description_(description), source_(source) {}
  int32_t number() const { return kAppErrorNumber; }
  int32_t level() const { return level_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }

 private:
  int32_t level_;
  std::string description_;
  std::string source_;
};

// A failed call into the engine as a client of its automation classes sees
// it: the call's result code as number, the description and source of the
// error information the engine set.
class EngineError : public std::runtime_error {
 public:
  EngineError(int32_t number, const std::string& description, const std::string& source)
      : std::runtime_error(description), number_(number), description_(description), source_(source) {}
  int32_t number() const { return number_; }
  const std::string& description() const { return description_; }
  const std::string& source() const { return source_; }

 private:
  int32_t number_;
  std::string description_;
  std::string source_;
};

// The fields of an error being handled.
struct ErrInfo {
  int32_t number = 0;
  std::string description;
  std::string helpFile;
  int32_t helpContext = 0;
  int32_t lastDllError = 0;
  std::string source;
};

// The fields of a caught error (AppError, EngineError, automation::Error or
// any standard exception); empty for none.
ErrInfo errInfoOf(std::exception_ptr error);

namespace modCVError {

inline constexpr const char* kTitle = "corvane module";

// The workbench's message window, set by the workbench node objects; empty
// when the module runs alone.
automation::ObjectPtr& hostMsgWindow();

// Copies the error being handled as the last error.
void saveErrInfo(std::exception_ptr current = std::current_exception());
ErrInfo savedErrInfo();
// Stores a non-empty description, source and level as the last error, then
// throws the application error with the stored source and description.
[[noreturn]] void raiseAppError(int32_t level, const std::string& description,
                                const std::string& source);
// A box with "source: description" (the description alone without a
// source) styled by the level, then the same text in the log.
void showMessage(int32_t level, const std::string& description, const std::string& source);
// Shows the last error (or the handled error's own text at level 0) and
// clears the last error.
void showErrInfo(std::exception_ptr current = std::current_exception());
// Runs the handler of a user's action; its failure is shown as showErrInfo
// shows it and ends the handler.
template <class F>
void guarded(F&& handler) {
  try {
    handler();
  } catch (...) {
    showErrInfo(std::current_exception());
  }
}
// Forgets the last error without showing it (a failure the caller tells
// in its own words).
void clearLastError();
// Hands the description to the host message window's prtMessage; without a
// host window shows it as showErrInfo does.  Clears the last error.
void printErrToHost(std::exception_ptr current = std::current_exception());

int32_t lastLevel();
const std::string& lastDescription();
const std::string& lastSource();

}  // namespace modCVError
}  // namespace cvmodule
