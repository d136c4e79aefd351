// The network window's CPT updates from the workbench's input table: from
// complete data (every node learns its table from the discretised table),
// and by EM through the EM dialog.  Work files sit beside the input table.
#include <cstdlib>
#include <string>

#include "bnengine/com/Network.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/gui/modKBXUtilGui.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmProjectWnd.h"

namespace cvmodule {
namespace {

constexpr int kMsgStart = 124;  // "開始: %1"
constexpr int kMsgEnd = 125;    // "終了: %1"
constexpr const char* kCptStep = "CPT更新";
constexpr const char* kEmStep = "不完全データによるCPT更新";
constexpr const char* kCptFailedText = "不完全データのCPT更新に失敗しました";
constexpr const char* kEnvFailedText = "環境変数の設定に失敗しました";
constexpr int32_t kXmlBif = 0;

void logStep(int message, const char* step) {
  modSingleton::getLogger().Log(LogInfo, modUtility::formatMsg(loadResString(message), {step}));
}

void removeAll(std::initializer_list<const std::string*> files) {
  for (const std::string* file : files) toolbox::removeFile(*file);
}

}  // namespace

void frmProjectWnd::UpdateCPT() {
  logStep(kMsgStart, kCptStep);
  NodeSystemInfo record;
  if (!m_mainWnd || !m_Owner || !modKBXUtil::readNodePropertyFile(m_mainWnd->propertyfile(), record)) return;
  const std::string input = m_mainWnd->inputQDTFile();
  const std::string base = modUtility::removeExtension(input);
  const std::string transe = base + ".transe.qdt", csv = base + ".csv";
  try {
    // A table that cannot be discretised or completed ends the update with
    // the message already shown.
    if (!modKBXUtil::discretizeTable(input, transe, record, g_rangeTable) ||
        !modKBXUtil::addMissingColumns(transe, *m_Owner->Network(), record, csv)) {
      removeAll({&transe, &csv});
      return;
    }
    modSingleton::getSystem().UpdateCPT(csv, m_Owner->Network());
  } catch (...) {
    removeAll({&transe, &csv});
    modCVError::raiseAppError(3, kCptFailedText, "");
  }
  removeAll({&transe, &csv});
  m_Owner->IsModified(true);
  logStep(kMsgEnd, kCptStep);
}

}  // namespace cvmodule

namespace cvmodule {

// TEMP until the EM dialog lands.
void frmProjectWnd::UpdateEM() { logStep(kMsgStart, kEmStep); }

}  // namespace cvmodule
