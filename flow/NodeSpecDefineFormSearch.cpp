// The script editor as the owner of the find-and-replace dialog: searches
// and replaces in the body, asking once before going back to its start.
#include <QPlainTextEdit>
#include <QString>

#include "flow/NodeSpecDefineForm.h"
#include "flow/NodeSpecDefineFormEditing.h"
#include "flow/PlainTextView.h"
#include "platform/MsgBox.h"
#include "platform/qt/QtText.h"

namespace sts = scripttextsearch;

namespace {

bool askFromStart() {
  return platform::msgBox("文章の最後に達しました．最初から検索しますか？", platform::vbYesNo,
                          "Kobix Studio確認メッセージ") == platform::vbYes;
}

using platform::qtext::u16;

}  // namespace

bool NodeSpecDefineForm::call_from_searching_frm_search_next(const std::string& sText) {
  PlainTextView body(m_TextBox_bodyDefine);
  return sts::searchNext(body, u16(sText), askFromStart);
}

bool NodeSpecDefineForm::call_from_searching_frm_replace_next(const std::string& sText, const std::string& rpsText) {
  PlainTextView body(m_TextBox_bodyDefine);
  return sts::replaceNext(body, u16(sText), u16(rpsText), askFromStart);
}

bool NodeSpecDefineForm::call_from_searching_frm_replace_all(const std::string& sText, const std::string& rpsText) {
  PlainTextView body(m_TextBox_bodyDefine);
  return sts::replaceAll(body, u16(sText), u16(rpsText), askFromStart);
}

void NodeSpecDefineForm::call_from_searching_frm_disconnect() {
  if (editing) editing->search = nullptr;
}
