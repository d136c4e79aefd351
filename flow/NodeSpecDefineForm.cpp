/*
 * Runs the editor window of script nodes, with a text box for the body, two grids for input and
 * output names, and buttons to save, run and view. formInit or formInitForCreateNewIcon starts an
 * empty definition without a node, while formLoad fills the window from a stored file. Both routes
 * end in setGUIData, which needs scriptType set beforehand because captions and grid headers
 * depend on it. Closing goes through closeEvent, which keeps the window's place for the next
 * editor and tells the flow window. Layout is computed in twips and converted to pixels for the
 * widgets.
 */
#include "flow/NodeSpecDefineForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

#include "execution/ScriptDefinitionFile.h"
#include "flow/IconNodeHooks.h"
#include "flow/NameGridEditor.h"
#include "flow/NodeSpecDefineFormEditing.h"
#include "flow/PrjFlow.h"
#include "model/NodeIOCommon.h"
#include "model/NodeServices.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "commonui/ShellGui.h"

using platform::named;
using platform::pixelsToTwips;
using platform::placeTwips;
using platform::twipsToPixels;
namespace sn = execution::scriptNode;

namespace {

constexpr int kSpecMinWidth = 9595, kSpecMinHeight = 5900;         // twips
constexpr int kDefaultWidth = 11895, kDefaultHeight = 6330;  // twips
constexpr int kGridWidth = 3000;
constexpr int kButtonWidth = 855, kButtonHeight = 345;
constexpr const char* kHint = "( 操作メニュー表示=Ctrl-M )";

bool knownType(int16_t t) { return t == sn::kSScript || t == sn::kScript || t == sn::kRScript; }

// A type other than S and R gets the plain script suffix, so an unknown type is not caught here;
// setGUIData checks knownType first.
const char* specCaptionSuffix(int16_t t) {
  return t == sn::kSScript ? " - Sスクリプト定義" : t == sn::kRScript ? " - Rスクリプト定義" : " - スクリプト定義";
}

const char* helpTopic(int16_t t) {
  return t == sn::kSScript ? "S-スクリプト" : t == sn::kRScript ? "R-スクリプト" : "スクリプト";
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = named(new QPushButton(QString::fromUtf8(caption), parent), name);
  b->setAutoDefault(false);
  return b;
}

void fillGrid(platform::FlexGrid* grid, const std::string& header, const std::vector<std::string>& names) {
  // One row for the header and one empty row after the names: two names give 4 rows, with the
  // names in rows 1 and 2 and row 3 blank.
  grid->setRows(static_cast<int>(names.size()) + 2);
  grid->setText(0, 1, header);
  for (size_t i = 0; i < names.size(); ++i) grid->setText(static_cast<int>(i) + 1, 1, names[i]);
  grid->setText(grid->Rows() - 1, 1, "");
}

}  // namespace

NodeSpecDefineForm::NodeSpecDefineForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("NodeSpecDefineForm");
  m_Label_bodyDefine = named(new QLabel(QStringLiteral("定義"), this), "m_Label_bodyDefine");
  m_TextBox_bodyDefine = named(new QPlainTextEdit(this), "m_TextBox_bodyDefine");
  m_TextBox_bodyDefine->setLineWrapMode(QPlainTextEdit::NoWrap);
  lblPosition = named(new QLabel(QStringLiteral("行 1"), this), "lblPosition");
  m_MSFlexGrid_inputName = named(new platform::FlexGrid(this), "m_MSFlexGrid_inputName");
  m_MSFlexGrid_outputName = named(new platform::FlexGrid(this), "m_MSFlexGrid_outputName");
  for (platform::FlexGrid* g : {m_MSFlexGrid_inputName, m_MSFlexGrid_outputName}) {
    // Header row only; column 1 is the one that fillGrid writes.
    g->setRows(1);
    g->setCols(2);
  }
  m_TextBox_inputNameInput = named(new QLineEdit(QStringLiteral("入力名を入力"), this), "m_TextBox_inputNameInput");
  m_TextBox_outputNameInput = named(new QLineEdit(QStringLiteral("出力名を入力"), this), "m_TextBox_outputNameInput");
  inputNames = new NameGridEditor(m_MSFlexGrid_inputName, m_TextBox_inputNameInput, this);
  outputNames = new NameGridEditor(m_MSFlexGrid_outputName, m_TextBox_outputNameInput, this);
  lblHint = named(new QLabel(QString::fromUtf8(kHint), this), "lblHint");
  Check1 = named(new QCheckBox(QStringLiteral("ウィンドウを最前面に表示"), this), "Check1");
  m_Button_help = button(this, "m_Button_help", "HELP");
  m_Button_Cancel = button(this, "m_Button_Cancel", "Cancel");
  m_Button_OK = button(this, "m_Button_OK", "OK");
  m_Button_reflect = button(this, "m_Button_reflect", "保存");
  m_Button_reflect->setToolTip(QStringLiteral("保存（Ctrl+S）"));
  m_Button_check = button(this, "m_Button_check", "構文チェック");
  // Hidden here and again in formLoad; layoutControls then gives its place to the run button.
  m_Button_check->hide();
  m_Button_run = button(this, "m_Button_run", "実行");
  m_Button_viewer = button(this, "m_Button_viewer", "結果表示");
  m_TextBox_name = named(new QLabel(this), "m_TextBox_name");
  // Serves as storage for the node name, which dataGetNodeName reads back.
  m_TextBox_name->hide();
  TimerProcessChecker = new QTimer(this);
  TimerProcessChecker->setInterval(100);

  connect(m_Button_OK, &QPushButton::clicked, this, [this] { m_Button_OK_Click(); });
  connect(m_Button_Cancel, &QPushButton::clicked, this, [this] { m_Button_Cancel_Click(); });
  connect(m_Button_reflect, &QPushButton::clicked, this, [this] { m_Button_reflect_Click(); });
  connect(m_Button_run, &QPushButton::clicked, this, [this] { m_Button_run_Click(); });
  connect(m_Button_viewer, &QPushButton::clicked, this, [this] { m_Button_viewer_Click(); });
  // scriptType is read at the click, so the help topic follows a definition loaded later.
  connect(m_Button_help, &QPushButton::clicked, this,
          [this] { Module2::showNodeHelp(helpTopic(scriptType), Check1->isChecked()); });
  connect(Check1, &QCheckBox::toggled, this, [this](bool on) { initGS::setWindowTopmost(*this, on); });
  connect(TimerProcessChecker, &QTimer::timeout, this, [this] { TimerProcessChecker_Timer(); });

  setMinimumSize(twipsToPixels(kSpecMinWidth), twipsToPixels(kSpecMinHeight));
  // Has to follow the connections: it checks Check1, and the toggled signal is what makes the
  // window topmost.
  initEnvSet();
  // Form_Load: no watcher, no external edit, no test run.
  TimerProcessChecker->stop();
  externalTextPath.clear();
  externalEditorProcess = 0;
  testRunDone = false;
  setUpBodyEditing();
}

NodeSpecDefineForm::~NodeSpecDefineForm() = default;

void NodeSpecDefineForm::initEnvSet() {
  fillGrid(m_MSFlexGrid_inputName, "", {});
  fillGrid(m_MSFlexGrid_outputName, "", {});
  // fillGrid leaves an empty name row; cutting back to one row leaves just the header until
  // setGUIData fills the grids.
  m_MSFlexGrid_inputName->setRows(1);
  m_MSFlexGrid_outputName->setRows(1);
  lblPosition->setText(QStringLiteral("行 1"));
  setTabOrder(m_TextBox_bodyDefine, m_MSFlexGrid_inputName);
  // The place the shell keeps for the editor.
  const float* kept = Module1::scriptEditorPlacement;
  // The array holds left, top, width and height in twips. The size counts when both parts are
  // above 0, the position when neither is negative; otherwise the defaults apply, each pair on its
  // own.
  const int w = kept[2] > 0 && kept[3] > 0 ? static_cast<int>(kept[2]) : kDefaultWidth;
  const int h = kept[2] > 0 && kept[3] > 0 ? static_cast<int>(kept[3]) : kDefaultHeight;
  const int left = kept[0] < 0 || kept[1] < 0 ? 1 : static_cast<int>(kept[0]);
  const int top = kept[0] < 0 || kept[1] < 0 ? 1 : static_cast<int>(kept[1]);
  move(twipsToPixels(left), twipsToPixels(top));
  // A kept width of 8000 is raised to 9595 here.
  resize(twipsToPixels(std::max(w, kSpecMinWidth)), twipsToPixels(std::max(h, kSpecMinHeight)));
  Check1->setChecked(true);
  // A window not yet shown gets its resize event at show, so the controls are placed directly.
  layoutControls();
}

// ---------------------------------------------------------------- new node

void NodeSpecDefineForm::formInitForCreateNewIcon(int16_t nodeType, float x, float y, const std::string& nodeName) {
  iconX = x;
  iconY = y;
  formInitCore(nodeType, nodeName);
}

void NodeSpecDefineForm::formInit(int16_t nodeType, const std::string& nodeName) { formInitCore(nodeType, nodeName); }

// Starts an empty editor with no target node and no file path. An unknown type is reported and
// leaves scriptType as it was.
void NodeSpecDefineForm::formInitCore(int16_t nodeType, const std::string& nodeName) {
  definitionPath.clear();
  if (knownType(nodeType))
    scriptType = nodeType;
  else
    NodeIOCommon::NodeIOCommon_showMessage("internal error : NodeSpecDefineForm::formInitCore()");
  m_targetNode = nullptr;
  setGUIData({}, {}, {}, nodeName, "");
  // Repeated because setGUIData returns before storing the name when scriptType is unknown.
  m_TextBox_name->setText(QString::fromStdString(nodeName));
}

// Saves a script that passes its input "table" on as "result", then closes the window. It relies
// on scriptType from formInit, since the body uses "=" for a plain script and "<-" for S and R.
// The headers are read back from the grids because fillGrid rewrites them.
void NodeSpecDefineForm::make_default_definition() {
  fillGrid(m_MSFlexGrid_inputName, m_MSFlexGrid_inputName->text(0, 1), {"table"});
  fillGrid(m_MSFlexGrid_outputName, m_MSFlexGrid_outputName->text(0, 1), {"result"});
  setBodyText(scriptType == sn::kScript ? "result=table;" : "result<-table;");
  saveDefinition(true);
  unloadForm();
}

// ---------------------------------------------------------------- loading

bool NodeSpecDefineForm::formLoad(const std::string& infoFilePath, const std::vector<std::string>& parentOutInfo,
                                  qelNode* targetNode) {
  testRunDone = false;
  // Both failure returns come before the window's contents are touched, so after false the former
  // definition still stands; just testRunDone has been reset.
  if (!platform::fileExists(infoFilePath)) return false;
  auto def = sn::readDefinitionFile(infoFilePath);
  if (!def) return false;
  definitionPath = infoFilePath;
  m_targetNode = targetNode;
  // An owner already set is kept. The cast gives null when the node's window is not a PrjFlow.
  if (targetNode && !myParentPrj) myParentPrj = dynamic_cast<PrjFlow*>(targetNode->getPrjFlow());
  parentOutInfoPath = parentOutInfo;
  // The icon's caption takes precedence over the name in the file, so the title shows the node's
  // present name.
  if (targetNode && targetNode->isValid()) def->name = targetNode->captionN();
  scriptType = def->type;
  // The list of empty strings fills the place of the input defaults, which setGUIData ignores.
  setGUIData(def->inputs, std::vector<std::string>(def->inputs.size()), def->outputs, def->name, def->body);

  m_Button_check->hide();
  const bool node = m_targetNode != nullptr;
  const bool script = scriptType == sn::kScript;
  // Without a node just OK and Cancel remain. Run and viewer also need a plain script, so S and R
  // nodes get the save button but not these two.
  m_Button_reflect->setVisible(node);
  m_Button_OK->show();
  m_Button_Cancel->show();
  m_Button_run->setVisible(node && script);
  m_Button_viewer->setVisible(node && script);
  if (node && script) m_Button_viewer->setEnabled(m_targetNode->HasResult());
  bodyLoaded();
  // setGUIData laid the window out before the buttons were shown or hidden, and their places
  // depend on that.
  layoutControls();
  return true;
}

void NodeSpecDefineForm::setGUIData(const std::vector<std::string>& inNames, const std::vector<std::string>&,
                                    const std::vector<std::string>& outNames, const std::string& name,
                                    const std::string& body) {
  if (!knownType(scriptType)) {
    NodeIOCommon::NodeIOCommon_showMessage("internal error : NodeSpecDefineForm::setGUIData()");
    return;
  }
  setWindowTitle(QString::fromStdString(name + specCaptionSuffix(scriptType)));
  lblHint->setText(QString::fromUtf8(kHint));
  fillGrid(m_MSFlexGrid_inputName, scriptType == sn::kSScript ? "環境変数名" : "入力データ名", inNames);
  fillGrid(m_MSFlexGrid_outputName, "出力結果名", outNames);
  m_TextBox_name->setText(QString::fromStdString(name));
  setBodyText(body);
  // fillGrid may have added rows, and layoutControls is what sets the height of each row.
  layoutControls();
}

// Gives the text with CR LF line ends: "a", LF, "b" in the box becomes "a", CR, LF, "b".
// setBodyText does the reverse.
std::string NodeSpecDefineForm::bodyText() const {
  std::string text = m_TextBox_bodyDefine->toPlainText().toStdString();
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Drops a CR only when an LF follows it, so a lone CR is passed on to the text box.
void NodeSpecDefineForm::setBodyText(const std::string& body) {
  std::string text;
  for (size_t i = 0; i < body.size(); ++i)
    if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) text += body[i];
  m_TextBox_bodyDefine->setPlainText(QString::fromStdString(text));
}

// ---------------------------------------------------------------- names

void NodeSpecDefineForm::getInputArgList(std::vector<std::string>& names, std::vector<std::string>& defaults,
                                         int& count) {
  names = inputNames->names();
  // One empty default per name keeps the two lists the same length.
  defaults.assign(names.size(), "");
  count = static_cast<int>(names.size());
}

void NodeSpecDefineForm::getOutputArgList(std::vector<std::string>& names, int& count) {
  names = outputNames->names();
  count = static_cast<int>(names.size());
}

// Changes the stored name and the title alone; the target node and its file are not touched. The
// result is always true.
bool NodeSpecDefineForm::setNodeName(const std::string& nodeName) {
  m_TextBox_name->setText(QString::fromStdString(nodeName));
  setWindowTitle(QString::fromStdString(nodeName + specCaptionSuffix(scriptType)));
  return true;
}

std::string NodeSpecDefineForm::dataGetNodeName() const { return m_TextBox_name->text().toStdString(); }

void NodeSpecDefineForm::dataGetNodeInputArg(int& count, std::vector<std::string>& names,
                                             std::vector<std::string>& defaults) {
  getInputArgList(names, defaults, count);
}

void NodeSpecDefineForm::dataGetNodeOutputArg(int& count, std::vector<std::string>& names) {
  getOutputArgList(names, count);
}

bool NodeSpecDefineForm::isSScript() const { return scriptType == sn::kSScript; }

// Asks the target node, not myParentPrj, so an editor for a new definition gives null even if an
// owner is set.
PrjFlow* NodeSpecDefineForm::getParentPrjFlow() const {
  return m_targetNode ? dynamic_cast<PrjFlow*>(m_targetNode->getPrjFlow()) : nullptr;
}

// With a target node the path comes from the node and the script type, not from the file that was
// loaded. Without one it is the path given to formLoad, or empty after formInitCore.
std::string NodeSpecDefineForm::nodeDefinitionPath() const {
  if (!m_targetNode) return definitionPath;
  switch (scriptType) {
    case sn::kSScript:
      return m_targetNode->myNodeSDefPathName();
    case sn::kRScript:
      return m_targetNode->myNodeRDefPathName();
    default:
      return m_targetNode->myNodeExpressionDefPathName();
  }
}

// ---------------------------------------------------------------- window

void NodeSpecDefineForm::disconnect() {
  // With the owner cleared, a later closeEvent no longer calls into the flow window.
  myParentPrj = nullptr;
  hide();
}

// Goes through the check box, whose toggled signal sets the window's state; a value equal to the
// present one changes nothing.
void NodeSpecDefineForm::set_disp_in_front(int16_t flg) { Check1->setChecked(flg != 0); }

void NodeSpecDefineForm::disp_in_front() {
  if (externalEditorRunning()) return;  // the external editor holds the text
  show();
  // show has no effect on a window that is already visible, so it is raised and activated as well.
  raise();
  activateWindow();
}

// Writes the option lines to fn, with type 0, key 0 and an empty caption when nd is null. False
// means that no lines could be made or that writing threw; lines written before the exception are
// not taken back.
bool NodeSpecDefineForm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  auto lines = sn::scriptOptionLines(infoFileName, nd ? nd->capType : 0, nd ? nd->key() : 0,
                                     nd ? nd->captionN() : std::string());
  if (!lines) return false;
  try {
    for (const auto& line : *lines) clsInfoReader::print_message(fn, line);
  } catch (...) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- buttons

void NodeSpecDefineForm::m_Button_OK_Click() {
  // After a failed save the window stays open with the text still in it.
  if (saveDefinition(true)) unloadForm();
}

void NodeSpecDefineForm::m_Button_Cancel_Click() {
  hide();
  // The result of a test run was made from text that was not kept.
  if (testRunDone && m_targetNode) m_targetNode->funForgetResult(false, false);
  unloadForm();
}

// Saves like OK but keeps the window open for further editing. The viewer button is enabled when
// the node has a result and is otherwise left as it was.
void NodeSpecDefineForm::m_Button_reflect_Click() {
  if (!saveDefinition(true)) return;
  nodeservice::prtMessage("編集中のスクリプトソースがアイコン情報として保存されました。");
  if (m_targetNode && m_targetNode->HasResult()) m_Button_viewer->setEnabled(true);
}

void NodeSpecDefineForm::m_Button_viewer_Click() {
  if (!m_targetNode) return;
  // A hook that is not installed tests false, and the click then does nothing.
  if (auto& view = iconNodeHooks().dataTableView) view(*m_targetNode, Check1->isChecked());
}

// ---------------------------------------------------------------- closing

void NodeSpecDefineForm::unloadForm() {
  hide();
  // Qt delivers a close event to a hidden widget too, so the work in closeEvent is still done
  // after hide.
  close();
}

void NodeSpecDefineForm::showEvent(QShowEvent* event) {
  // Hidden editors (runs, renames, name readers) never need the icon.
  if (!everShown) setWindowIcon(Module1::getAppIcon());
  everShown = true;
  QWidget::showEvent(event);
}

void NodeSpecDefineForm::closeEvent(QCloseEvent* event) {
  // Nothing is saved: the window's place is kept for the next editor.
  if (everShown && windowState() == Qt::WindowNoState) {
    // Same order as initEnvSet reads. An editor never shown, or one closed while minimized or
    // maximized, leaves the former values, so they describe a normal window.
    Module1::scriptEditorPlacement[0] = static_cast<float>(pixelsToTwips(x()));
    Module1::scriptEditorPlacement[1] = static_cast<float>(pixelsToTwips(y()));
    Module1::scriptEditorPlacement[2] = static_cast<float>(pixelsToTwips(width()));
    Module1::scriptEditorPlacement[3] = static_cast<float>(pixelsToTwips(height()));
  }
  TimerProcessChecker->stop();
  closeSearchDialog();
  call_from_searching_frm_disconnect();
  // The flow window's table of open editors forgets this one.
  if (myParentPrj) myParentPrj->destory_editwin_called(this);
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- layout

void NodeSpecDefineForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutControls();
}

// Places the controls from the window's present size; it has to run again whenever buttons are
// shown or hidden or grid rows change. A minimized window is skipped, and its open grid edits stay
// uncommitted.
void NodeSpecDefineForm::layoutControls() {
  if (isMinimized()) return;
  // An edit in progress is taken into its grid before the grids and edit boxes change size.
  commitGridEdits();
  const int w = pixelsToTwips(width()), h = pixelsToTwips(height());
  // Buttons start 450 above the lower edge and are 345 high, which leaves 105 below them.
  const int bottom = h - 450;
  int left = w - kButtonWidth - 100;
  placeTwips(m_Button_Cancel, left, bottom, kButtonWidth, kButtonHeight);
  // Works from right to left in steps of 955. At width 11895 Cancel is at 10940, OK at 9985 and
  // the save button at 9030.
  for (QPushButton* b : {m_Button_OK, m_Button_reflect, m_Button_check, m_Button_run}) {
    // isHidden tells whether the button itself was hidden; isVisible would be false for every
    // button while the window is not yet shown.
    const bool shown = !b->isHidden();
    const int at = left - kButtonWidth - 100;
    placeTwips(b, at, bottom, kButtonWidth, kButtonHeight);
    // A hidden button does not advance left, so the next one takes its place: check and run both
    // land on 8075 in the example. Run always advances, which keeps the viewer button at 7120
    // whether or not run is shown.
    if (shown || b == m_Button_run) left = at;
  }
  placeTwips(m_Button_viewer, left - kButtonWidth - 100, bottom, kButtonWidth, kButtonHeight);
  placeTwips(m_Button_help, w - 975, 60, kButtonWidth, kButtonHeight);
  placeTwips(m_Label_bodyDefine, 120, 120, 600, 255);
  placeTwips(lblHint, 840, 120, 3000, 255);
  // The lower limit of 3900 keeps the box clear of the hint, which ends at 840 + 3000 = 3840.
  placeTwips(Check1, std::max(3900, w - 975 - 3100), 90, 3000, 300);
  const int bodyLeft = 120, bodyTop = 120 + 255 + 100;
  const int labelHeight = 255;
  // The 400 covers the margins and the gap to the grids: width 11895 gives a body of 8495, and the
  // grids run from 8721 to 11721.
  const int bodyWidth = std::max(0, w - kGridWidth - 400);
  const int bodyHeight = std::max(0, h - bodyTop - labelHeight - 300);
  placeTwips(m_TextBox_bodyDefine, bodyLeft, bodyTop, bodyWidth, bodyHeight);
  const int gridLeft = bodyLeft + bodyWidth + 106;
  // Two grids and the gap of 105 fill the height of the body: 5300 gives 2597 each, 5299 in all.
  // The lower limits of 0 keep sizes from going negative.
  const int gridHeight = std::max(0, (bodyHeight - 105) / 2);
  placeTwips(m_MSFlexGrid_inputName, gridLeft, bodyTop, kGridWidth, gridHeight);
  placeTwips(m_MSFlexGrid_outputName, gridLeft, bodyTop + gridHeight + 105, kGridWidth, gridHeight);
  // Rows as high as the edit boxes, the column and the boxes as wide as the
  // grid less 400.
  for (auto* e : {inputNames, outputNames}) {
    // The box's preferred height follows its font, with 255 as the least row height.
    const int rowHeight = std::max(pixelsToTwips(e->box()->sizeHint().height()), 255);
    for (int r = 0; r < e->grid()->Rows(); ++r) e->grid()->setRowHeight(r, rowHeight);
    e->grid()->setColWidth(1, std::max(0, kGridWidth - 400));
    e->box()->resize(twipsToPixels(std::max(0, kGridWidth - 400)), twipsToPixels(rowHeight));
  }
  placeTwips(lblPosition, bodyLeft, bodyTop + bodyHeight + 90, 1500, labelHeight);
}
