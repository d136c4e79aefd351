/*
 * Shows a list with a text field and serves two uses. In table mode loadObject connects to a
 * database, lists its tables and lets OK hand the chosen one to the import dialog; otherwise OK
 * passes the typed name to a project or data callback. The connection strings and info path stored
 * while loading are what runST later uses. tableMode_ and runDone_ together decide whether closing
 * the dialog is reported as a cancel.
 */
#include "workspace/gui/SelPrjName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "datasheet/DBDriver.h"
#include "datasheet/SelectDBFrm.h"
#include "dialogs/prep/CleaningFrm.h"
#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "platform/MsgBox.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "system/OpenPrjFlows.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"
#include "commonui/ShellGui.h"

namespace workspace {

SelPrjName::SelPrjName(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel),
      Text1(new QLineEdit),
      List1(new QListWidget),
      Command1(new QPushButton(QStringLiteral("OK"))),
      Command2(new QPushButton(QStringLiteral("Cancel"))) {
  setObjectName(QStringLiteral("SelPrjName"));
  setWindowIcon(Module1::getAppIcon());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Text1);
  layout->addWidget(List1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Command1);
  buttons->addWidget(Command2);
  layout->addLayout(buttons);
  setMinimumSize(platform::twipsToPixels(3810), platform::twipsToPixels(4455));
  connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { Text1->setText(item->text()); });
  // A double click copies the name itself before onOk, which reads only the text field.
  connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    Text1->setText(item->text());
    onOk();
  });
  connect(Command1, &QPushButton::clicked, this, [this] { onOk(); });
  connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

// Covers a dialog destroyed without passing through done.
SelPrjName::~SelPrjName() { unloadOnce(); }

// The names start at index 1 and count is one past the last: three tables come with count 4 and
// fill entries 1 to 3. The second bound guards against a vector shorter than announced.
void SelPrjName::fillList(const std::vector<std::string>& names, int count) {
  List1->clear();
  for (int i = 1; i < count && i < static_cast<int>(names.size()); ++i) List1->addItem(QString::fromStdString(names[i]));
}

namespace {

// The table chosen last time: the entry "table_name" of an info file, or in
// the older layout the second of two lines after two counted line blocks.
std::string lastTable(const std::string& infoPath) {
  if (infoGetMod::isInfoFile(infoPath)) {
    clsInfoReader reader;
    return reader.read_info_file(infoPath) ? reader.get_full_content_by_name("table_name") : std::string();
  }
  const auto lines = platform::readTextLines(infoPath);
  if (!lines) return {};
  size_t at = 0;
  for (int block = 0; block < 2; ++block) {
    if (at >= lines->size()) return {};
    long count = 0;
    try {
      count = std::stol((*lines)[at]);
    } catch (...) {
      return {};
    }
    at += 1 + static_cast<size_t>(std::max(0L, count));
  }
  return at + 1 < lines->size() ? (*lines)[at + 1] : std::string();
}

}  // namespace

bool SelPrjName::loadObject(qelNode* sourceNode, const std::string& infoPath, int16_t kind, int16_t parflg) {
  if (!sourceNode) return false;
  source_ = sourceNode->pathName;
  infoPath_ = infoPath;
  dbKind_ = kind;
  parflg_ = parflg;
  setWindowTitle(QStringLiteral("データテーブル選択"));
  Label1->setText(QStringLiteral("テーブル名"));
  // The login remembered in the node's info file.
  clsInfoReader reader;
  // Has to run before the lists are built, since both take the login from the node. Empty entries
  // leave the node's own values alone.
  if (reader.read_info_file(infoPath)) {
    const std::pair<const char*, std::string*> entries[] = {{"DBDataSourceName", &sourceNode->m_DBDataSourceName},
                                                            {"DBPassWord", &sourceNode->m_DBPassWord},
                                                            {"DBUserName", &sourceNode->m_DBUserName}};
    for (const auto& [name, field] : entries)
      if (std::string v = reader.get_full_content_by_name(name); !v.empty()) *field = v;
  }
  bool built = false;
  if (kind == datasheet::kDbAccess) built = accessList(*sourceNode);
  else if (kind == datasheet::kDbOdbc || kind == datasheet::kDbDb2) built = odbcList(*sourceNode);
  else return false;
  // Runs even when the list could not be built, so the last table name is still shown.
  if (platform::fileExists(infoPath)) Text1->setText(QString::fromStdString(lastTable(infoPath)));
  return built;
}

bool SelPrjName::accessList(qelNode& source) {
  try {
    datasheet::DBDriver db;
    const std::string file = source_;
    // A file without a password gets the same string for connecting and for logging, as there is
    // nothing to hide.
    if (!db.needPasswordOnAccessFile(file)) {
      password_.clear();
      connection_ = loggedConnection_ = datasheet::accessConnectionString(file, "", false);
    } else {
      password_ = source.m_DBPassWord;
      // The user is asked only when neither the node nor its info file supplied a password.
      if (password_.empty()) {
        password_ = shellHooks::askPassword(this);
      }
      connection_ = datasheet::accessConnectionString(file, password_, true);
      // The same connection text with the password masked, kept apart from the one used to
      // connect.
      loggedConnection_ = datasheet::accessConnectionString(file, "***", true);
      source.m_DBPassWord = password_;
    }
    int16_t n = 0;
    std::vector<std::string> tables;
    if (!db.getTableListOnAccessFile(file, password_, n, tables)) {
      shellHooks::prtMessage("テーブル選択\n" + file);
      return false;
    }
    // n is the number of tables, while fillList expects one past the last index.
    fillList(tables, n + 1);
    // Turned on only once the list is filled. From then on OK runs the import, and closing without
    // it counts as a cancel, so a failed load does neither.
    tableMode_ = true;
    return true;
  } catch (const std::exception& e) {
    shellHooks::prtMessage(std::string("テーブル選択\n") + e.what());
  } catch (...) {
    shellHooks::prtMessage("テーブル選択");
  }
  return false;
}

bool SelPrjName::odbcList(qelNode& source) {
  const bool db2 = dbKind_ == datasheet::kDbDb2;
  std::string dsn = source.name, user = source.m_DBUserName, password = source.m_DBPassWord;
  datasheet::DBDriver db;
  // One remembered value, user or password, is enough to skip the login dialog and go straight to
  // the listing.
  if (user.empty() && password.empty()) {
    SelectDBFrm login(this);
    login.setDataSource(dsn, dbKind_);
    platform::execModal(login);
    if (!login.setDB(dsn, user, password)) return false;
    // The driver prints why a check failed.
    if (!(db2 ? db.openCheckDB2(dsn, user, password) : db.openCheckODBC(dsn, user, password))) return false;
    source.m_DBUserName = user;
    source.m_DBPassWord = password;
    source.m_DBDataSourceName = dsn;
    source.pathName = dsn;
    // Keeps the dialog's source in step with the path just given to the node.
    source_ = dsn;
  }
  connection_ = db2 ? datasheet::db2ConnectionString(dsn, user, password)
                    : datasheet::odbcConnectionString(dsn, user, password);
  loggedConnection_ = db2 ? datasheet::db2ConnectionString(dsn, "***", "***")
                          : datasheet::odbcConnectionString(dsn, "***", "***");
  int16_t n = 0;
  std::vector<std::string> tables;
  const bool listed = db2 ? db.getTableListOnDB2(dsn, user, password, n, tables)
                          : db.getTableListOnODBC(dsn, user, password, n, tables);
  if (!listed) return false;
  fillList(tables, n + 1);
  tableMode_ = true;
  return true;
}

// Returns false, with this dialog still open, when no table is named or the import form cannot
// load it. Without withShow the form runs unseen, and a failed run unloads it.
bool SelPrjName::runST(bool withShow) {
  const std::string table = Text1->text().toStdString();
  if (table.empty()) {
    shellHooks::prtMessage("テーブル名が選択されていません。");
    return false;
  }
  table_ = table;
  CleaningFrm form;
  form.myQelnode = orgQelNode;
  if (!form.loadDB(connection_, loggedConnection_, table_, infoPath_, dbKind_, parflg_ != 0)) {
    form.unloadMe();
    return false;
  }
  if (withShow) form.showModal();
  else if (!form.run(false)) form.unloadMe();
  // Copied out here because the form is destroyed when this method returns.
  call_ = form.callRecord();
  // Must be set before done, which calls unloadOnce and would otherwise write a cancel result for
  // a finished import.
  runDone_ = true;
  done(QDialog::Accepted);
  return true;
}

void SelPrjName::onOk() {
  if (tableMode_) {
    // The dialog stays for another choice when the import dialog refused.
    if (runST(true) && orgQelNode) orgQelNode->setMemoN(table_);
    return;
  }
  const std::string name = Text1->text().toStdString();
  if (!name.empty() && kind_ == Kind::project && openProject_) {
    // A project that is already open is not opened again; the user gets a message and the dialog
    // still closes.
    if (Module1::findOpenPrjFlow(name)) {
      platform::msgBox("既に同名のプロジェクト「" + name + "」は開かれています。");
      projectIsOpened_ = false;
    } else {
      // The caller closes its window when nothing was opened.
      projectIsOpened_ = openProject_(name);
    }
  } else if (!name.empty() && kind_ == Kind::data) {
    if (changeObject_) changeObject_(name);
    projectIsOpened_ = true;
  }
  // Reached for an empty name too, in which case no callback runs and projectIsOpened_ keeps its
  // value.
  accept();
}

// accept and reject both end up here in Qt, so one override catches OK, Cancel and the window's
// close button.
void SelPrjName::done(int result) {
  unloadOnce();
  QDialog::done(result);
}

// Closed in table mode before the import dialog took a table: the node run
// sees a cancel.
void SelPrjName::unloadOnce() {
  // Both done and the destructor call this; the flag keeps the cancel result from being written
  // twice.
  if (unloaded_) return;
  if (tableMode_ && !runDone_) {
    unloaded_ = true;
    Module2::writeCancelResult(windowTitle().toStdString(), "");
  }
}

}  // namespace workspace
