/*
 * Keeps a single last-error record and turns failures into message boxes, log entries or text for
 * the host window. raiseAppError fills the record and throws; the catching side calls showErrInfo
 * or printErrToHost, which take the texts from the record, fall back on the caught exception for
 * empty ones, and clear the record. The record is one static shared by all callers, so code that
 * handles a raised error in silence must call clearLastError, or the old text can hide that of a
 * later exception.
 */
#include "netmodule/settings/modCVError.h"

#include "netmodule/settings/EngineMessages.h"
#include "netmodule/settings/clsLogger.h"
#include "platform/MsgBox.h"
#include "platform/automation/Object.h"

namespace cvmodule {
namespace {

struct LastError {
  int32_t level = 0;
  std::string description;
  std::string source;
  // Set by saveErrInfo alone; reset() leaves it, so savedErrInfo still answers after the error was
  // shown.
  ErrInfo saved;
};

LastError& state() {
  static LastError s;
  return s;
}

struct Style {
  int box;
  int32_t logLevel;
};

// Level 0 is also what reset() leaves, so an exception that no raiseAppError preceded shows as
// critical and logs as fatal.
Style styleOf(int32_t level) {
  switch (level) {
    case 0: return {platform::vbCritical, LogFatal};
    case 1: return {platform::vbInformation, LogInfo};
    case 2: return {platform::vbExclamation, LogWarning};
    // system-modal boxes are application-modal here: no style bit of their own
    case 3: return {0, LogError};
    case 4: return {0, LogFatal};
    default: return {0, LogDebug};
  }
}

// Description and source of the last error, else of the handled one.
std::pair<std::string, std::string> pick(std::exception_ptr current) {
  const ErrInfo now = errInfoOf(current);
  const auto& s = state();
  return {s.description.empty() ? now.description : s.description,
          s.source.empty() ? now.source : s.source};
}

void reset() {
  auto& s = state();
  s.level = 0;
  s.description.clear();
  s.source.clear();
}

}  // namespace

ErrInfo errInfoOf(std::exception_ptr error) {
  ErrInfo info;
  if (!error) return info;
  try {
    // Rethrowing is how the type is found. AppError and EngineError derive from std::exception, so
    // its handler must come after theirs, or number and source would be lost.
    std::rethrow_exception(error);
  } catch (const AppError& e) {
    info.number = e.number();
    info.description = e.description();
    info.source = e.source();
  } catch (const EngineError& e) {
    info.number = e.number();
    info.description = e.description();
    info.source = e.source();
  } catch (const automation::Error& e) {
    info.number = e.number();
    info.description = e.what();
  } catch (const std::exception& e) {
    info.number = automation::kAutomationError;
    info.description = e.what();
  } catch (...) {
    info.number = automation::kAutomationError;
  }
  return info;
}

namespace modCVError {

automation::ObjectPtr& hostMsgWindow() {
  static automation::ObjectPtr window;
  return window;
}

void saveErrInfo(std::exception_ptr current) {
  auto& s = state();
  s.saved = errInfoOf(current);
  s.description = s.saved.description;
  s.source = s.saved.source;
}

ErrInfo savedErrInfo() { return state().saved; }

void raiseAppError(int32_t level, const std::string& description, const std::string& source) {
  auto& s = state();
  // With an empty description the source and level arguments are ignored too, and the stored error
  // is thrown again.
  if (!description.empty()) {
    s.description = description;
    s.source = source;
    s.level = level;
  }
  throw AppError(s.level, s.description, s.source);
}

void showMessage(int32_t level, const std::string& description, const std::string& source) {
  // An engine or library text is shown in Japanese; its own text goes to the
  // log after the shown one.
  const std::optional<std::string> japanese = japaneseEngineText(description);
  const auto withSource = [&](const std::string& d) { return source.empty() ? d : source + ": " + d; };
  const std::string text = withSource(japanese ? *japanese : description);
  const Style style = styleOf(level);
  platform::msgBox(text, platform::vbOKOnly | style.box, kTitle);
  modSingleton::getLogger().Log(style.logLevel, text);
  if (japanese) modSingleton::getLogger().Log(style.logLevel, withSource(description));
}

void showErrInfo(std::exception_ptr current) {
  const auto [description, source] = pick(current);
  const int32_t level = state().level;
  // Cleared before the box opens, so a failure inside showMessage cannot leave the old error
  // behind.
  reset();
  showMessage(level, description, source);
}

void clearLastError() { reset(); }

void printErrToHost(std::exception_ptr current) {
  automation::ObjectPtr window = hostMsgWindow();
  if (!window) {
    // showErrInfo picks and clears by itself, so the record must still be whole here.
    showErrInfo(current);
    return;
  }
  const auto picked = pick(current);
  reset();
  // Only the description goes to the host; source and level are dropped.
  automation::Args args{automation::Variant(picked.first)};
  window->invoke("prtMessage", automation::CallKind::Method, args);
}

int32_t lastLevel() { return state().level; }
const std::string& lastDescription() { return state().description; }
const std::string& lastSource() { return state().source; }

}  // namespace modCVError
}  // namespace cvmodule
