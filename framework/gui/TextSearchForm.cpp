/*
 * Builds the find dialog and turns a click on the search button or Enter in the text box into one
 * call of the owner's textSearch. The dialog keeps no search position, so finding the next place
 * rests with the owner.
 */
#include "framework/gui/TextSearchForm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "framework/gui/modOthersGui.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"

using platform::named;
using platform::placeTwips;

TextSearchForm::TextSearchForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TextSearchForm"));
  setWindowTitle(QStringLiteral("検索"));
  setWindowIcon(modOthers::loadIconPicture());
  setFixedSize(platform::twipsToPixels(4650), platform::twipsToPixels(1050));
  m_Text_SearchText = named(new QLineEdit(this), "m_Text_SearchText");
  placeTwips(m_Text_SearchText, 120, 120, 3375, 345);
  m_Button_Search = named(new QPushButton(QStringLiteral("次を検索"), this), "m_Button_Search");
  placeTwips(m_Button_Search, 3600, 120, 975, 375);
  // Qt makes a dialog's push buttons auto-default; turned off here, so that Enter cannot press one
  // of them.
  m_Button_Search->setAutoDefault(false);
  m_Button_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "m_Button_Cancel");
  placeTwips(m_Button_Cancel, 3600, 600, 975, 375);
  m_Button_Cancel->setAutoDefault(false);
  connect(m_Button_Search, &QPushButton::clicked, this, [this] { m_Button_Search_Click(); });
  connect(m_Button_Cancel, &QPushButton::clicked, this, [this] { m_Button_Cancel_Click(); });
  m_Text_SearchText->installEventFilter(this);
}

void TextSearchForm::m_Button_Search_Click() {
  // The owner is a plain pointer set by setCallBackObject; it must be set before the first search
  // and outlive its use here.
  if (!owner_) {
    platform::msgBox("internal error : TextSearchForm::m_Button_Search_Click()");
    return;
  }
  // textSearch takes a non-const reference, so it gets a local copy and cannot alter the box.
  std::string text = m_Text_SearchText->text().toStdString();
  owner_->textSearch(text);
}

// Enter in the text box searches (and does not close the dialog).
bool TextSearchForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Text_SearchText && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      m_Button_Search_Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
