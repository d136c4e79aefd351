/*
 * Lets the user choose another common folder, creates it if agreed, prepares it and rebuilds the
 * browser tree. Cancelling or failing at any step returns before the global setting is assigned.
 */
#include "workspace/gui/CommonFolderDialog.h"

#include <filesystem>

#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/StartUpState.h"
#include "commonui/GetPathForm.h"
#include "workspace/CommonFolder.h"
#include "workspace/gui/TrVw.h"

namespace workspace {

namespace {
constexpr const char* kTitle = "共通ディレクトリ再指定";
}

void respecifyCommonFolder() {
  std::string chosen;
  GetPathForm form(objectBrowser());
  if (!form.formRun(kTitle, "共通ディレクトリ", Module1::commonFolder, 1, {""}, chosen, "共通ディレクト|")) return;
  const std::string folder = commonFolderOfChoice(chosen);
  if (!platform::folderExists(folder)) {
    if (platform::msgBox("ディレクトリが存在しません、新規作成しますか？", platform::vbYesNo, kTitle) !=
        platform::vbYes)
      return;
    // With the error_code overload a file system failure is reported in ec instead of thrown.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !platform::folderExists(folder)) {
      platform::msgBox("ディレクトリ作成に失敗しました", platform::vbOKOnly, kTitle);
      return;
    }
  }
  if (!setupCommonFolder(folder)) {
    platform::msgBox("共通ディレクトリの初期設定が失敗しました", platform::vbOKOnly, kTitle);
    return;
  }
  // Assigned only after the setup worked and before makeTree, so the tree is rebuilt with the new
  // folder in place.
  Module1::commonFolder = folder;
  if (TrVw* browser = objectBrowser()) {
    browser->makeTree();
    browser->update();
  }
}

}  // namespace workspace
