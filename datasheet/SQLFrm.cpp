/*
 * Lets the user edit and run the SQL query of a database node. loadObject picks a loader by
 * database kind; the loader obtains the credentials, sets connection_ and masked_ and fills the
 * table box. run then writes the query with the masked string to the parameter file and puts the
 * real string into the call record only. It relies on loadObject having set the paths and both
 * strings before.
 */
#include "datasheet/SQLFrm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "datasheet/DBDriver.h"
#include "datasheet/SelectDBFrm.h"
#include "datasheet/SqlQueryFile.h"
#include "platform/odbc/DbCredentials.h"
#include "model/NodeServices.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/odbc/Odbc.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "system/ShellHooks.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;

// The query box keeps line feeds; a saved CR LF is shown as one line break.
QString toBox(std::string text) {
  // The search restarts at the beginning after each replacement, so CR CR LF also shrinks to one
  // LF, while a CR with no LF after it stays.
  for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
  return q(text);
}

// User and password asked through the database selection dialog for a
// fixed name; false on Cancel.
bool askCredentials(const std::string& name, int16_t kind, std::string& user, std::string& password,
                    const std::string& knownUser = "") {
  SelectDBFrm dialog;
  dialog.setDataSource(name, kind);
  dialog.Text2->setText(q(knownUser));
  platform::execModal(dialog);
  std::string fixedName;
  // The result of setDB alone decides; that of the modal run is ignored. The returned name is
  // dropped because the caller already has it.
  return dialog.setDB(fixedName, user, password);
}

}  // namespace

SQLFrm::SQLFrm(QWidget* parent) : NodeForm(parent) {
  setObjectName("SQLFrm");
  setWindowTitle(kCaption);
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint) |
                 Qt::MSWindowsFixedSizeDialogHint);
  auto* sourceLabel = new QLabel("データソース", this);
  Data_Text = platform::named(new QLineEdit(this), "Data_Text");
  Data_Text->setEnabled(false);
  auto* tableLabel = new QLabel("テーブル名", this);
  Table_Combo = platform::named(new QComboBox(this), "Table_Combo");
  auto* queryLabel = new QLabel("SQL クエリ", this);
  SQL_Text = platform::named(new QPlainTextEdit(this), "SQL_Text");
  SQL_Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  SQL_Text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SQL_Text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");
  Command3 = platform::named(new QPushButton("Help", this), "Command3");

  platform::placeTwips(sourceLabel, 120, 120, 1800, 255);
  platform::placeTwips(Data_Text, 120, 400, 3600, 315);
  platform::placeTwips(tableLabel, 3900, 120, 1800, 255);
  platform::placeTwips(Table_Combo, 3900, 400, 3600, 315);
  platform::placeTwips(queryLabel, 120, 840, 1800, 255);
  platform::placeTwips(SQL_Text, 120, 1120, 7380, 3000);
  platform::placeTwips(Command1, 3420, 4320, 1200, 375);
  platform::placeTwips(Command2, 4860, 4320, 1200, 375);
  platform::placeTwips(Command3, 6300, 4320, 1200, 375);
  setFixedSize(platform::twipsToPixels(7620), platform::twipsToPixels(4900));

  connect(Command1, &QPushButton::clicked, this, [this] { run(); });
  connect(Command2, &QPushButton::clicked, this, [this] { unload(); });
  connect(Command3, &QPushButton::clicked, this, [this] { showHelp("SQL"); });
  initEnvSet();
}

void SQLFrm::initEnvSet() {
  SQL_Text->clear();
  Data_Text->clear();
  Table_Combo->clear();
}

void SQLFrm::unload() {
  hide();
  close();
}

// first skips the unused element 0 of the driver's lists: a list of 4 elements with first = 1
// gives 3 entries. Lists built in this form start at 0.
void SQLFrm::showTables(const std::vector<std::string>& names, size_t first) {
  Table_Combo->clear();
  for (size_t i = first; i < names.size(); ++i) Table_Combo->addItem(q(names[i]));
}

bool SQLFrm::loadObject(qelNode* vNode, const std::string& iname, int16_t dbt, bool parflg) {
  if (!vNode) return false;
  source_ = vNode->pathName;
  state_.infoPath = iname;
  state_.parflg = parflg;
  kind_ = dbt;
  sharedInfoReader().read_info_file(iname);

  bool loaded = false;
  switch (dbt) {
    case datasheet::kDbAccess: loaded = loadAccess(source_); break;
    case datasheet::kDbOracle: loaded = loadOracle(source_); break;
    case datasheet::kDbOdbc:
    case datasheet::kDbDb2: loaded = loadOdbc(*vNode, dbt); break;
    // An unknown kind leaves the controls untouched, though the path, flag and kind have already
    // been stored.
    default: return false;
  }
  // Set after the loader, since loadOdbc may replace source_ with the data source name.
  Data_Text->setText(q(source_));
  if (Table_Combo->count() > 0) Table_Combo->setCurrentIndex(0);
  // The saved query is restored even when the loader failed, so a false result can still come with
  // a filled query box.
  if (std::filesystem::exists(iname))
    if (auto query = sqlnode::savedQuery(iname)) SQL_Text->setPlainText(toBox(*query));
  return loaded;
}

bool SQLFrm::loadAccess(const std::string& file) {
  datasheet::DBDriver driver;
  const bool needsPassword = driver.needPasswordOnAccessFile(file);
  std::string password;
  if (needsPassword) {
    password = shellHooks::askPassword(this);
  }
  const sqlnode::ConnectionStrings strings = sqlnode::accessStrings(file, needsPassword, password);
  connection_ = strings.real;
  masked_ = strings.masked;
  int16_t n = 0;
  std::vector<std::string> tables;
  // A failed listing fails the load only for a file that needs a password. For other files the
  // form still loads, with the connection strings set and no tables added.
  if (!driver.getTableListOnAccessFile(file, password, n, tables)) return !needsPassword;
  showTables(tables, 1);
  return true;
}

bool SQLFrm::loadOracle(const std::string& database) {
  std::string user, password;
  if (!askCredentials(database, datasheet::kDbOracle, user, password)) return false;
  const sqlnode::ConnectionStrings strings = sqlnode::oracleStrings(database, user, password);
  connection_ = strings.real;
  masked_ = strings.masked;
  try {
    platform::odbc::Connection db;
    db.open(connection_);
    // Declared after the connection, so it is destroyed first, also when an exception leaves the
    // block.
    platform::odbc::Statement st(db);
    std::vector<std::string> names;
    if (st.execute("select * from USER_TABLES")) {
      // Columns count from 1, so 0 means TABLE_NAME was not found; the fetch loop is then skipped
      // and the table box ends up empty.
      int column = 0;
      for (int c = 1; c <= st.columnCount(); ++c)
        if (st.describe(c).name == "TABLE_NAME") column = c;
      while (column && st.fetch()) names.push_back(st.text(column).value_or(""));
    }
    showTables(names, 0);
    return true;
  } catch (const platform::odbc::Error& e) {
    std::string text;
    // Diagnostics are joined one per line; the exception's own text is used only if they give
    // none.
    for (const auto& d : e.diagnostics()) text += (text.empty() ? "" : "\n") + d.text;
    nodeservice::prtMessage("SQL\n" + (text.empty() ? std::string(e.what()) : text));
    return false;
  }
}

// Takes the password from the node, then from the credentials file, and asks the user only if both
// have none. Only a password that was asked for is tried with a check connection first; a known
// one is first used by the table listing.
bool SQLFrm::loadOdbc(qelNode& node, int16_t kind) {
  const std::string dsn = node.name;
  std::string user = node.m_DBUserName, password = node.m_DBPassWord;
  // The password is held in memory or in the user's credentials file only.
  if (password.empty() && !user.empty())
    if (auto known = platform::dbcred::lookup(dsn, user)) password = *known;
  datasheet::DBDriver driver;
  if (password.empty()) {
    const std::string shown = kind == datasheet::kDbOdbc ? node.name : node.pathName;
    if (!askCredentials(shown, kind, user, password, user)) return false;
    const bool opens = kind == datasheet::kDbOdbc ? driver.openCheckODBC(dsn, user, password)
                                                   : driver.openCheckDB2(dsn, user, password);
    // Leaving here keeps the node unchanged, so credentials that do not open the source are never
    // stored in it.
    if (!opens) return false;
    node.m_DBUserName = user;
    node.m_DBPassWord = password;
    node.m_DBDataSourceName = dsn;
    node.pathName = dsn;
    // loadObject copied the path before this loader changed it, so the copy must be renewed for
    // the source box.
    source_ = node.pathName;
    // An empty password is not remembered, so the next load asks again unless the credentials file
    // has one for this user.
    if (!password.empty()) platform::dbcred::remember(dsn, user, password, false);
  } else {
    // Puts a password found in the credentials file into the node; one that came from the node is
    // just written back.
    node.m_DBPassWord = password;
  }
  const sqlnode::ConnectionStrings strings = sqlnode::odbcStrings(kind, dsn, user, password);
  connection_ = strings.real;
  masked_ = strings.masked;
  int16_t n = 0;
  std::vector<std::string> tables;
  const bool listed = kind == datasheet::kDbOdbc ? driver.getTableListOnODBC(dsn, user, password, n, tables)
                                                 : driver.getTableListOnDB2(dsn, user, password, n, tables);
  if (!listed) return false;
  showTables(tables, 1);
  return true;
}

bool SQLFrm::run() {
  const std::string query = SQL_Text->toPlainText().toStdString();
  // Only a completely empty box stops here, with the form left open; a query of blanks goes on.
  if (query.empty()) return false;
  // The file gets the masked connection string. If writing fails, nothing is started and the form
  // stays open with the query.
  if (!writeParameters(kCaption, [&] { sqlnode::writeParameterFile(state_.infoPath, myQelnode, query, masked_); }))
    return false;
  sqlnode::fillCallRecord(call_, state_.infoPath, connection_);
  // Set before the library call, so the state already reads as started while the call runs.
  state_.started = true;
  runLibrary(windowTitle().toStdString());
  unload();
  // True means the library call was made; its outcome is not looked at here.
  return true;
}
