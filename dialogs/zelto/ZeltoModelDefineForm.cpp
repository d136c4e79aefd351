/*
 * Edits one model text and saves it to a node's file, a plain model file or a new icon. A form
 * starts either with formInit and formShowForCreateIcon, or with formLoad and formShow;
 * createIcon_ and node_ record which case holds. OK and 適用 both go through tryGUIDataSaveToFile,
 * which picks the target from those two members. The form is not modal, so a node or flow can
 * disappear while it is open, and both are checked again at saving time.
 */
#include "dialogs/zelto/ZeltoModelDefineForm.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <filesystem>

#include "flow/IconCreation.h"
#include "flow/PrjFlow.h"
#include "model/NodeIOCommon.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"
#include "commonui/ShellGui.h"
#include "platform/qt/Twips.h"

namespace {

constexpr int kButtonWidth = 855;
constexpr int kButtonHeight = 375;
constexpr int kHelpTop = 120;
constexpr const char* kSaveError = "internal error : ZeltoModelDefineForm::tryGUIDataSaveToFile()";

// Takes twips and gives pixels. Negative sizes become 0, which matters when resizeEvent subtracts
// margins from a very small window.
QRect twipRect(int left, int top, int width, int height) {
  return QRect(left / platform::kTwipsPerPixel, top / platform::kTwipsPerPixel, std::max(width, 0) / platform::kTwipsPerPixel, std::max(height, 0) / platform::kTwipsPerPixel);
}

}  // namespace

ZeltoModelDefineForm::ZeltoModelDefineForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ZeltoModelDefineForm"));
  setWindowTitle(QStringLiteral("Sabrelモデル定義"));
  setSizeGripEnabled(true);
  setModal(false);

  m_Label_name = new QLabel(QStringLiteral("名前"), this);
  m_Label_name->setObjectName(QStringLiteral("m_Label_name"));
  m_Label_name->setGeometry(twipRect(120, 120, 1215, 255));
  // The name is a label, so the user cannot type it; it comes from formInit or formLoad.
  m_TextBox_name = new QLabel(this);
  m_TextBox_name->setObjectName(QStringLiteral("m_TextBox_name"));
  m_TextBox_name->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_TextBox_name->setGeometry(twipRect(120, 420, 4215, 315));
  m_Label_bodyDefine = new QLabel(QStringLiteral("定義"), this);
  m_Label_bodyDefine->setObjectName(QStringLiteral("m_Label_bodyDefine"));
  m_Label_bodyDefine->setGeometry(twipRect(120, 900, 1215, 255));

  m_TextBox_bodyDefine = new QPlainTextEdit(this);
  m_TextBox_bodyDefine->setObjectName(QStringLiteral("m_TextBox_bodyDefine"));
  m_TextBox_bodyDefine->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_TextBox_bodyDefine->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_TextBox_bodyDefine->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont fixed(QStringLiteral("ＭＳ ゴシック"));
  fixed.setPointSizeF(11.25);
  // If the named font is not installed, the hint makes Qt look for another monospaced one.
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFixedPitch(true);
  m_TextBox_bodyDefine->setFont(fixed);

  auto button = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, which lets Enter press one of them; this turns
    // that off.
    b->setAutoDefault(false);
    return b;
  };
  m_Button_OK = button("m_Button_OK", QStringLiteral("OK"));
  m_Button_Cancel = button("m_Button_Cancel", QStringLiteral("Cancel"));
  m_Button_reflect = button("m_Button_reflect", QStringLiteral("適用"));
  m_Button_help = button("m_Button_help", QStringLiteral("HELP"));
  m_Button_help->setGeometry(twipRect(0, kHelpTop, kButtonWidth, kButtonHeight));
  connect(m_Button_OK, &QPushButton::clicked, this, [this] { m_Button_OK_Click(); });
  connect(m_Button_Cancel, &QPushButton::clicked, this, [this] { hide(); });
  connect(m_Button_reflect, &QPushButton::clicked, this, [this] { m_Button_reflect_Click(); });
  connect(m_Button_help, &QPushButton::clicked, this, [] { Module2::showNodeHelp("Sabrelモデル", true); });

  // "OK" unloads the form.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(7335 / platform::kTwipsPerPixel, 5730 / platform::kTwipsPerPixel);
  createIcon_ = false;
  setWindowIcon(Module1::getAppIcon());
}

void ZeltoModelDefineForm::formInit(const std::string& name) { setGUIData(name, ""); }

void ZeltoModelDefineForm::formShow() { show(); }

// Without a given flow the active one is used, and if there is none iconFlow_ stays null and
// saving fails at the icon step. 適用 is disabled because each successful save in this mode makes
// another icon; OK saves once and closes.
void ZeltoModelDefineForm::formShowForCreateIcon(float x, float y, PrjFlow* flow) {
  createIcon_ = true;
  iconX_ = x;
  iconY_ = y;
  if (!flow) {
    auto& active = nodeServices().activeEditProjectFlow;
    flow = active ? dynamic_cast<PrjFlow*>(active()) : nullptr;
  }
  iconFlow_ = flow;
  m_Button_reflect->setEnabled(false);
  show();
}

// The limit counts UTF-16 units, not bytes. A text of 1048576 units is accepted; with one more,
// the first 1048576 are still put in the box, but the answer is false.
bool ZeltoModelDefineForm::setGUIData(const std::string& name, const std::string& body) {
  m_TextBox_name->setText(QString::fromStdString(name));
  const QString text = QString::fromStdString(body);
  m_TextBox_bodyDefine->setPlainText(text.left(kBodyCapacity));
  if (text.size() > kBodyCapacity) {
    shellHooks::prtMessage("Sabrelモデル " + name + " の定義は大きすぎて処理できません。");
    return false;
  }
  return true;
}

void ZeltoModelDefineForm::getGUIData(std::string& name, std::string& body) const {
  name = m_TextBox_name->text().toStdString();
  body = m_TextBox_bodyDefine->toPlainText().toStdString();
}

// The key and flow are kept beside the node pointer so that liveNode can test the pointer later.
// Without a node the name is the file name without its extension: "plan.sbm" gives "plan".
bool ZeltoModelDefineForm::formLoad(const std::string& modelFile, qelNode* node) {
  modelFile_ = modelFile;
  node_ = node;
  nodeKey_ = node ? node->key() : 0;
  nodeFlow_ = node ? dynamic_cast<PrjFlow*>(node->getPrjFlow()) : nullptr;
  std::optional<zeltomodel::ModelText> text = zeltomodel::readModelFile(modelFile);
  if (!text) return false;
  fileForm_ = *text;
  const std::string name = node ? node->captionN() : std::filesystem::path(modelFile).stem().string();
  return setGUIData(name, text->body);
}

PrjFlow* ZeltoModelDefineForm::getParentPrjFlow() const {
  qelNode* node = liveNode();
  return node ? dynamic_cast<PrjFlow*>(node->getPrjFlow()) : nullptr;
}

// node_ may dangle, so it is only compared here, never dereferenced. nodeFlow_ turns null when its
// window is destroyed; otherwise the project must still hold this very pointer under the
// remembered key.
qelNode* ZeltoModelDefineForm::liveNode() const {
  if (!node_ || !nodeFlow_) return nullptr;
  qelProject* project = nodeFlow_->getProject();
  return project && project->getNode(nodeKey_) == node_ ? node_ : nullptr;
}

bool ZeltoModelDefineForm::fail(const std::string& message) {
  platform::msgBox(message);
  return false;
}

// Checks the node and both texts before anything is changed. Each false answer leaves the text in
// the form, so the user can try again.
bool ZeltoModelDefineForm::tryGUIDataSaveToFile() {
  qelNode* node = nullptr;
  if (node_) {
    // a node whose project has gone has no model file to write
    node = liveNode();
    if (!node) {
      NodeIOCommon::NodeIOCommon_showMessage(kSaveError);
      return false;
    }
    // The path is asked from the node at each save, replacing the one given to formLoad.
    modelFile_ = node->myNodeZeltoModelDefPathName();
  }
  std::string name, body;
  getGUIData(name, body);
  if (name.empty()) return fail("名前が入力されていません。");
  if (body.empty()) return fail("内容定義が入力されていません。");

  std::string target = modelFile_;
  zeltomodel::ModelText text = fileForm_;
  if (createIcon_) {
    // the new icon's model goes through a temp file of the temp folder
    target = Module2::getTempFileName();
    // No file was read for a new icon, so there is no earlier file form to keep.
    text = zeltomodel::ModelText{};
  } else {
    if (target.empty()) return false;
    if (node) {
      node->setCaptionN(name);
      // Results made with the earlier model text no longer match, so the node drops them.
      node->funForgetResult(false, false);
      if (PrjFlow* flow = dynamic_cast<PrjFlow*>(node->getPrjFlow())) {
        iconcreate::RefreshIcon(*flow);
        flow->reCreateAllArrow();
      }
    }
  }
  text.body = body;
  if (target.empty() || !zeltomodel::writeModelFile(target, text)) {
    NodeIOCommon::NodeIOCommon_showMessage(kSaveError);
    std::error_code ec;
    // Only the temp file is removed after a failed write; in the other mode target is the user's
    // own model file.
    if (createIcon_ && !target.empty()) std::filesystem::remove(target, ec);
    return false;
  }
  if (createIcon_) {
    // iconFlow_ is null if the flow window has closed meanwhile. The temp file is deleted right
    // after this call, whether or not an icon was made, so makeNewIcon02 must be finished with it
    // when it returns.
    qelNode* made = iconFlow_ ? iconcreate::makeNewIcon02(*iconFlow_, iconX_, iconY_, name, 36, target) : nullptr;
    std::error_code ec;
    std::filesystem::remove(target, ec);
    // the text stays in the form when no icon holds it
    if (!made) {
      NodeIOCommon::NodeIOCommon_showMessage(kSaveError);
      return false;
    }
  }
  return true;
}

// Closing also deletes the form, through WA_DeleteOnClose, so no member may be relied on
// afterwards.
void ZeltoModelDefineForm::m_Button_OK_Click() {
  if (tryGUIDataSaveToFile()) close();
}

void ZeltoModelDefineForm::m_Button_reflect_Click() { tryGUIDataSaveToFile(); }

// The lower buttons hang on the bottom right corner. At 7335 x 5730 twips they start at 4435, 5400
// and 6360, and the last ends at 7215, 120 from the edge. The text box ends at 5175, 105 above the
// buttons at 5280.
void ZeltoModelDefineForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = width() * platform::kTwipsPerPixel, h = height() * platform::kTwipsPerPixel;
  m_Button_OK->setGeometry(twipRect(w - 2900, h - 450, kButtonWidth, kButtonHeight));
  m_Button_Cancel->setGeometry(twipRect(w - 1935, h - 450, kButtonWidth, kButtonHeight));
  m_Button_reflect->setGeometry(twipRect(w - 975, h - 450, kButtonWidth, kButtonHeight));
  // The top is read back in pixels and converted to twips; twipRect divides by the same factor, so
  // it does not drift over repeated resizes.
  m_Button_help->setGeometry(twipRect(w - 975, m_Button_help->y() * platform::kTwipsPerPixel, kButtonWidth, kButtonHeight));
  m_TextBox_bodyDefine->setGeometry(twipRect(120, 1200, w - 240, h - 1755));
}
