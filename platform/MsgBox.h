#pragma once
// Message boxes.  Every message box of the system goes through msgBox, so a
// test can answer it without a person (ScriptedMsgBox) and check its text.
// The GUI programs install the Qt form (platform/qt/QtMsgBox.h); a program
// without windows prints the text on standard error and takes the default
// button.  With KBX_MSGBOX_ASKED set, every text asked is also added to the
// file it names (the box itself still shows).
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Button sets, icons and results with the Windows values, as the callers
// write and test them.
enum MsgStyle : int {
  vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3,
  vbYesNo = 4, vbRetryCancel = 5,
  vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
  vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
  vbSystemModal = 4096,
};
enum MsgResult : int {
  vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7,
};

struct MsgBoxRequest {
  std::string text;
  int style = 0;
  std::string title;
};

using MsgBoxHandler = std::function<int(const MsgBoxRequest&)>;

// Shows a message box; returns the button pressed.
int msgBox(const std::string& text, int style = vbOKOnly, const std::string& title = "");

// The button a box of `style` takes when nobody answers (its default button).
int defaultButton(int style);

// Installs the handler; returns the previous one.  An empty handler restores
// the console form.
MsgBoxHandler setMsgBoxHandler(MsgBoxHandler handler);

// Test responder: records every box and answers with the queued buttons, or
// with the default button when the queue is empty.  Installed for its lifetime.
class ScriptedMsgBox {
 public:
  ScriptedMsgBox();
  ~ScriptedMsgBox();
  ScriptedMsgBox(const ScriptedMsgBox&) = delete;
  ScriptedMsgBox& operator=(const ScriptedMsgBox&) = delete;

  void answer(int button) { answers_.push_back(button); }
  const std::vector<MsgBoxRequest>& shown() const { return shown_; }
  std::vector<std::string> texts() const;
  void clear() { shown_.clear(); }

 private:
  std::deque<int> answers_;
  std::vector<MsgBoxRequest> shown_;
  MsgBoxHandler previous_;
};

}  // namespace platform
