#pragma once
// The pop-up menu holder's window side: the message window's menu and its
// members, and the two save commands of the message text.
#include <string>

namespace shell {

// Connects the message window's right button to its menu, and the menu's
// items to the process-wide message window.
void installPopUpMenuHolder();

// "上書き保存" and "名前を付けて保存" of the message window's menu.
void mnuMsgSave_Click();
void mnuMsgSaveAs_Click();

}  // namespace shell
