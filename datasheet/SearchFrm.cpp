/*
 * Binds the window-free search of textsearch to a small Qt dialog. The list to search sits in
 * list_, either a QListWidget wrapped in ListBoxAdapter or a ready SearchableList. A press of the
 * button trims the typed text, adds it to the history combo and passes it to searchOne, which
 * selects the hit or leads to a message. Closing the window drops the bound list, so a list has to
 * be bound again before the next search.
 */
#include "datasheet/SearchFrm.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/Modal.h"
#include "commonui/ShellGui.h"

namespace {


// A list box as the finder sees it; a deleted list box counts as empty.
class ListBoxAdapter : public textsearch::SearchableList {
 public:
  explicit ListBoxAdapter(QListWidget* list) : list_(list) {}
  int count() const override { return list_ ? list_->count() : 0; }
  std::string itemText(int index) const override { return list_->item(index)->text().toStdString(); }
  int currentIndex() const override { return list_ ? list_->currentRow() : -1; }
  // In a multi-select list the Select flag adds the hit without clearing earlier ones. Either way
  // the hit becomes the current item, so the next search starts after it.
  void selectFound(int index) override {
    QListWidgetItem* item = list_->item(index);
    if (list_->selectionMode() == QAbstractItemView::SingleSelection) {
      list_->setCurrentItem(item);
    } else {
      list_->setCurrentItem(item, QItemSelectionModel::Select);
    }
    list_->scrollToItem(item, QAbstractItemView::PositionAtTop);
  }

 private:
  // Turns null when the widget is destroyed. count() then gives 0, so findNext reports no hit and
  // never reaches the unguarded itemText or selectFound.
  QPointer<QListWidget> list_;
};

}  // namespace

SearchFrm::SearchFrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("検索");
  setWindowIcon(Module1::getAppIcon());
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint) |
                 Qt::MSWindowsFixedSizeDialogHint);
  Label1 = new QLabel("検索する文字列", this);
  Label1->setObjectName("Label1");
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Combo1->setEditable(true);
  // Keeps Qt from adding typed text itself on Return; Command1_Click maintains the history.
  Combo1->setInsertPolicy(QComboBox::NoInsert);
  Command1 = new QPushButton("検索", this);
  Command1->setObjectName("Command1");
  Command1->setDefault(true);
  Label1->setGeometry(platform::twipsToPixels(120), platform::twipsToPixels(150), platform::twipsToPixels(1400), platform::twipsToPixels(255));
  Combo1->setGeometry(platform::twipsToPixels(1500), platform::twipsToPixels(100), platform::twipsToPixels(2400), platform::twipsToPixels(315));
  Command1->setGeometry(platform::twipsToPixels(4000), platform::twipsToPixels(80), platform::twipsToPixels(1100), platform::twipsToPixels(375));
  setFixedSize(platform::twipsToPixels(5250), platform::twipsToPixels(600));
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

SearchFrm::~SearchFrm() = default;

// The dialog has no parent and lives on between uses, which keeps its history. Should it be
// deleted, the QPointer turns null and the next call makes a new one.
SearchFrm& SearchFrm::shared() {
  static QPointer<SearchFrm> instance;
  if (!instance) instance = new SearchFrm;
  return *instance;
}

void SearchFrm::searchList(QListWidget* lst) { list_ = std::make_unique<ListBoxAdapter>(lst); }

void SearchFrm::searchList(std::unique_ptr<textsearch::SearchableList> lst) { list_ = std::move(lst); }

bool SearchFrm::searchOne(const std::string& str) { return list_ && textsearch::searchOne(*list_, str); }

int SearchFrm::showModal() { return platform::execModal(*this); }

void SearchFrm::Command1_Click() {
  const std::string typed = Combo1->currentText().toStdString();
  const std::string text = platform::trimBlanks(typed);
  if (text.empty()) return;
  std::vector<std::string> history;
  for (int i = 0; i < Combo1->count(); ++i) history.push_back(Combo1->itemText(i).toStdString());
  // The history stores the text as typed, while the search uses the trimmed form. A text already
  // listed is neither added again nor moved to the top.
  if (textsearch::addToHistory(history, typed)) {
    Combo1->insertItem(0, QString::fromStdString(typed));
    Combo1->setCurrentIndex(0);
  }
  // With no list bound, searchOne is false too, so the same message appears.
  if (!searchOne(text)) platform::msgBox(text + " が見つかりませんでした。", platform::vbOKOnly, "検索");
}

void SearchFrm::closeEvent(QCloseEvent* event) {
  list_.reset();
  QDialog::closeEvent(event);
}
