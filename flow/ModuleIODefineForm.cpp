/*
 * Edits the input or output names of a module and carries them into the flows. formLoad remembers
 * the node and the file path and fills the grid; the NameGridEditor then handles typing. OK stores
 * the open edit, checks the names and calls reflection, which writes the file first and then
 * applies the names to the node, its sub-project and the module node. The type, 1 for inputs and 2
 * for outputs, selects the branch in both the display and the applying step.
 */
#include "flow/ModuleIODefineForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <filesystem>
#include <set>

#include "flow/NameGridEditor.h"
#include "model/ModuleDefinitionFiles.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "commonui/ShellGui.h"

using platform::named;
using platform::pixelsToTwips;
using platform::placeTwips;

ModuleIODefineForm::ModuleIODefineForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ModuleIODefineForm");
  m_grid = named(new platform::FlexGrid(this), "MSFlexGrid1");
  m_grid->setRows(1);
  m_grid->setCols(2);
  m_edit = named(new QLineEdit(this), "Text1");
  m_edit->setText(QStringLiteral("入力名を入力"));
  m_ok = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
  m_cancel = named(new QPushButton(QStringLiteral("キャンセル"), this), "CancelButton");
  m_help = named(new QPushButton(QStringLiteral("ヘルプ"), this), "HelpButton");
  m_help->hide();
  connect(m_ok, &QPushButton::clicked, this, [this] { okClicked(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { hide(); reject(); });
  // Only printable characters open a name; Enter stores without moving on;
  // Delete is ignored with Shift alone held.
  NameGridEditor::Rules rules;
  rules.controlKeysEdit = false;
  rules.enterMovesDown = false;
  rules.deleteBlockedBy = Qt::ShiftModifier;
  // The editor occupies the grid's event call-backs, so assigning one of them here as well would
  // cut the editor off from that event.
  m_names = new NameGridEditor(m_grid, m_edit, rules, this);
  setWindowIcon(Module1::getAppIcon());
  resize(platform::twipsToPixels(3090), platform::twipsToPixels(3405));
}

bool ModuleIODefineForm::formLoad(qelNode* node, const std::string& definePath) {
  std::string path = definePath;
  if (!platform::fileExists(path) && node) path = node->myNodeModuleIODefPathName();
  // Path and node are kept before the read, so they are set even when the result is false and the
  // grid stays as it was.
  m_path = path;
  m_targetNode = node;
  int type = 0;
  std::vector<std::string> names;
  if (!moduledef::readModuleIOFile(path, type, names)) return false;
  setGUIData(names, type);
  return true;
}

void ModuleIODefineForm::setGUIData(const std::vector<std::string>& names, int type) {
  m_type = type;
  if (type == 1) {
    setWindowTitle(QStringLiteral("モジュール入力名定義"));
  } else if (type == 2) {
    setWindowTitle(QStringLiteral("モジュール出力名定義"));
  } else {
    platform::msgBox("internal error : ModuleIODefineForm::setGUIData()");
    return;
  }
  // One row for the header and one empty row for a new name: 3 names give 5 rows, with names in
  // rows 1 to 3 and row 4 blank.
  m_grid->setRows(static_cast<int>(names.size()) + 2);
  m_grid->setText(0, 1, type == 1 ? "入力名" : "出力名");
  for (size_t i = 0; i < names.size(); ++i) m_grid->setText(static_cast<int>(i) + 1, 1, names[i]);
  m_grid->setText(m_grid->Rows() - 1, 1, "");
}

bool ModuleIODefineForm::dataSaveToFile(const std::string& path, const std::vector<std::string>& names, int type) {
  return moduledef::writeModuleIOFile(path, names, type);
}

bool ModuleIODefineForm::createInitIOFile(const std::string& path, int type) {
  return moduledef::createInitIOFile(path, type);
}

// Reads the grid alone; text still in the open edit box is missing until commit has run.
std::vector<std::string> ModuleIODefineForm::dataGetNodeIoArg() const { return m_names->names(); }

// ---------------------------------------------------------------- OK

void ModuleIODefineForm::okClicked() {
  // Brings a name still being typed into the grid, so that the checks below see it.
  m_names->commit();
  std::vector<std::string> names;
  for (int r = 1; r < m_grid->Rows(); ++r) {
    const std::string name = m_grid->text(r, 1);
    if (name.empty()) continue;
    if (name.find(' ') != std::string::npos || name.find(',') != std::string::npos) {
      platform::msgBox("'" + name + "' " + "にスペース，またはカンマが含まれています。");
      return;
    }
    names.push_back(name);
  }
  // A set drops repeats, so "a", "b", "a" shrinks from 3 to 2 and is refused.
  if (std::set<std::string>(names.begin(), names.end()).size() < names.size()) {
    platform::msgBox("入力名がユニークではありません。");
    return;
  }
  if (names.empty()) {
    platform::msgBox("入力名は1つ以上必要です。");
    return;
  }
  reflection();
  accept();
}

void ModuleIODefineForm::reflection() {
  const std::vector<std::string> names = dataGetNodeIoArg();
  // The flows change only after the file has been written, so a failed write leaves them with
  // their old names.
  if (!dataSaveToFile(m_path, names, m_type)) return;
  applyToFlows(m_targetNode, names, m_type, true);
}

void ModuleIODefineForm::applyToFlows(qelNode* target, const std::vector<std::string>& names, int type,
                                      bool deleteLoopFile) {
  if (!target) return;
  NodeFlowWindow* flow = target->getPrjFlow();
  // Null when the flow is not a ProjectFlow; the names are then applied without registering the
  // node as the flow's input or output.
  auto* sub = dynamic_cast<ProjectFlow*>(flow);
  qelNode* module = flow ? flow->getModuleNode() : nullptr;
  if (type == 1) {
    // What enters the module leaves its input node, so the same names are the node's outputs and
    // the module node's inputs.
    target->myIoMatchInfo->setIOInfoOutput(names);
    if (module) {
      module->myIoMatchInfo->setIOInfoInput(names);
      const std::string lpr = module->myNodeLoopParameterPathName();
      std::error_code ec;
      // The error code overload keeps a missing or locked file from throwing.
      if (deleteLoopFile && !lpr.empty()) std::filesystem::remove(lpr, ec);
    }
    if (sub) sub->input_from_outside = target;
    // Matching relies on the names set above, and the arrows are redrawn after it so that they
    // show the new matches.
    target->tryChildrenAutoNodeIOMatch();
    if (flow) flow->reCreateAllArrow();
    if (module) module->tryAutoNodeIOMatch();
  } else if (type == 2) {
    // The output node passes its data through, so its inputs and outputs carry the same names,
    // which are also the module node's outputs.
    target->myIoMatchInfo->setIOInfoInput(names);
    target->myIoMatchInfo->setIOInfoOutput(names);
    if (module) module->myIoMatchInfo->setIOInfoOutput(names);
    if (sub) sub->output_to_outside = target;
    target->tryChildrenAutoNodeIOMatch();
    if (flow) flow->reCreateAllArrow();
    // Here the module's outputs changed, so the nodes after it are matched again; for type 1 its
    // own inputs are matched instead.
    if (module) module->tryChildrenAutoNodeIOMatch();
  }
  // The module node lies in a flow of its own, whose arrows are redrawn separately from those of
  // the sub-project.
  if (module && module->getPrjFlow()) module->getPrjFlow()->reCreateAllArrow();
}

// ---------------------------------------------------------------- layout

void ModuleIODefineForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (isMinimized()) return;
  int w = pixelsToTwips(width()), h = pixelsToTwips(height());
  if (h < 3405 || w < 3090) {
    // Growing to the minimum size brings another resize event, which does the layout; this pass
    // stops here.
    resize(platform::twipsToPixels(std::max(w, 3090)), platform::twipsToPixels(std::max(h, 3405)));
    return;
  }
  placeTwips(m_ok, w - 2850, h - 450, 855, 345);
  placeTwips(m_cancel, w - 1890, h - 450, 855, 345);
  placeTwips(m_help, w - 930, h - 450, 855, 345);
  const int left = 120, top = 120;
  const int gw = std::max(0, w - 195), gh = std::max(0, h - 1065);
  placeTwips(m_grid, left, top, gw, gh);
  const int rowHeight = std::max(pixelsToTwips(m_edit->sizeHint().height()), 255);
  for (int r = 0; r < m_grid->Rows(); ++r) m_grid->setRowHeight(r, rowHeight);
  m_grid->setColWidth(1, std::max(0, gw - 400));
  // The edit box was placed for the old cell geometry, so it is closed instead of being left in
  // the wrong place.
  m_edit->hide();
}
