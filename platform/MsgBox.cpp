/*
 * Sends each message box to the installed handler, or to standard error when there is none, and
 * returns the button chosen. The handler is one global shared by all threads under g_mutex;
 * ScriptedMsgBox swaps itself in and puts the earlier one back.
 */
#include "platform/MsgBox.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
MsgBoxHandler g_handler;

// A test that lets the boxes show learns which were asked: each text is
// added, as the box is asked and before anyone answers it, to the file that
// KBX_MSGBOX_ASKED names.
void noteAsked(const MsgBoxRequest& r) {
  // Read once, at the first box; a later change of the environment has no effect.
  static const char* file = std::getenv("KBX_MSGBOX_ASKED");
  if (file && *file) std::ofstream(file, std::ios::binary | std::ios::app) << r.text << "\n----\n" << std::flush;
}

int consoleBox(const MsgBoxRequest& r) {
  std::cerr << (r.title.empty() ? std::string() : "[" + r.title + "] ") << r.text << std::endl;
  return defaultButton(r.style);
}
}  // namespace

int defaultButton(int style) {
  int buttons = style & 7;
  int index = (style & 0x300) >> 8;  // 0, 1 or 2
  static const int sets[6][3] = {
      {vbOK, vbOK, vbOK},          {vbOK, vbCancel, vbCancel},
      {vbAbort, vbRetry, vbIgnore}, {vbYes, vbNo, vbCancel},
      {vbYes, vbNo, vbNo},          {vbRetry, vbCancel, vbCancel}};
  if (buttons > 5) buttons = 0;
  // vbYesNoCancel + vbDefaultButton2 is 259: set 3, index 1, so vbNo. Short sets repeat their last
  // button, and index 3 falls back to the first.
  return sets[buttons][index > 2 ? 0 : index];
}

int msgBox(const std::string& text, int style, const std::string& title) {
  MsgBoxHandler h;
  {
    // Copied out so that the handler runs without the lock and may itself call msgBox or
    // setMsgBoxHandler.
    std::lock_guard lock(g_mutex);
    h = g_handler;
  }
  MsgBoxRequest r{text, style, title};
  noteAsked(r);
  return h ? h(r) : consoleBox(r);
}

MsgBoxHandler setMsgBoxHandler(MsgBoxHandler handler) {
  std::lock_guard lock(g_mutex);
  auto prev = std::move(g_handler);
  g_handler = std::move(handler);
  return prev;
}

ScriptedMsgBox::ScriptedMsgBox() {
  previous_ = setMsgBoxHandler([this](const MsgBoxRequest& r) {
    shown_.push_back(r);
    if (answers_.empty()) return defaultButton(r.style);
    int a = answers_.front();
    answers_.pop_front();
    return a;
  });
}

// Nested responders must end in reverse order, as each restores the handler it found.
ScriptedMsgBox::~ScriptedMsgBox() { setMsgBoxHandler(std::move(previous_)); }

std::vector<std::string> ScriptedMsgBox::texts() const {
  std::vector<std::string> t;
  for (const auto& r : shown_) t.push_back(r.text);
  return t;
}

}  // namespace platform
