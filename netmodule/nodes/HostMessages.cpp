/*
 * Sends progress and failure text to the host. Step lines are built from resource strings, with
 * the step's name put in for %1, and go out through printToHost. Failures take a separate path
 * through modCVError.
 */
#include "netmodule/nodes/HostMessages.h"

#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "platform/automation/Automation.h"

namespace netnodes {

namespace {
constexpr int kMsgStart = 124;  // "開始: %1"
constexpr int kMsgEnd = 125;    // "終了: %1"
}  // namespace

void printToHost(const std::string& text) {
  const automation::ObjectPtr window = cvmodule::g_hostMsgWindow();
  if (window) automation::call(window, "prtMessage", {automation::Variant(text)});
}

void printStepStart(const std::string& step) {
  printToHost(cvmodule::modUtility::formatMsg(cvmodule::loadResString(kMsgStart), {step}));
}

void printStepEnd(const std::string& step) {
  printToHost(cvmodule::modUtility::formatMsg(cvmodule::loadResString(kMsgEnd), {step}));
}

void printFailureToHost(std::exception_ptr current) {
  // Both descriptions must be empty to skip printing; text in either one is enough.
  if (cvmodule::modCVError::lastDescription().empty() && cvmodule::errInfoOf(current).description.empty()) return;
  cvmodule::modCVError::printErrToHost(current);
}

}  // namespace netnodes
