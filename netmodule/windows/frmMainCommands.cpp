// The main window's menus and toolbars, their enabled state by the start
// mode, the edit mode, and the File commands (new project, open, save, save
// as, print, exit).
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <filesystem>

#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsProjectFileCmds.h"
#include "netmodule/commands/clsPropertyCmds.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/commands/clsTableCmds.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/gui/modKBXUtilGui.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/frmCPTMonitor.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmProjectDlg.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "platform/MsgBox.h"

namespace cvmodule {
namespace {

constexpr int kMsgNoProject = 103;    // "プロジェクトが選択されていません"
constexpr int kProjectFilter = 1067;  // "corvane module プロジェクトファイル (*.xml)|*.xml"
constexpr int32_t kCommandXmlBif = 0;
// Asks whether the chosen file may take the place of the current model file's content.
constexpr const char* kOpenQuestion = "読み込んだファイルを現在のモデルファイルに反映しますがよろしいですか?";

QString number(int id) { return QString::number(id); }

// Menu and toolbar commands show their failure.
using modCVError::guarded;

// Compares the files themselves, not the spelling of their paths, so a relative and an absolute
// path to one file count as the same. An error, such as neither file existing, gives false instead
// of an exception.
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

// The object name is the key by which setMenuState finds its items, so a name changed here must be
// changed there too.
QAction* frmMain::menuItem(QMenu* menu, const char* name, const QString& text) {
  QAction* item = menu->addAction(text);
  item->setObjectName(QString::fromLatin1(name));
  return item;
}

// Called from the constructor, before load localises the form. The File items are connected here,
// while connectCommands is called at the end, when the items of the other menus exist.
void frmMain::buildMenus() {
  QMenuBar* bar = menuBar();
  // Captions are string numbers, replaced by their texts when the form is
  // localised.
  QMenu* file = bar->addMenu(number(1000));
  file->setObjectName(QStringLiteral("mnuFile"));
  QAction* open = menuItem(file, "mnuFileOpen", number(1002));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  file->addSeparator();
  QAction* save = menuItem(file, "mnuFileSave", number(1004));
  QAction* saveAs = menuItem(file, "mnuFileSaveAs", number(1005));
  file->addSeparator();
  QAction* print = menuItem(file, "mnuFilePrint", number(1010));
  connect(print, &QAction::triggered, this, [this] { mnuFilePrint_Click(); });
  file->addSeparator();
  QAction* exit = menuItem(file, "mnuFileExit", number(1012));
  connect(open, &QAction::triggered, this, [this] { mnuFileOpen_Click(); });
  connect(save, &QAction::triggered, this, [this] { mnuFileSave_Click(); });
  connect(saveAs, &QAction::triggered, this, [this] { mnuFileSaveAs_Click(); });
  connect(exit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });

  QMenu* edit = bar->addMenu(number(1013));
  edit->setObjectName(QStringLiteral("mnuEdit"));
  menuItem(edit, "mnuEditAddNode", number(1069));
  menuItem(edit, "mnuEditRemoveNode", number(1070));
  edit->addSeparator();
  menuItem(edit, "mnuEditAddLink", number(1071));
  menuItem(edit, "mnuEditRemoveLink", number(1072));
  QMenu* cpt = edit->addMenu(QStringLiteral("CPT更新"));
  cpt->setObjectName(QStringLiteral("mnuEditCPT"));
  menuItem(cpt, "mnuEditCPTComplete", QStringLiteral("完全データによる更新"));
  menuItem(cpt, "mnuEditCPTIncomplete", QStringLiteral("不完全データによるCPT更新"));

  QMenu* view = bar->addMenu(number(1019));
  view->setObjectName(QStringLiteral("mnuView"));
  // View items start checked, as load shows the bars and docks without asking the menu.
  const auto checked = [&](const char* name, int text) {
    QAction* item = menuItem(view, name, number(text));
    item->setCheckable(true);
    item->setChecked(true);
  };
  checked("mnuViewToolbar", 1020);
  checked("mnuViewStatusBar", 1021);
  view->addSeparator();
  checked("mnuViewPrjBrowser", 1074);
  checked("mnuViewLogMonitor", 1075);
  view->addSeparator();
  checked("mnuViewCPTMonitor", 1076);
  checked("mnuViewStateMonitor", 1077);

  QMenu* propagation = bar->addMenu(number(1080));
  propagation->setObjectName(QStringLiteral("mnuPropagation"));
  menuItem(propagation, "mnuPropagationClear", number(1082));
  propagation->addSeparator();
  menuItem(propagation, "mnuPropagationExecute", number(1083));

  QMenu* tools = bar->addMenu(number(1025));
  tools->setObjectName(QStringLiteral("mnuTools"));
  QMenu* repos = tools->addMenu(number(1084));
  repos->setObjectName(QStringLiteral("mnuToolsRepos"));
  menuItem(repos, "mnuToolsReposCircular", QStringLiteral("円形配置"));
  menuItem(repos, "mnuToolsReposLinear", QStringLiteral("階層的配置"));
  menuItem(repos, "mnuToolsReposFree", QStringLiteral("自動配置"));
  tools->addSeparator();
  menuItem(tools, "mnuToolsOptions", number(1026));

  QMenu* help = bar->addMenu(number(1033));
  help->setObjectName(QStringLiteral("mnuHelp"));
  menuItem(help, "mnuHelpContents", number(1034));
  menuItem(help, "mnuHelpSearch", number(1035));
  help->addSeparator();
  menuItem(help, "mnuHelpAbout", number(1036));
  connectCommands();
}

// Runs in load after localizeForm, so the tooltips are fetched as finished texts and not left as
// string numbers like the menu captions.
void frmMain::initBasicToolbar() {
  m_tbBasic = new QToolBar(this);
  m_tbBasic->setObjectName(QStringLiteral("m_tbBasic"));
  const QStyle* style = QApplication::style();
  // A tip of 0 marks a separator, whose image is not used. Separators keep their place in
  // m_tbBasicButtons, so the positions in this table are the indexes m_tbBasic_TBClick tests:
  // moving a row means changing that method and setMenuState.
  const struct {
    int tip;
    QStyle::StandardPixmap image;
  } buttons[] = {{1037, QStyle::SP_FileIcon},
                 {1038, QStyle::SP_DialogOpenButton},
                 {1039, QStyle::SP_DialogSaveButton},
                 {0, QStyle::SP_CustomBase},
                 {1040, QStyle::SP_FileDialogDetailedView}};
  for (int i = 0; i < 5; ++i) {
    QAction* b = buttons[i].tip ? m_tbBasic->addAction(style->standardIcon(buttons[i].image), QString())
                                : m_tbBasic->addSeparator();
    if (buttons[i].tip) b->setToolTip(QString::fromStdString(loadResString(buttons[i].tip)));
    b->setObjectName(QStringLiteral("tbBasic%1").arg(i));
    // i is captured by value, so each button keeps its own index after the loop has ended.
    connect(b, &QAction::triggered, this, [this, i] { m_tbBasic_TBClick(i); });
    m_tbBasicButtons.push_back(b);
  }
}

void frmMain::initEditToolbar() {
  m_tbEdit = new QToolBar(this);
  m_tbEdit->setObjectName(QStringLiteral("m_tbEdit"));
  const QStyle* style = QApplication::style();
  QAction* addNode = m_tbEdit->addAction(style->standardIcon(QStyle::SP_FileDialogNewFolder), QString());
  addNode->setToolTip(QString::fromStdString(loadResString(1041)));
  // Being checkable, the button flips its state before triggered is sent; m_tbEdit_TBClick depends
  // on that.
  addNode->setCheckable(true);
  QAction* separator = m_tbEdit->addSeparator();
  QAction* execute = m_tbEdit->addAction(style->standardIcon(QStyle::SP_MediaPlay), QString());
  execute->setToolTip(QString::fromStdString(loadResString(1098)));
  // The separator is listed as well, which gives the execute button index 2, as m_tbEdit_TBClick
  // expects.
  m_tbEditButtons = {addNode, separator, execute};
  for (int i = 0; i < 3; ++i) {
    m_tbEditButtons[i]->setObjectName(QStringLiteral("tbEdit%1").arg(i));
    connect(m_tbEditButtons[i], &QAction::triggered, this, [this, i] { m_tbEdit_TBClick(i); });
  }
}

// Needs the menus and both toolbars, and uses the items found by name without a null check. In
// mode 1001 g_isStructureFixed decides about opening, saving as, the save button and the add-node
// button; in mode 1002 opening and saving as are off, but the save and add-node buttons are left
// as they are. Other modes change nothing before the last two lines.
void frmMain::setMenuState() {
  const int32_t mode = m_Owner ? m_Owner->AppMode() : 0;
  QAction* open = findChild<QAction*>(QStringLiteral("mnuFileOpen"));
  QAction* saveAs = findChild<QAction*>(QStringLiteral("mnuFileSaveAs"));
  if (mode == 1001) {
    open->setEnabled(!g_isStructureFixed);
    saveAs->setEnabled(!g_isStructureFixed);
    m_tbBasicButtons[0]->setEnabled(false);
    m_tbBasicButtons[1]->setEnabled(false);
    m_tbBasicButtons[2]->setEnabled(!g_isStructureFixed);
    m_tbEditButtons[0]->setEnabled(!g_isStructureFixed);
  } else if (mode == 1002) {
    open->setEnabled(false);
    saveAs->setEnabled(false);
    m_tbBasicButtons[0]->setEnabled(false);
    m_tbBasicButtons[1]->setEnabled(false);
  }
  // The last two settings hold in every mode: printing is offered by the menu item, while toolbar
  // button 4 is off.
  findChild<QAction*>(QStringLiteral("mnuFilePrint"))->setEnabled(true);
  m_tbBasicButtons[4]->setEnabled(false);
}

// Windows already open get the mode here; one opened later receives m_EditMode through Init.
// setChecked does not send triggered, so updating the button does not come back into
// m_tbEdit_TBClick.
void frmMain::setEditMode(int32_t mode) {
  m_EditMode = mode;
  m_tbEditButtons[0]->setChecked(false);
  if (mode == 1) m_tbEditButtons[0]->setChecked(true);
  for (frmProjectWnd* wnd : m_PrjWnds) wnd->setEditMode(mode);
}

// Index 3 is the separator and has no branch.
void frmMain::m_tbBasic_TBClick(int index) {
  if (index == 0) mnuFileNew_Click();
  else if (index == 1) mnuFileOpen_Click();
  else if (index == 2) mnuFileSave_Click();
  else if (index == 4) mnuFilePrint_Click();
}

void frmMain::m_tbEdit_TBClick(int index) {
  if (index == 0) {
    // The click has already flipped the button; its state before decides.
    const bool pressedBefore = !m_tbEditButtons[0]->isChecked();
    // A click on the raised button finds it checked now, so pressedBefore is false and mode 1
    // starts. A second click finds it unchecked, pressedBefore is true and mode 0 returns.
    setEditMode(pressedBefore ? 0 : 1);
    return;
  }
  if (index == 2) mnuPropagationExecute_Click();
  // Running the propagation also ends mode 1 and raises the add-node button.
  setEditMode(0);
}

// ---- operations on projects

void frmMain::queueCommand(const CommandPtr& cmd) const {
  (m_Owner ? *m_Owner : modSingleton::getSystem()).AddCommand(cmd);
}

// Callers use the result without a null check, so a missing project has to end in the raised
// error. The File commands call this inside guarded, which shows it to the user.
ProjectPtr frmMain::getActiveProject() const {
  ProjectPtr active = m_Prjs ? m_Prjs->ActivePrj() : nullptr;
  if (!active) modCVError::raiseAppError(2, loadResString(kMsgNoProject), "");
  return active;
}

// Matches by project name, as closeProjectWindow does. Null means that no window shows the
// project, and the save methods then skip the window's part.
frmProjectWnd* frmMain::windowOf(const ProjectPtr& prj) const {
  for (frmProjectWnd* wnd : m_PrjWnds)
    if (wnd->PrjName() == prj->name()) return wnd;
  return nullptr;
}

// True means the save may go on: at once when no row is uneven, otherwise after the user agreed
// and the commands were queued. A refusal returns false before any table has been touched.
bool frmMain::normaliseBeforeSave(const ProjectPtr& prj) {
  const std::vector<modKBXUtil::UnevenRow> uneven = modKBXUtil::findUnevenRows(*prj->Network());
  if (uneven.empty()) return true;
  std::string lines;
  for (const auto& u : uneven)
    lines += cmdsupport::nodeName(u.node) + ": " + std::to_string(u.row) + " 行目の合計 " +
             modKBXUtil::numberText(u.sum) + "\r\n";
  if (!modKBXUtil::askNormalizeBeforeSave(lines)) return false;
  // One command per uneven row, addressed by node, so a node with two such rows is normalised
  // twice.
  for (const auto& u : uneven) {
    auto cmd = std::make_shared<clsNormalizeCPTCmd>();
    cmd->SetArg(prj->name(), cmdsupport::nodeName(u.node));
    queueCommand(cmd);
  }
  // The commands have changed table values, so the monitor has to read them again.
  if (m_CPTMonitor) m_CPTMonitor->RefreshValues();
  return true;
}

void frmMain::saveProject(const ProjectPtr& prj) {
  // A project without a file has no target to write to, so the user is asked for one.
  // saveProjectAs does its own check of the rows.
  if (prj->fileName().empty()) {
    saveProjectAs(prj);
    return;
  }
  // On a refusal nothing is written and the project keeps its modified mark.
  if (!normaliseBeforeSave(prj)) return;
  frmProjectWnd* wnd = windowOf(prj);
  if (wnd) {
    // The window's properties are stored before the command is queued, so that the save includes
    // them. The modified mark is cleared ahead of the write, which is why the catch below has to
    // set it again.
    wnd->saveAllProperty();
    wnd->initModified(false);
  }
  auto cmd = std::make_shared<clsSaveProjectCmd>();
  cmd->SetArg(prj->name(), kCommandXmlBif, prj->fileName());
  try {
    queueCommand(cmd);
  } catch (...) {
    // Not written: the project still holds unsaved changes.
    prj->IsModified(true);
    throw;
  }
}

void frmMain::saveProjectAs(const ProjectPtr& prj) {
  const std::string previous = prj->fileName();
  // Serves both as the dialog's proposal and as its result: the project's file, or its name when
  // it has none, goes in, and the chosen path comes out.
  std::string file = previous.empty() ? prj->name() : previous;
  if (!modUtility::showFileDialog(this, "", true, "xml", loadResString(kProjectFilter), file)) return;
  // The ending is added, not exchanged: "model.dat" becomes "model.dat.xml".
  if (modUtility::getExtension(file) != "xml") file += ".xml";
  if (!normaliseBeforeSave(prj)) return;
  if (frmProjectWnd* wnd = windowOf(prj)) wnd->saveAllProperty();
  // The project keeps its file: Save As writes a copy.
  struct Restore {
    const ProjectPtr& prj;
    const std::string& name;
    // A destructor does this so that the name also comes back when queueCommand throws. A project
    // never saved gets its empty name back, and the next Save asks for a file again. Both
    // references stay valid because prj and previous outlive this object.
    ~Restore() {
      if (prj->fileName() != name) prj->fileName(name);
    }
  } restore{prj, previous};
  auto cmd = std::make_shared<clsSaveProjectCmd>();
  cmd->SetArg(prj->name(), kCommandXmlBif, file);
  queueCommand(cmd);
}

// ---- File commands

void frmMain::mnuFileNew_Click() {
  guarded([this] {
    frmProjectDlg dialog(this);
    dialog.showModal();
    // A dialog that was not confirmed ends the command before anything is created.
    if (!dialog.OnOK()) return;
    auto create = std::make_shared<clsCreateProjectCmd>();
    create->SetArg(dialog.PrjName());
    // The project has to exist before the second command, which addresses it by the name given
    // here. If creating it throws, the properties are not sent.
    queueCommand(create);
    auto props = std::make_shared<clsUpdatePrjPropCmd>();
    props->SetArg(dialog.PrjName(), dialog.PrjName(), dialog.FilePath(), dialog.Attrs());
    queueCommand(props);
  });
}

void frmMain::mnuFileOpen_Click() {
  guarded([this] {
    std::string file;
    if (!modUtility::showFileDialog(this, "", false, "xml", loadResString(kProjectFilter), file)) return;
    if (platform::msgBox(kOpenQuestion, platform::vbYesNo, windowTitle().toStdString()) != platform::vbYes) return;
    if (ProjectPtr active = m_Prjs ? m_Prjs->ActivePrj() : nullptr) {
      // The user has just agreed to replace the model, so the mark is cleared; otherwise
      // closeProjectWindow, reached through the delete command, would ask whether to save the
      // project.
      active->IsModified(false);
      auto remove = std::make_shared<clsDeleteProjectCmd>();
      remove->SetArg(active->name());
      queueCommand(remove);
    }
    // Choosing the current model file itself needs no copy, and copy_file would fail on two paths
    // to the same file.
    if (!sameFile(file, m_ModelFile))
      std::filesystem::copy_file(file, m_ModelFile, std::filesystem::copy_options::overwrite_existing);
    auto load = std::make_shared<clsLoadProjectCmd>();
    // Loads the copy under m_ModelFile and not the chosen file, so the model path stays the same
    // and later saves do not touch the file the user picked.
    load->SetArg(m_ModelFile, kCommandXmlBif);
    queueCommand(load);
  });
}

void frmMain::mnuFileSave_Click() {
  guarded([this] {
    // The output tables follow the save. If either step throws, g_resultInvalid is left as it was
    // and guarded shows the error.
    saveProject(getActiveProject());
    writeNodeOutputs();
    g_resultInvalid = false;
  });
}

void frmMain::mnuFileSaveAs_Click() {
  // Only a copy is written, so the output tables and g_resultInvalid are left alone, unlike in
  // mnuFileSave_Click.
  guarded([this] { saveProjectAs(getActiveProject()); });
}

void frmMain::mnuFilePrint_Click() { onActiveWindow(&frmProjectWnd::PrintGraph); }

// close() sends the close event, so the exit question is asked here too and the user can still
// stay.
void frmMain::mnuFileExit_Click() { close(); }

}  // namespace cvmodule
