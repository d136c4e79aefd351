// The network window's CPT updates from the workbench's input table: from
// complete data (every node learns its table from the discretised table),
// and by EM through the EM dialog.  Work files sit beside the input table.
#include <cstdlib>
#include <string>

#include "bnengine/com/Network.h"
#include "netmodule/commands/EngineCall.h"
#include "platform/automation/Automation.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/gui/modKBXUtilGui.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/frmEM.h"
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

// The input table discretised into `discretised` and completed with a
// column per network node into `completed`.  A table that cannot be made
// gives false with its message already shown, which ends an update.
bool prepareTable(const NodeSystemInfo& record, const std::string& input, const std::string& discretised,
                  cvapi::CNetwork& network, const std::string& completed) {
  return modKBXUtil::discretizeTable(input, discretised, record, g_rangeTable) &&
         modKBXUtil::addMissingColumns(discretised, network, record, completed);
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
    if (!prepareTable(record, input, transe, *m_Owner->Network(), csv)) {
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

void frmProjectWnd::UpdateEM() {
  logStep(kMsgStart, kEmStep);
  NodeSystemInfo record;
  if (!m_mainWnd || !m_Owner || !modKBXUtil::readNodePropertyFile(m_mainWnd->propertyfile(), record)) return;
  const std::string input = m_mainWnd->inputQDTFile();
  const std::string tableBase = modUtility::removeExtension(input);
  const std::string transe = tableBase + ".transe.qdt", revise = tableBase + ".revise.csv";
  std::string tmpMod, tmpIfo;
  const auto removeWorkFiles = [&] { removeAll({&transe, &revise, &tmpMod, &tmpIfo}); };
  try {
    const std::string csv = m_mainWnd->InputCSVFile();
    const std::string csvBase = modUtility::removeExtension(csv.empty() ? input : csv);
    tmpMod = csvBase + ".tmp.mod";
    tmpIfo = csvBase + ".tmp.ifo";
    const std::string library = record.systemCmd + "/Lernix.dll";
    // Saving a copy renames the network after the copy; it keeps the
    // project's file, which the updated network takes over too.
    const std::string projectFile = m_Owner->fileName();
    // A network with a cycle cannot be saved for the run: refused first.
    if (clsSystem::isLoopNetwork2(m_Owner->Network())) modCVError::raiseAppError(2, kNetworkHasCycleText, "");
    checkHr(m_Owner->Network()->SaveToFile(kXmlBif, automation::Variant(tmpMod)));
    checkHr(m_Owner->Network()->put_FileName(projectFile));
    if (!prepareTable(record, input, transe, *m_Owner->Network(), revise)) {
      removeWorkFiles();
      return;
    }
    frmEM dialog(this);
    modKBXUtil::setTopMostWindow(&dialog, true);
    dialog.loadFile(revise, tmpMod, tmpIfo, tmpMod);
    dialog.showModal();
    if (g_isUpdateDlgCanceled) {
      removeWorkFiles();
      return;
    }
    const automation::Variant fileNo =
        automation::call(g_infoReader, "open_output_info_file", {automation::Variant(tmpIfo)});
    dialog.makeInfoFile(static_cast<int16_t>(fileNo.toInt()), true);
    automation::call(g_infoReader, "close_info_file", {fileNo});
    if (::setenv("ROOTDIR", record.systemUserRoot.c_str(), 1) != 0) modCVError::raiseAppError(3, kEnvFailedText, "");
    NetworkPtr updated = modSingleton::getSystem().UpdateEM(tmpIfo, library, tmpMod);
    // Refused (a cycle) or failed: the engine call keeps the error to show.
    if (!updated) modCVError::raiseAppError(0, "", "");
    checkHr(updated->put_FileName(projectFile));
    m_Owner->Init(updated);
  } catch (...) {
    removeWorkFiles();
    modCVError::showErrInfo(std::current_exception());
    return;
  }
  removeWorkFiles();
  m_Owner->IsModified(true);
  logStep(kMsgEnd, kEmStep);
}

}  // namespace cvmodule
