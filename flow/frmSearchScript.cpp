/*
 * Searches and replaces text across several script nodes and saves the chosen changes on closing.
 * mnuScriptSearch collects the nodes, loadObject opens a NodeSpecDefineForm for each, and
 * RichTextBox1 shows one at a time. The vectors nodes, editors and changed run parallel to the
 * combo entries; node numbers count from 1, vector positions from 0, and shownIdx holds the number
 * shown. Edits live in the text box until reflectDefinition copies them to the form, on switching
 * nodes and on closing. The searches reach the nodes through the Texts adapter.
 */
#include "flow/frmSearchScript.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextCursor>
#include <algorithm>

#include "flow/NodeSpecDefineForm.h"
#include "flow/PlainTextView.h"
#include "flow/PrjFlow.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "commonui/ShellGui.h"
#include "commonui/frmMyDialogSelect.h"
#include "platform/qt/QtText.h"
#include "platform/FailureLog.h"

using platform::named;
using platform::pixelsToTwips;
using platform::placeTwips;
using platform::twipsToPixels;
namespace sts = scripttextsearch;

namespace {

constexpr int kSearchMinWidth = 9655, kSearchMinHeight = 7450;  // twips
constexpr int kListWidth = 2400;
constexpr int kLabelHeight = 255;
constexpr int kListLabelTop = 1800;
constexpr int kTextTop = 1800;

using platform::qtext::u16;

// The project's file name without folder and extension.
std::string baseName(const std::string& projectName) {
  const size_t slash = projectName.find_last_of("\\/");
  std::string name = slash == std::string::npos ? projectName : projectName.substr(slash + 1);
  // Only the last dot counts: "C:\work\a.b.prj" gives "a.b". A name whose only dot comes first,
  // such as ".prj", is kept whole rather than emptied.
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

// The dialog's nodes as the searches see them: the shown text and the list.
class frmSearchScript::Texts : public sts::TextSet {
 public:
  // One view serves all nodes, because showing another node changes the content of the same text
  // box.
  explicit Texts(frmSearchScript& dialog) : d_(dialog), view_(dialog.RichTextBox1) {}
  int count() const override { return d_.Combo1->count(); }
  // shownIdx is -1 while nothing is shown; the searches get 0 for that.
  int shown() const override { return d_.shownIdx > 0 ? d_.shownIdx : 0; }
  // Going through the combo box keeps its entry in step with the text shown.
  void show(int idx) override { d_.showThroughCombo(idx); }
  sts::TextView& view() override { return view_; }

 private:
  frmSearchScript& d_;
  PlainTextView view_;
};

frmSearchScript::frmSearchScript(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSearchScript");
  setWindowTitle(QStringLiteral("スクリプトアイコン検索と置換"));
  setWindowIcon(Module1::getAppIcon());
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowStaysOnTopHint);
  TabStrip1 = named(new QTabBar(this), "TabStrip1");
  TabStrip1->addTab(QStringLiteral("検索"));
  TabStrip1->addTab(QStringLiteral("置換"));
  Label1 = named(new QLabel(QStringLiteral("検索文字列"), this), "Label1");
  Text1 = named(new QLineEdit(this), "Text1");
  Label2 = named(new QLabel(QStringLiteral("置換後文字列"), this), "Label2");
  Text2 = named(new QLineEdit(this), "Text2");
  Command3 = named(new QPushButton(QStringLiteral("次を検索"), this), "Command3");
  Command1 = named(new QPushButton(QStringLiteral("置換"), this), "Command1");
  Command2 = named(new QPushButton(QStringLiteral("全て置換"), this), "Command2");
  Command5 = named(new QPushButton(QStringLiteral("終了"), this), "Command5");
  // Push buttons in a QDialog are auto-default and could be pressed by Return; that key belongs to
  // the search in Text1.
  for (QPushButton* b : {Command1, Command2, Command3, Command5}) b->setAutoDefault(false);
  Label3 = named(new QLabel(QStringLiteral("アイコン名"), this), "Label3");
  Combo1 = named(new QComboBox(this), "Combo1");
  RichTextBox1 = named(new QPlainTextEdit(this), "RichTextBox1");
  RichTextBox1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Label4 = named(new QLabel(QStringLiteral("入力テーブル"), this), "Label4");
  List1 = named(new QListWidget(this), "List1");
  Label5 = named(new QLabel(QStringLiteral("出力テーブル"), this), "Label5");
  List2 = named(new QListWidget(this), "List2");

  placeTwips(TabStrip1, 60, 60, 5100, 360);
  placeTwips(Label1, 150, 540, 1300, kLabelHeight);
  placeTwips(Text1, 1500, 500, 4000, 315);
  placeTwips(Label2, 150, 960, 1300, kLabelHeight);
  placeTwips(Text2, 1500, 920, 4000, 315);
  placeTwips(Command3, 5700, 480, 1250, 375);
  placeTwips(Command5, 7100, 480, 1250, 375);
  placeTwips(Command1, 5700, 900, 1250, 375);
  placeTwips(Command2, 7100, 900, 1250, 375);

  connect(TabStrip1, &QTabBar::currentChanged, this, [this](int) { TabStrip1_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
  // activated is raised for the user's choices only, not by setCurrentIndex, so showThroughCombo
  // calls Combo1_Click itself.
  connect(Combo1, &QComboBox::activated, this, [this](int) { Combo1_Click(); });
  // Typed and replaced text both mark the shown node as changed. Text put in by dispDefinition
  // does not, and typing the old text back leaves the mark set.
  connect(RichTextBox1, &QPlainTextEdit::textChanged, this, [this] {
    if (!showing && shownIdx > 0) changed[shownIdx - 1] = true;
  });
  Text1->installEventFilter(this);

  // On opening: both texts empty, the search tab's controls only.
  TabStrip1->setCurrentIndex(0);
  // The first tab is current already, so setCurrentIndex raises no signal and the handler has to
  // be called directly.
  TabStrip1_Click();
  setMinimumSize(twipsToPixels(kSearchMinWidth), twipsToPixels(kSearchMinHeight));
  resize(twipsToPixels(kSearchMinWidth), twipsToPixels(kSearchMinHeight));
  // A hidden window gets its resize event only when it is shown, so the first layout is made here.
  layoutControls();
}

frmSearchScript::~frmSearchScript() = default;

// ---------------------------------------------------------------- nodes

void frmSearchScript::loadObject(const std::vector<qelNode*>& scriptList) {
  nodes.clear();
  editors.clear();
  changed.clear();
  Combo1->clear();
  for (qelNode* node : scriptList) {
    auto form = std::make_unique<NodeSpecDefineForm>();
    // One null node or one form that fails to load drops the whole list, so the three vectors
    // never differ in length.
    if (!node || !form->formLoad(node->myNodeExpressionDefPathName(), {}, node)) {
      nodes.clear();
      editors.clear();
      changed.clear();
      return;
    }
    nodes.push_back(node);
    editors.push_back(std::move(form));
    changed.push_back(false);
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    NodeFlowWindow* flow = nodes[i]->getPrjFlow();
    const std::string project = flow ? baseName(flow->getPrjName()) : std::string();
    // The second node, captioned Load in project sales, reads "2:sales--Load". The number tells
    // nodes with equal names apart, and Combo1_Click reads it back, so it must stay in front of
    // the first colon.
    Combo1->addItem(QString::fromStdString(std::to_string(i + 1) + ":" + project + "--" + nodes[i]->captionN()));
  }
  // With -1, the reflectDefinition call in dispDefinition finds no changed node and copies no old
  // text into the new forms.
  shownIdx = -1;
  if (nodes.empty()) return;
  Combo1->setCurrentIndex(0);
  dispDefinition(1);
}

bool frmSearchScript::isChanged(int idx) const {
  // Numbers outside 1 to the node count, including the -1 for nothing shown, give false;
  // reflectDefinition relies on this.
  return idx >= 1 && idx <= static_cast<int>(changed.size()) && changed[idx - 1];
}

NodeSpecDefineForm* frmSearchScript::editor(int idx) const {
  return idx >= 1 && idx <= nodeCount() ? editors[idx - 1].get() : nullptr;
}

void frmSearchScript::reflectDefinition(int idx) {
  if (!isChanged(idx)) return;
  // The source is the visible text box, so idx must be the node on display; for another one, its
  // form would receive the wrong text.
  editors[idx - 1]->m_TextBox_bodyDefine->setPlainText(RichTextBox1->toPlainText());
}

void frmSearchScript::dispDefinition(int idx) {
  NodeSpecDefineForm* form = editor(idx);
  if (!form) return;
  // The text on display goes back to its form before the box is refilled. Choosing the same node
  // again therefore keeps its edits as well.
  reflectDefinition(shownIdx);
  shownIdx = static_cast<int16_t>(idx);
  // Showing the text is no edit.
  showing = true;
  // setPlainText raises textChanged at once, so the showing flag must be set before it and cleared
  // after it.
  RichTextBox1->setPlainText(form->m_TextBox_bodyDefine->toPlainText());
  RichTextBox1->moveCursor(QTextCursor::Start);
  showing = false;
  std::vector<std::string> inputs, defaults, outputs;
  int n = 0;
  form->getInputArgList(inputs, defaults, n);
  form->getOutputArgList(outputs, n);
  List1->clear();
  for (const std::string& name : inputs) List1->addItem(QString::fromStdString(name));
  List2->clear();
  for (const std::string& name : outputs) List2->addItem(QString::fromStdString(name));
}

void frmSearchScript::Combo1_Click() {
  // The number before the ":" names the node.
  const std::string item = Combo1->currentText().toStdString();
  const size_t colon = item.find(':');
  if (colon == std::string::npos) return;
  // stoi throws when the part before the colon is no number or is too large; the view then stays
  // as it was. "12:sales--Load" gives 12.
  try {
    dispDefinition(std::stoi(item.substr(0, colon)));
  } catch (...) {
    platform::logCaught("reading the chosen definition number");
  }
}

void frmSearchScript::showThroughCombo(int idx) {
  if (idx < 1 || idx > Combo1->count()) return;
  Combo1->setCurrentIndex(idx - 1);
  Combo1_Click();
}

// ---------------------------------------------------------------- searches

bool frmSearchScript::call_from_searching_frm_search_nextCore(const std::string& sText) {
  if (shownIdx <= 0) return false;
  // This search gets the single view rather than the set of nodes, so it stays within the text on
  // display.
  PlainTextView view(RichTextBox1);
  return sts::selectNext(view, u16(sText), sts::searchStart(view));
}

bool frmSearchScript::call_from_searching_frm_search_next(const std::string& sText) {
  Texts texts(*this);
  return sts::searchNext(texts, u16(sText));
}

bool frmSearchScript::call_from_searching_frm_replace_next(const std::string& sText, const std::string& rpsText) {
  Texts texts(*this);
  return sts::replaceNext(texts, u16(sText), u16(rpsText));
}

bool frmSearchScript::call_from_searching_frm_replace_all(const std::string& sText, const std::string& rpsText) {
  Texts texts(*this);
  return sts::replaceAll(texts, u16(sText), u16(rpsText));
}

void frmSearchScript::report(bool found) {
  // The searches return whether they found something; only a miss brings up a message.
  if (!found) platform::msgBox("検索文字列存在しません", platform::vbOKOnly, "Kobix Studio確認メッセージ");
}

void frmSearchScript::Command1_Click() {
  report(call_from_searching_frm_replace_next(Text1->text().toStdString(), Text2->text().toStdString()));
}

void frmSearchScript::Command2_Click() {
  report(call_from_searching_frm_replace_all(Text1->text().toStdString(), Text2->text().toStdString()));
}

void frmSearchScript::Command3_Click() { report(call_from_searching_frm_search_next(Text1->text().toStdString())); }

// ---------------------------------------------------------------- closing

void frmSearchScript::Command5_Click() {
  // Saving works on the forms, and the text on display may hold edits that its form lacks.
  reflectDefinition(shownIdx);
  std::vector<int> changedNodes;
  std::vector<std::string> items;
  for (int i = 1; i <= nodeCount(); ++i)
    if (isChanged(i)) {
      // Both lists grow together, so entry k of the selection dialog stands for changedNodes[k].
      // With nodes 2 and 5 changed, entry 0 is node 2 and entry 1 is node 5.
      changedNodes.push_back(i);
      items.push_back(Combo1->itemText(i - 1).toStdString());
    }
  if (!changedNodes.empty()) {
    frmMyDialogSelect select(this);
    select.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    select.loadObject(items);
    platform::execModal(select);
    // Returning before disconnect() keeps this dialog open, with the edits and the change marks
    // intact.
    if (select.cancelIsPressed) return;
    // Saving forgets the node's results and updates its inputs and outputs;
    // the changes not chosen are dropped.
    for (size_t k = 0; k < changedNodes.size(); ++k)
      if (select.selected(static_cast<int>(k))) editors[changedNodes[k] - 1]->formSave();
  }
  disconnect();
}

// Closes the dialog and hides QObject's function of the same name. It calls done directly because
// reject() is overridden to run Command5_Click, which would ask about the changes again.
void frmSearchScript::disconnect() { QDialog::done(QDialog::Accepted); }

// Escape and the window's close button arrive here, so they too ask about unsaved changes.
void frmSearchScript::reject() { Command5_Click(); }

// ---------------------------------------------------------------- window

void frmSearchScript::TabStrip1_Click() {
  // Index 1 is the replace tab. Text1 and the search button stay visible on both tabs.
  const bool replace = TabStrip1->currentIndex() == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{Label2, Text2, Command1, Command2}) w->setVisible(replace);
}

bool frmSearchScript::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Text1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Returning true consumes the key, so the dialog does not handle Return a second time.
      Command3_Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmSearchScript::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutControls();
  // Kept on the topmost band at every resize.
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
    // Changing a window flag hides the window, so its visibility is read first and restored
    // afterwards.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown) show();
  }
}

void frmSearchScript::layoutControls() {
  // Sizes below the minimum are laid out as the minimum, which keeps the widths and heights below
  // from going negative.
  const int w = std::max(pixelsToTwips(width()), kSearchMinWidth);
  const int h = std::max(pixelsToTwips(height()), kSearchMinHeight);
  const int listLeft = w - kListWidth - 150;
  const int listLabelLeft = w - kListWidth;
  // The two lists share the height left after both labels and the gaps. At 9655 × 7450 each gets
  // (7450 - 1800 - 510 - 200) / 2 = 2470: the first runs from 2065 to 4535, the second from 4870
  // to 7340.
  const int listHeight = std::max(0, (h - kListLabelTop - 2 * kLabelHeight - 200) / 2);
  placeTwips(Label4, listLabelLeft, kListLabelTop, kListWidth, kLabelHeight);
  placeTwips(List1, listLeft, kListLabelTop + kLabelHeight + 10, kListWidth, listHeight);
  const int outLabelTop = kListLabelTop + kLabelHeight + 10 + listHeight + 70;
  placeTwips(Label5, listLabelLeft, outLabelTop, kListWidth, kLabelHeight);
  placeTwips(List2, listLeft, outLabelTop + kLabelHeight + 10, kListWidth, listHeight);
  placeTwips(Label3, 50, 1440, w - 100, kLabelHeight);
  const int comboLeft = 1200;
  placeTwips(Combo1, comboLeft, 1400, std::max(0, listLabelLeft - 100 - comboLeft), 315);
  // At the minimum width the text is 7005 wide and ends at 7055, 50 short of the lists at 7105.
  placeTwips(RichTextBox1, 50, kTextTop, std::max(0, w - kListWidth - 250), std::max(0, h - kTextTop - 500));
}

// ---------------------------------------------------------------- the flow window's command

namespace scriptsearch {

// Appends to scriptList without clearing it, which lets the recursion share one list. A module's
// scripts take the module's place in node order: script A, a module holding B, then script C give
// A, B, C. Null and invalid nodes are skipped, and so is a module without a sub-project.
void scriptSearchCore(ProjectFlow& flow, std::vector<qelNode*>& scriptList) {
  qelProject* project = flow.getProject();
  if (!project) return;
  for (int k = 1; k <= project->nNode(); ++k) {
    qelNode* node = project->getNode(k);
    if (!node || !node->isValid()) continue;
    if (node->capType == nodekind::Script) scriptList.push_back(node);
    if (node->capType == nodekind::Module)
      if (ProjectFlow* sub = ProjectFlow::subProjectOf(*node)) scriptSearchCore(*sub, scriptList);
  }
}

bool mnuScriptSearch(PrjFlow& flow) {
  std::vector<qelNode*> scriptList;
  scriptSearchCore(flow, scriptList);
  if (scriptList.empty()) {
    nodeservice::prtMessage("スクリプト定義を見つかりませんでした");
    return false;
  }
  frmSearchScript dialog(&flow);
  dialog.loadObject(scriptList);
  // The call returns when the dialog has closed. True therefore means that scripts were found and
  // offered, not that a change was saved.
  platform::execModal(dialog);
  return true;
}

}  // namespace scriptsearch
