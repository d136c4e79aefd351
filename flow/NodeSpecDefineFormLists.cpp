// The script body's pop-up lists (the script functions, Ctrl+J, and the
// parents' columns, Ctrl+H), the keyword help (F1) and the text search
// dialog (Ctrl+F).
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <algorithm>

#include "datasheet/TextSearch.h"
#include "flow/NodeSpecDefineFormEditing.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "system/ShellHooks.h"
#include "system/SystemInit.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"
#include "model/NodeServices.h"

namespace se = scriptedit;
using Editing = NodeSpecDefineForm::BodyEditing;

namespace {

// In milliseconds. Each typed key restarts the prefix timer: a matching prefix lives for 1000 ms
// after the key, a failing one for 3000 ms. The short help delay lets the key handler return
// before the help opens.
constexpr int kPrefixMatchMs = 1000, kPrefixMissMs = 3000, kHelpDelayMs = 10;

// Hands the lists' keys and focus losses to the editor.
class ListEventFilter : public QObject {
 public:
  ListEventFilter(QObject* parent, Editing& editing) : QObject(parent), editing_(editing) {}
  // The cast holds because setUpLists installs this filter on the two list widgets only. Returning
  // true from listKey keeps the key from the list; false lets the list do its own navigation.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* list = static_cast<QListWidget*>(watched);
    if (event->type() == QEvent::KeyPress) return editing_.listKey(*list, static_cast<QKeyEvent&>(*event));
    // A list that loses the focus closes itself. The hidden test skips the focus loss that hiding
    // the list causes, since the insert and close methods have then already dealt with it.
    if (event->type() == QEvent::FocusOut && !list->isHidden()) {
      list->clearSelection();
      list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
      list->hide();
    }
    return false;
  }

 private:
  Editing& editing_;
};

// The form owns the list. It is hidden explicitly because a child widget would otherwise appear
// together with its parent.
QListWidget* makeList(NodeSpecDefineForm& form, const char* name, QAbstractItemView::SelectionMode mode) {
  auto* list = new QListWidget(&form);
  list->setObjectName(QString::fromUtf8(name));
  list->setSelectionMode(mode);
  list->hide();
  return list;
}

// Takes the lowest row, since selectedItems promises no order; -1 means nothing is selected, and
// callers test for it before indexing a table.
int firstSelectedRow(const QListWidget& list) {
  int row = -1;
  for (const QListWidgetItem* item : list.selectedItems())
    if (row < 0 || list.row(item) < row) row = list.row(item);
  return row;
}

}  // namespace

void Editing::setUpLists() {
  form.lstFunction = makeList(form, "lstFunction", QAbstractItemView::SingleSelection);
  form.lstTitle = makeList(form, "lstTitle", QAbstractItemView::MultiSelection);
  // The filter holds a reference to this object but is owned by the form, so it must be taken off
  // the lists before this object goes; listFilter is kept for that.
  auto* filter = new ListEventFilter(&form, *this);
  listFilter = filter;
  form.lstFunction->installEventFilter(filter);
  form.lstTitle->installEventFilter(filter);
  QObject::connect(form.lstFunction, &QListWidget::itemDoubleClicked, &form, [this] { insertFunction(); });
  QObject::connect(form.lstTitle, &QListWidget::itemDoubleClicked, &form, [this] { insertColumns(); });
}

bool Editing::listKey(QWidget& widget, QKeyEvent& e) {
  // The Enter key of the number pad arrives with KeypadModifier, so that modifier counts as plain.
  // Shift+Enter does not choose.
  const bool plain = e.modifiers() == Qt::NoModifier || e.modifiers() == Qt::KeypadModifier;
  const bool choose =
      plain && (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter || e.key() == Qt::Key_Space);
  // In the column list plain Space inserts the selected rows instead of toggling one, as a
  // multi-selection list would by itself.
  if (&widget == form.lstTitle) {
    if (choose) insertColumns();
    else if (e.key() == Qt::Key_Escape) closeColumnList();
    else return false;
    return true;
  }
  if (choose) {
    insertFunction();
  } else if (e.key() == Qt::Key_Escape) {
    closeFunctionList();
  } else if (e.key() == Qt::Key_F1) {
    // Rows stand in table order, so the row number indexes the table directly. Without a selection
    // the help is asked for with an empty word.
    const int row = firstSelectedRow(*form.lstFunction);
    const auto& table = initGS::scriptFunctions().first;
    helpWord = row >= 0 && row < static_cast<int>(table.size()) ? table[static_cast<size_t>(row)] : std::string();
    // Only printable text without Ctrl or Alt extends the prefix; arrow keys have no text and fall
    // through to the list. Plain Space was already taken as a choice above.
    helpTimer.start(kHelpDelayMs);
  } else if (!(e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !e.text().isEmpty() &&
             e.text().at(0).isPrint()) {
    typeIntoFunctionList(e.text());
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- placing

void Editing::placeList(QWidget& list) {
  QPlainTextEdit* body = form.m_TextBox_bodyDefine;
  const QFontMetrics metrics = body->fontMetrics();
  const QString all = text();
  const int caret = body->textCursor().position();
  const QString before = caret > 0 && caret <= all.size() ? QString(all[caret - 1]) : QStringLiteral(" ");
  // Below the caret's line; the width of the character before the caret
  // less that of "aaa" (0 in practice) from the left.
  int x = std::max(0, metrics.horizontalAdvance(before) - metrics.horizontalAdvance(QStringLiteral("aaa")));
  int y = static_cast<int>(1.2 * metrics.height() * caretLine);
  if (x > body->width() * 3 / 4) x = body->width() / 2;
  if (y > body->height() * 3 / 4) y = body->height() / 2;
  list.setGeometry(body->x() + x, body->y() + y, std::max(body->width() / 2, 120),
                   std::max(body->height() / 2, 80));
  list.raise();
}

// ---------------------------------------------------------------- function list

void Editing::showFunctionList() {
  // Refilled on every opening in table order; insertFunction and the F1 key rely on row i being
  // entry i. Taking the focus sends the following keys through the list filter.
  QListWidget* list = form.lstFunction;
  list->clear();
  const initGS::ScriptFunctions& table = initGS::scriptFunctions();
  for (size_t i = 0; i < table.second.size(); ++i)
    list->addItem(se::functionListItem({table.first[i], table.second[i], table.third[i]}));
  typedPrefix.clear();
  placeList(*list);
  list->show();
  list->setFocus();
}

void Editing::insertFunction() {
  QListWidget* list = form.lstFunction;
  const int row = firstSelectedRow(*list);
  const auto& texts = initGS::scriptFunctions().second;
  if (row >= 0 && row < static_cast<int>(texts.size())) {
    // Must come before insertText, which replaces any selected text and moves the caret; the undo
    // record needs the state from before. With no row chosen the list just closes.
    keepSelectionForUndo();
    form.m_TextBox_bodyDefine->textCursor().insertText(QString::fromStdString(texts[static_cast<size_t>(row)]));
  }
  prefixTimer.stop();
  typedPrefix.clear();
  list->hide();
  form.m_TextBox_bodyDefine->setFocus();
}

// Typing "s" and then "u" within a second searches for "su", not for "u". A key that finds nothing
// leaves the selection alone but stays in the prefix until the timer clears it.
void Editing::typeIntoFunctionList(const QString& typed) {
  QListWidget* list = form.lstFunction;
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  typedPrefix += typed;
  const int found = se::findPrefixItem(items, firstSelectedRow(*list), typedPrefix);
  if (found >= 0) {
    list->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(found));
  }
  prefixTimer.start(found >= 0 ? kPrefixMatchMs : kPrefixMissMs);
}

void NodeSpecDefineForm::TimerPrefix_Timer() {
  editing->prefixTimer.stop();
  editing->typedPrefix.clear();
  // Only an open list gets the focus back, so a late timer cannot pull it out of the body.
  if (!lstFunction->isHidden()) lstFunction->setFocus();
}

// Leaves the text untouched. Stopping the timer and emptying the prefix keep old keys out of the
// next search.
void Editing::closeFunctionList() {
  typedPrefix.clear();
  prefixTimer.stop();
  QListWidget* list = form.lstFunction;
  list->hide();
  list->clearSelection();
  list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  form.m_TextBox_bodyDefine->setFocus();
}

// ---------------------------------------------------------------- column list

void Editing::showColumnList() {
  int32_t count = 0;
  std::vector<std::string> owners, titles;
  if (form.m_targetNode) form.m_targetNode->getParentTableTitles(count, owners, titles);
  if (!form.m_targetNode || count <= 0 || titles.empty()) {
    platform::msgBox("入力テーブル列名取得できませんでした");
    return;
  }
  QListWidget* list = form.lstTitle;
  list->clear();
  // The rows show title and owner combined, so the bare titles are kept by row for insertColumns.
  // The owners may be fewer than the titles; a missing one is shown as empty.
  columnTitles = titles;
  for (size_t i = 0; i < titles.size(); ++i)
    list->addItem(se::columnListItem(titles[i], i < owners.size() ? owners[i] : std::string()));
  placeList(*list);
  list->show();
  list->setFocus();
}

void Editing::insertColumns() {
  QListWidget* list = form.lstTitle;
  std::vector<std::string> chosen;
  // Collects in row order, whatever order the rows were clicked in: with rows 0 and 2 of A, B, C
  // selected, A and C are inserted. No selection inserts nothing and still closes the list.
  for (int i = 0; i < list->count() && i < static_cast<int>(columnTitles.size()); ++i)
    if (list->item(i)->isSelected()) chosen.push_back(columnTitles[static_cast<size_t>(i)]);
  if (!chosen.empty()) {
    keepSelectionForUndo();
    form.m_TextBox_bodyDefine->textCursor().insertText(se::quotedColumnList(chosen));
  }
  list->hide();
  form.m_TextBox_bodyDefine->setFocus();
}

void Editing::closeColumnList() {
  QListWidget* list = form.lstTitle;
  list->clearSelection();
  list->hide();
  form.m_TextBox_bodyDefine->setFocus();
}

// ---------------------------------------------------------------- keyword help

void NodeSpecDefineForm::TimerHelp_Timer() {
  editing->helpTimer.stop();
  showKeywordHelp(editing->helpWord);
}

// Does nothing for an S-script, when the help table cannot be read or when no help hook is
// installed; only an exception brings a message.
void NodeSpecDefineForm::showKeywordHelp(const std::string& word) {
  if (isSScript()) return;
  const auto table = platform::readTextFile(initGS::systemRoot + "/ヘルプID管理表.csv");
  if (!table) return;
  const int context = se::keywordHelpContext(*table, word);
  try {
    if (auto& help = shellHooks::hooks().prtHelpByHelpFile)
      help(initGS::systemCmd + "/KobixStudioHelp.chm", context, Check1->isChecked());
  } catch (...) {
    nodeservice::prtMessage("ヘルプを表示できませんでした。");
    platform::logCaught("showing the keyword help");
  }
}

// ---------------------------------------------------------------- search dialog

void Editing::openSearchDialog() {
  // One dialog is reused while it exists, and the QPointer turns null if it is deleted. The
  // position is set at creation only, so a dialog the user has moved stays there.
  if (!search) {
    search = new frmSearchText(&form);
    // The editor searches its own text when it is the dialog's owner kind.
    search->obj = dynamic_cast<textsearch::SearchTextOwner*>(&form);
    QPlainTextEdit* body = form.m_TextBox_bodyDefine;
    search->move(body->mapToGlobal(QPoint(body->width() / 2, 0)));
  }
  search->show();
  search->raise();
  search->activateWindow();
  search->Text1->setFocus();
}

void NodeSpecDefineForm::closeSearchDialog() {
  if (editing && editing->search) editing->search->disconnect();
}
