#pragma once
// Lines the node objects send to the workbench's message window
// (prtMessage of g_hostMsgWindow): the start and end lines of a step and the
// failure of a run.
#include <exception>
#include <string>

namespace netnodes {

// One line; nothing without a message window.
void printToHost(const std::string& text);
// "開始: <step>" and "終了: <step>" (messages 124 and 125).
void printStepStart(const std::string& step);
void printStepEnd(const std::string& step);
// Prints the pending error (the module's last application error, else the
// failure being handled) and clears it; nothing when neither holds a text.
void printFailureToHost(std::exception_ptr current = std::current_exception());

}  // namespace netnodes
