/*
 * Joins a dialog's controls to its setup: takes over a node's input with its saved settings, fills
 * the combo boxes and runs the parent editor, a combo box laid over a grid cell. The editor is
 * opened on the current row, and a later commit writes its text into the current cell and hides
 * it; its visibility tells whether an edit is open.
 */
#include "dialogs/analysis/RuleFormParts.h"

#include <QComboBox>

#include "dialogs/analysis/RuleDialogParts.h"
#include "dialogs/analysis/RuleSetup.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace ruleform {

namespace {
using platform::qtext::q;
}  // namespace

bool takeInput(nodedlg::DialogState& state, NodeIOData* data, const std::string& tName, bool parflg,
               const std::function<void(const nodedlg::TableInfo&)>& bind,
               const std::function<void(const clsInfoReader&)>& fromInfo,
               const std::function<void(const std::string&)>& fromPositional) {
  state.parflg = parflg;
  state.inputData = data;
  nodedlg::TableInfo table;
  if (!nodedlg::readTableInfo(data, table)) return false;
  state.table = table;
  state.infoPath = tName;
  // Binding comes before the restore, because a setup such as AssocSetup resets its column flags
  // when bound and would wipe restored choices.
  bind(table);
  if (nodedlg::savedFileFits(tName, table)) nodedlg::restoreSavedFile(tName, fromInfo, fromPositional);
  return true;
}

void fillCombos(QComboBox* parentEditor, QComboBox* outputOption, const std::vector<std::string>& names,
                const std::string& option) {
  if (parentEditor->count() != static_cast<int>(names.size()) + 1) analysisdlg::fillParentItems(*parentEditor, names);
  if (outputOption->count() == 0)
    for (const auto& o : ruledlg::kOutputOptions) outputOption->addItem(q(o));
  const int i = outputOption->findText(q(option));
  if (i >= 0) outputOption->setCurrentIndex(i);
}

void openParentEditor(QComboBox* editor, platform::FlexGrid& g, int col) {
  // The grid's position is in pixels and its cell offsets are in twips, so the position is
  // converted before adding.
  platform::placeTwips(editor, g.x() * platform::kTwipsPerPixel + g.CellLeft(),
                       g.y() * platform::kTwipsPerPixel + g.CellTop(), g.CellWidth(), g.CellHeight());
  const int i = editor->findText(q(g.text(g.Row(), col)));
  editor->setCurrentIndex(i >= 0 ? i : 0);
  editor->show();
  editor->raise();
}

void commitParentEditor(QComboBox* editor, platform::FlexGrid& g, int col) {
  if (!editor->isVisible()) return;
  // The text is dropped when the current cell is a heading or has moved to another column.
  if (g.Row() >= 1 && g.Col() == col) g.setText(g.Row(), col, editor->currentText().toStdString());
  editor->hide();
}

bool oneCellSelected(const platform::FlexGrid& g) {
  return g.Col() == g.ColSel() && g.Row() == g.RowSel() && g.Row() >= 1;
}

}  // namespace ruleform
