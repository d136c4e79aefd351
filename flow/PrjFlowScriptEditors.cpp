// The script editors of a flow window: the slot table that keeps one editor
// per node, opening an editor on a node, and the commands that make new
// script nodes through an unshown editor.
#include <QLabel>
#include <string>

#include "flow/FlowCommands.h"
#include "flow/IconNodeHooks.h"
#include "flow/NodeSpecDefineForm.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "model/CapType.h"
#include "model/qelNode.h"
#include "system/SystemParameters.h"

namespace {

// The caption after the editor's name label, by node kind.
const char* editorCaptionSuffix(int32_t kind) {
  switch (kind) {
    case nodekind::SScript:
      return " - S-スクリプト定義";
    case nodekind::RScript:
      return " - R-スクリプト定義";
    default:
      return " - スクリプト定義";
  }
}

void setEditorCaption(NodeSpecDefineForm& editor, int32_t kind) {
  // An editor without a name label gets the suffix alone as its title.
  const QString name = editor.m_TextBox_name ? editor.m_TextBox_name->text() : QString();
  editor.setWindowTitle(name + QString::fromUtf8(editorCaptionSuffix(kind)));
}

// An editor of the table: a window of its own, deleted when it closes.
NodeSpecDefineForm* newEditor() {
  auto* editor = new NodeSpecDefineForm();
  editor->setAttribute(Qt::WA_DeleteOnClose);
  return editor;
}

}  // namespace

// True means that the editor now holds a slot for this node. False has two meanings: for a null
// node the editor was still stored, while for a node that already has an editor the one passed in
// was not stored and stays the caller's to delete.
bool PrjFlow::registerScriptEditor(NodeSpecDefineForm* editor, qelNode* node) {
  m_scriptEditors.growWhenFull();
  if (!node) {
    editor->myParentPrj = this;
    // The tag -1 marks an editor that has no node yet, so several of them can stand in the table
    // side by side.
    editor->myParentPrj_index = static_cast<int16_t>(m_scriptEditors.append(editor, -1));
    return false;
  }
  const auto key = static_cast<int16_t>(node->key());
  // Slots count from 1, so a result of 0 means that no editor holds this key. The key is narrowed
  // to 16 bits first because the tags have that width.
  if (const int open = m_scriptEditors.find([key](NodeSpecDefineForm*, int16_t tag) { return tag == key; })) {
    m_scriptEditors.editor(open)->disp_in_front();
    return false;
  }
  editor->myParentPrj = this;
  editor->myParentPrj_index = static_cast<int16_t>(m_scriptEditors.store(editor, key));
  return true;
}

NodeSpecDefineForm* PrjFlow::get_editwin_by_vnode(const qelNode* node) const {
  // Without this test a null node would match an editor whose m_targetNode is still null.
  if (!node) return nullptr;
  return m_scriptEditors.editor(
      m_scriptEditors.find([node](NodeSpecDefineForm* e, int16_t) { return e->m_targetNode == node; }));
}

// Matches by target node or by tag, so it also finds an editor stored under -1 whose m_targetNode
// was set later.
void PrjFlow::destory_editwin_by_vnode(qelNode* node) {
  if (!node) return;
  const auto key = static_cast<int16_t>(node->key());
  const int slot = m_scriptEditors.find(
      [node, key](NodeSpecDefineForm* e, int16_t tag) { return e->m_targetNode == node || tag == key; });
  if (!slot) return;
  NodeSpecDefineForm* editor = m_scriptEditors.editor(slot);
  // The slot is emptied before the form unloads; a call of destory_editwin_called during the
  // closing then finds no slot and returns.
  m_scriptEditors.empty(slot);
  editor->disconnect();
  editor->unloadForm();
}

void PrjFlow::destory_editwin_called(NodeSpecDefineForm* editor) {
  const int slot = m_scriptEditors.slotOf(editor);
  if (!slot) return;
  m_scriptEditors.empty(slot);
  // Usually called from the editor's own closing; deleted once control is
  // back in the event loop.
  editor->hide();
  editor->deleteLater();
}

// Uses the same order as destory_editwin_by_vnode: take the pointer, empty the slot, then
// disconnect and unload.
void PrjFlow::unloadScriptEditors() {
  for (int i = 1; i <= m_scriptEditors.count(); ++i) {
    NodeSpecDefineForm* editor = m_scriptEditors.editor(i);
    if (!editor) continue;
    m_scriptEditors.empty(i);
    editor->disconnect();
    editor->unloadForm();
  }
}

void PrjFlow::openScriptEditor(qelNode& node) {
  if (!nodekind::isScriptKind(node.capType)) return;
  NodeSpecDefineForm* editor = newEditor();
  // Refusal means that the node's open editor was just brought to the front, so the new one, never
  // shown, can be deleted directly.
  if (!registerScriptEditor(editor, &node)) {
    delete editor;
    return;
  }
  // An editor that cannot load its definition must not hold the node's slot.
  if (!editor->formLoad(node.scriptDefinitionPath(), {}, &node)) {
    destory_editwin_called(editor);
    return;
  }
  setEditorCaption(*editor, node.capType);
  editor->set_disp_in_front(Module1::scriptEditorOnTop);
  editor->formShow();
}

void PrjFlow::createScriptIcon(int16_t editorType, double x, double y, const std::string& name) {
  NodeSpecDefineForm* editor = newEditor();
  editor->formInitForCreateNewIcon(editorType, static_cast<float>(x), static_cast<float>(y), name);
  // The result is ignored on purpose: with a null node it is false even though the editor was
  // stored.
  registerScriptEditor(editor, nullptr);
  setEditorCaption(*editor, editorType == 1 ? nodekind::SScript : editorType == 3 ? nodekind::RScript : nodekind::Script);
  editor->make_default_definition();
}

void PrjFlow::mnuCreateIconScript02(double x, double y) { createScriptIcon(2, x, y, "Script"); }
void PrjFlow::mnuCreateIconSScript02(double x, double y) { createScriptIcon(1, x, y, "SScript"); }
void PrjFlow::mnuCreateIconRScript02(double x, double y) { createScriptIcon(3, x, y, "RScript"); }

namespace flow {

void installScriptEditorCommands() {
  iconNodeHooks().openScriptEditor = [](PrjFlow& f, qelNode& node) { f.openScriptEditor(node); };
  auto& fc = flowCommands();
  // The earlier handler is copied before the member is replaced; calling through the member itself
  // would make the new handler call itself endlessly.
  auto previous = fc.menuCommand;
  fc.menuCommand = [previous](PrjFlow& f, const std::string& command, int arg) {
    double x = 0, y = 0;
    f.getMenuPosition(x, y);
    if (command == "mnuCreateIconScript") return f.mnuCreateIconScript02(x, y);
    if (command == "mnuCreateIconSScript") return f.mnuCreateIconSScript02(x, y);
    if (command == "mnuCreateIconRScript") return f.mnuCreateIconRScript02(x, y);
    if (command == "mnuNodeEdit") {
      qelNode* node = f.getQelNode(f.curIcon());
      if (node && node->isValid() && nodekind::isScriptKind(node->capType)) {
        // Set before the editor opens, so the project counts as changed even if the user alters
        // nothing there. A node that is not a valid script node falls through to the earlier
        // handler.
        f.EditFLG = true;
        return f.openScriptEditor(*node);
      }
    }
    if (previous) previous(f, command, arg);
  };
  installNodeCommands();
}

}  // namespace flow
