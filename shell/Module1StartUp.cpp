#include "shell/Module1StartUp.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "platform/Encoding.h"
#include "platform/Instance.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ServerFailures.h"
#include "platform/qt/Modal.h"
#include "system/ClientPackage.h"
#include "system/ContextMenus.h"
#include "commonui/FrameworkLink.h"
#include "system/GUIConfig.h"
#include "commonui/MessageWindow.h"
#include "system/Module1Outside.h"
#include "shell/EndingSave.h"
#include "shell/MainWorkbench.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/ProgramVersion.h"
#include "system/ShellHooks.h"
#include "shell/Splash.h"
#include "system/StartUpHooks.h"
#include "system/StartUpState.h"
#include "system/SysParameters.h"
#include "system/SystemInit.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/WindowPlacement.h"
#include "commonui/ShellGui.h"
#include "system/initGSUtil.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace Module1 {
namespace {

constexpr const char* kNotFound = "インストールディレクトリが見つかりませんでした。";
constexpr const char* kLoginTitle = "Kobix Studio Login";
constexpr const char* kAlreadyRunning =
    "KBX: Kobix Studio は既に起動しています。この起動は終了します。\n"
    "(Kobix Studio is already running for this user; this start ends.)\n";

bool isZelto(const GUIConfig& c) { return c.getAppTitle() == "ZELTO"; }

// The end path: the sequence is finished; the process ends unless an
// automation client called it.
bool endPath() {
  startUpFinished = true;
  if (!automationMode) startUpExitStatus = 1;
  return false;
}

// A step that fails for a reason the sequence does not name: skipped once a
// login was made, otherwise it ends the start with the error reported.
struct StepFailed {};
void runStep(bool loginEntered, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    if (loginEntered) return;
    platform::msgBox(std::string("起動中にエラーが発生しました: ") + e.what(), platform::vbCritical);
    throw StepFailed{};
  }
}

// Step 6: false when the start must end.
bool login() {
  auto loginObject = automation::createObject("kbxLogin.clsKBXLogin");
  if (!loginObject) {
    platform::msgBox("ログイン確認用のオブジェクト kbxLogin.clsKBXLogin を作成できません。起動を中止します。",
                     platform::vbCritical, kLoginTitle);
    return false;
  }
  std::optional<long> previous;
  for (int attempt = 1; attempt <= 5; ++attempt) {
    std::optional<long> answer;
    try {
      answer = automation::call(loginObject, "ShowPasswordInput").toLong();
    } catch (const std::exception&) {
      // A failed call counts as the previous answer (a refusal); a first
      // call that fails has no answer to stand for and accepts nobody.
      answer = previous;
    }
    if (!answer) {
      platform::msgBox("ログインの確認に失敗しました。起動を中止します。", platform::vbCritical,
                       kLoginTitle);
      return false;
    }
    previous = answer;
    if (*answer == 0 || *answer == 1) return true;
    if (*answer == -2) return false;
    platform::msgBox("ユーザ名、または、パスワードが正しくありません", platform::vbOKOnly, kLoginTitle);
  }
  platform::msgBox("認証失敗しました｡KBXの管理ユーザへ問合せして下さい", platform::vbOKOnly, kLoginTitle);
  return false;
}

void resetFolder(const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
}

int storedSetting(const std::string& app, const std::string& name) {
  std::string v = platform::registry::getSetting(app, "Settings", name, "1000");
  try {
    return std::stoi(v);
  } catch (...) {
    return 1000;
  }
}

}  // namespace

std::string getProductKeyPath(bool automation) {
  GUIConfig* c = theGUIConfig();
  bool zelto = c && isZelto(*c);
  bool standAlone = Module2::isStandAlone();
  if (zelto) return standAlone ? "Software\\Quillon\\ZELTO\\INFO" : "";
  if (!standAlone) return "Software\\Quillon\\Kobix Studio Client\\INFO";
  return automation ? "Software\\Quillon\\Kobix Studio\\RUNTIME"
                    : "Software\\Quillon\\Kobix Studio\\INFO";
}

std::string getInstallDir() {
  using namespace platform::registry;
  try {
    std::string keyPath = getProductKeyPath(automationMode);
    auto key = keyPath.empty() ? std::nullopt : Key::open(Hive::LocalMachine, keyPath);
    std::optional<Value> v;
    if (key) v = key->query(kRootDirValue);
    if (!v || v->type != Value::Type::String || v->str.empty()) {
      platform::msgBox(kNotFound);
      return "";
    }
    std::string value = v->str.substr(0, 511);
    value = value.substr(0, value.find('\0'));
    GUIConfig* c = theGUIConfig();
    if (c && isZelto(*c)) {
      std::string folder = platform::localPath(value);
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      std::string parent = fs::path(folder).parent_path().string();
      if (!canWriteFolder(parent)) {
        platform::msgBox("インストールディレクトリ " + parent + " への書き込みが出来ません。\n" +
                         "Administrator権限をもつユーザーでインストールディレクトリへの書き込み許可を与える必要があります。\n" +
                         "書き込み許可を与える方法につては、インストールマニュアル等を参照してください。");
        return "";
      }
    }
    return getShortPath(value);
  } catch (...) {
    platform::msgBox(kNotFound);
    return "";
  }
}

bool checkServerInfoFiles() {
  std::string folder = platform::programFolder();
  std::vector<std::string> missing;
  for (const char* f : {"/kbxSrv.WSDL", "/kbxSrvClient.wsml"})
    if (!platform::fileExists(folder + f)) missing.push_back(folder + f);
  if (missing.empty()) return true;
  std::string text = "KBXサーバ情報ファイル\n" + missing[0];
  if (missing.size() > 1) text += "\n" + missing[1];
  platform::msgBox(text + "\nが存在しません。\nKBXサーバをインストールしたマシンからコピーしてください。");
  return false;
}

bool checkSoapToolkit() {
  if (automation::createObject("MSSOAP.SoapClient30")) return true;
  platform::msgBox("KBXサーバと通信するためのツール\n" + platform::programFolder() +
                   "/Cmd/SoapToolkit30.EXE\nをインストールする必要があります。");
  return false;
}

bool startUp(GUIConfig& config) {
  startUpExitStatus = -1;
  // 1.
  installSplashMsgService();
  installPasswordPrompt();
  const std::string appTitle = config.getAppTitle();
  QApplication::setApplicationName(QString::fromStdString(appTitle));
  nodeRunServerTitle = "KBX-DLL Run";
  pendingBatchStarter = nullptr;
  arrowLineWidth = 1;
  // 2. A second interactive instance ends at once, without a message box;
  // the terminal it was started from learns why.
  if (!automationMode) {
    if (platform::previousInstance("KBX")) {
      std::fputs(kAlreadyRunning, stderr);
      startUpExitStatus = 1;
      return false;
    }
  } else {
    platform::registerInstance("KBX");
  }
  // 3. The shared file-system object is the standard library here.  Calls of
  // the automation layer are never refused as busy (a server serves the calls
  // that reach it while it waits for its own answer), so there is no
  // busy-server retry time of outgoing calls to set.
  // 4.
  workFilePatterns = {"*.qdt", "*.tr1"};
  batchMode = false;
  startUpFinished = false;
  // 5.
  installFolder = getInstallDir();
  if (installFolder.empty()) return endPath();
  // 6.
  const bool loginEntered =
      !automationMode && platform::fileExists(installFolder + "/KobixStudioLogin.bin");
  if (loginEntered && !login()) return endPath();

  const bool standAlone = Module2::isStandAlone();
  const bool zelto = isZelto(config);
  auto* windows = shell::workbenchWindows();
  if (!windows) {
    shell::setWorkbenchWindows(std::make_unique<shell::MainWorkbench>());
    windows = shell::workbenchWindows();
  }
  std::unique_ptr<QDialog> splash;
  try {
    // 7. The current folder: the command folder.
    runStep(loginEntered, [&] {
      std::error_code ec;
      fs::current_path(installFolder + "/cmd", ec);
      if (ec) fs::current_path(installFolder + "/Cmd", ec);
    });
    // 8. The common folder.
    commonFolder = installFolder + "/共通";
    runStep(loginEntered, [&] { startUpHooks::setupCommonFolder(commonFolder); });
    // 9. The shared profiler.
    runStep(loginEntered, [&] {
      if (startUpHooks::hooks().createProfiler) startUpHooks::hooks().createProfiler();
    });
    // 10. Client/server checks.
    if (!standAlone && (!checkServerInfoFiles() || !checkSoapToolkit())) return false;
    // 11. System initialisation.  Its answer false ends the start; an error
    // inside it is skipped once a login was made.
    bool initialised = true;
    runStep(loginEntered, [&] { initialised = initGS::systemInit(); });
    if (!initialised) return endPath();
    // The SOAP client, made once from the service files of the system root.
    if (!standAlone) {
      shell::ClientPackage* client = shell::clientPackage();
      if (client && !client->createSoapClient()) return endPath();
    }
    // 12. Debug mode.
    runStep(loginEntered, [&] {
      if (startUpHooks::hooks().initDebugMode) startUpHooks::hooks().initDebugMode();
    });
    // 13. Version check (not in the optimisation edition).
    if (!zelto && Module2::getVersionMajor() != kProgramMajor) {
      platform::msgBox("バージョン番号一致しません（Major=" + std::to_string(kProgramMajor) +
                       "; v=" + std::to_string(Module2::getVersionMajor()) + "）");
      initGS::finishSplus();
      return endPath();
    }
    // 14. The splash window, loaded.
    if (!automationMode) splash.reset(chooseSplashForm(windows->mainWindow()));
    // 15. to 16. The main window.
    runStep(loginEntered, [&] {
      std::error_code ec;
      fs::current_path(installFolder, ec);
      windows->createMainWindow(automationMode);
      setAppMainWindow(windows->mainWindow());
      windows->setMainCaption("Kobix Studio");
    });
    // 17. Client/server: the server connection.
    if (!standAlone) {
      shell::ClientPackage* client = shell::clientPackage();
      if (!client) {
        platform::msgBox("サーバーへの接続はできませんでした．");
        return endPath();
      }
      std::string hostName, address;
      if (!getLocalIPAddress(hostName, address)) {
        platform::msgBox("本マシンのIPアドレスの確定できません．");
        return endPath();
      }
      if (!client->enterServer("IP." + address, maxWorkMemory)) {
        platform::msgBox("接続が拒否されました(サーバーを立ち上がっていませんか，Client数オーバー）．");
        return endPath();
      }
    }
    // 20. and 21. The first flow window and the shared windows.
    runStep(loginEntered, [&] {
      windows->newPrjFlow();
      if (!msgWindow) msgWindow = new msgWndFrm;
      shellHooks::hooks().prtMessage = [](const std::string& s) {
        if (msgWindow) msgWindow->prtMessage(s);
      };
      // A server program that cannot start or answer is named there too; one
      // started from another thread is told in the window's thread.
      automation::setServerFailureReporter([](const std::string& s) {
        if (auto* app = QCoreApplication::instance())
          QMetaObject::invokeMethod(app, [s] { shellHooks::prtMessage(s); });
      });
      windows->createObjectBrowser();
      windows->createProgressWindow();
      windows->createPopUpMenuHolder();
      windows->createColorSelection();
    });
    // 22. to 28.
    runStep(loginEntered, [&] {
      if (automationMode && !automationEntry.empty()) windows->setProgressWindowSize(1, 1);
      windows->setProgressWindowTopmost();
      windows->setMainCaption(appTitle);
      windows->setColors(config.projectBoardBackColor(), config.mainFormBackColor());
      for (const char* m : {"mnuEditZeltoModel", "mnuEditZeltoData", "mnuEditTableData"})
        windows->setMenu(m, false, false);
      const bool splus = canUseSplus();
      windows->setMenu("mnuEditFun", splus, splus);
      windows->setHelpFile(initGS::systemCmd + "/" + config.getHelpFileName());
    });
    // 29. The splash, modal, up to 5 seconds.
    if (splash) {
      platform::execModal(*splash);
      splash.reset(chooseSplashForm(windows->mainWindow()));  // refreshed: loaded again, hidden
    }
    // 30. to 36.
    runStep(loginEntered, [&] {
      windows->setMessageWindowHeight(storedSetting(appTitle, "MessageHeight"));
      bool missing = !platform::fileExists(sysParametersPath());
      try {
        loadSystemParameters();
      } catch (const WriteError&) {
        if (!missing) throw;
      }
      linkFramework();
      if (startUpHooks::hooks().makeTree) startUpHooks::hooks().makeTree();
      windows->setObjectBrowserWidth(storedSetting(appTitle, "ObjBrwsWidth"));
      if (startUpHooks::hooks().setAutoSaveTimer) startUpHooks::hooks().setAutoSaveTimer();
      QRect screen(0, 0, 1024, 768);
      if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
      const shell::TwipRect place =
          shell::mainWindowPlacement(screen.width() * 15, screen.height() * 15, zelto);
      windows->placeMainWindow(place.left, place.top, place.width, place.height);
      windows->setObjectBrowserWidth(shell::objectBrowserWidth(windows->mainWindowWidth()));
      windows->setMessageWindowHeight(shell::messageWindowHeight(windows->mainWindowHeight()));
    });
    // 37. to 41.
    runStep(loginEntered, [&] {
      if (!automationMode) windows->showMainWindow();
      windows->setMessageWindowCaption("Message");
      if (!automationMode) windows->dock();
      if (msgWindow) msgWindow->textBox()->setReadOnly(true);
      windows->loadLastProject();
      // What an end by a signal could not keep, told once.
      if (!automationMode) shell::tellWhatTheLastEndLost();
    });
  } catch (const StepFailed&) {
    return endPath();
  } catch (const std::exception& e) {
    platform::msgBox(std::string("起動中にエラーが発生しました: ") + e.what(), platform::vbCritical);
    return endPath();
  }
  // 42. to 48.: failures of single steps are ignored from here on.
  try {
    std::error_code ec;
    fs::remove(initGS::systemTemp + "/runKeika.rtf", ec);
    windows->focusFirstFlow();
    if (!standAlone)  // no Access databases through the server
      for (auto& [name, menu] : shell::contextMenus())
        if (shell::MenuItem* item = menu.find("mnuPrjIconEntryDBAccess")) item->visible = false;
  } catch (...) {
    platform::logCaught("preparing the start-up windows");
  }
  oracleSession = automation::createObject("OracleInProcServer.XOraSession");
  startUpFinished = true;
  // 45. Client/server: the server must be of the workbench's version.
  if (!standAlone && !serverVersionMatches()) {
    shell::ClientPackage* client = shell::clientPackage();
    platform::msgBox("KBXを起動できません。\nクライアントとサーバのバージョンが違います。\nClient Version = " +
                     getVersionNumber() + "\nServer Version = " +
                     (client ? client->getServerVersion() : std::string()));
    return endPath();
  }
  try {
    resetFolder(initGS::systemDataSheetView);
    resetFolder(initGS::systemIconCopy);
    initGS::setIconCopyFolder(initGS::systemIconCopy);
  } catch (...) {
    platform::logCaught("resetting the start-up folders");
  }
  return true;
}

int Main() {
  if (!theGUIConfig()) {
    setTheGUIConfig(std::make_unique<GUIConfig>());
    if (!theGUIConfig()->readCompletely()) {
      // The workbench cannot run without the values of its defaults file.
      platform::msgBox(std::string("設定ファイル ") + GUIConfig::kFileName + " を読み込めません。\n" +
                           platform::programFolder(),
                       platform::vbCritical, "Kobix Studio");
      return 1;
    }
  }
  Module2::setAppTitle(theGUIConfig()->getAppTitle());
  if (startUp(*theGUIConfig())) return -1;
  return startUpExitStatus < 0 ? 0 : startUpExitStatus;
}

}  // namespace Module1
