#pragma once
// The dialog behind "共通フォルダの設定": the user points the system to
// another common folder.
#include <string>

namespace workspace {

// Asks for the folder, creates it on request, prepares it, and makes it the
// common folder with the tree rebuilt.
void respecifyCommonFolder();

}  // namespace workspace
