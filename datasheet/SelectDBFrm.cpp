/*
 * Asks for a data source, a user and a password, and keeps the answer in its own fields and ok_.
 * Combo1 and Text1 occupy the same place: setInit shows the combo, setDataSource the disabled text
 * field. OK copies the combo's choice into Text1, so setDB reads the name from one field in both
 * modes.
 */
#include "datasheet/SelectDBFrm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "datasheet/DBDriver.h"
#include "platform/qt/Twips.h"
#include "commonui/ShellGui.h"
#include "platform/qt/QtText.h"

namespace {
using platform::qtext::q;
}  // namespace

SelectDBFrm::SelectDBFrm(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectDBFrm");
  setWindowTitle("データベース選択");
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint) |
                 Qt::MSWindowsFixedSizeDialogHint);
  Label1 = platform::named(new QLabel("DSN", this), "Label1");
  Combo1 = platform::named(new QComboBox(this), "Combo1");
  Text1 = platform::named(new QLineEdit(this), "Text1");
  auto* userLabel = new QLabel("ユーザ名", this);
  Text2 = platform::named(new QLineEdit(this), "Text2");
  auto* passwordLabel = new QLabel("パスワード", this);
  Text3 = platform::named(new QLineEdit(this), "Text3");
  Text3->setEchoMode(QLineEdit::Password);
  Command1 = platform::named(new QPushButton("OK", this), "Command1");
  Command2 = platform::named(new QPushButton("Cancel", this), "Command2");

  platform::placeTwips(Label1, 240, 240, 1500, 255);
  platform::placeTwips(Combo1, 1800, 200, 2800, 315);
  platform::placeTwips(Text1, 1800, 200, 2800, 315);
  platform::placeTwips(userLabel, 240, 720, 1500, 255);
  platform::placeTwips(Text2, 1800, 680, 2800, 315);
  platform::placeTwips(passwordLabel, 240, 1200, 1500, 255);
  platform::placeTwips(Text3, 1800, 1160, 2800, 315);
  platform::placeTwips(Command1, 1800, 1760, 1200, 375);
  platform::placeTwips(Command2, 3400, 1760, 1200, 375);
  setFixedSize(platform::twipsToPixels(4900), platform::twipsToPixels(2500));

  Combo1->hide();
  Text1->setEnabled(true);
  setWindowIcon(Module1::getAppIcon());

  connect(Command1, &QPushButton::clicked, this, [this] {
    ok_ = true;
    // isVisibleTo asks whether the combo was hidden within the dialog, not whether it is on
    // screen. In fixed-name mode it is hidden, so Text1 keeps the name given to setDataSource.
    if ((kind_ == datasheet::kDbOdbc || kind_ == datasheet::kDbDb2) && Combo1->isVisibleTo(this))
      Text1->setText(Combo1->currentText());
    hide();
    done(QDialog::Accepted);
  });
  connect(Command2, &QPushButton::clicked, this, [this] {
    ok_ = false;
    hide();
    done(QDialog::Rejected);
  });
  // Covers Escape, which does not pass through Command2; otherwise the flag of an earlier OK would
  // remain.
  connect(this, &QDialog::rejected, this, [this] { ok_ = false; });
}

void SelectDBFrm::closeEvent(QCloseEvent* event) {
  ok_ = false;  // the close box counts as Cancel
  QDialog::closeEvent(event);
}

// The names are read from index 1, so with n = 3 and four elements the combo gets names[1] to
// names[3]. The size check guards against a shorter vector, and a failed lookup leaves the combo
// empty.
void SelectDBFrm::setInit(int16_t dtype) {
  kind_ = dtype;
  Label1->setText("DSN");
  Combo1->show();
  Text1->hide();
  Combo1->clear();
  int16_t n = 0;
  std::vector<std::string> names;
  if (datasheet::DBDriver().getSQLDataSourceList(n, names, dtype))
    for (int16_t i = 1; i <= n && i < static_cast<int16_t>(names.size()); ++i) Combo1->addItem(q(names[i]));
}

void SelectDBFrm::setDataSource(const std::string& fname, int16_t dbt) {
  Label1->setText(dbt == datasheet::kDbOdbc || dbt == datasheet::kDbDb2 ? "DSN" : "データベース名");
  kind_ = dbt;
  Text1->show();
  Text1->setText(q(fname));
  Text1->setEnabled(false);
  Combo1->hide();
}

// The three strings are filled even after Cancel, so the caller must test the result before using
// them.
bool SelectDBFrm::setDB(std::string& fname, std::string& uname, std::string& pname) const {
  fname = Text1->text().toStdString();
  uname = Text2->text().toStdString();
  pname = Text3->text().toStdString();
  return ok_;
}
