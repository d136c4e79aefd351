/*
 * Holds one model's name and text in a dialog and moves them between the widgets, the model file
 * and a run. formLoad keeps the path and the file's form and fills the widgets through setGUIData;
 * formRun and the save step read the widgets back with getGUIData. Both depend on the path that
 * formLoad stored, so a load comes before them. A run is handed to ZeltoModelRun, which gets
 * runInWindow as its way to execute a command line.
 */
#include "nodeservers/zelto/gui/ZeltoModelDefineForm.h"

#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <filesystem>

#include "system/ZeltoCommon.h"
#include "framework/gui/modOthersGui.h"
#include "framework/gui/runExeForm.h"
#include "nodeservers/zelto/ZeltoModelRun.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"

using platform::named;
using platform::placeTwips;

namespace ZeltoSbm {
namespace {

// The size is a double because 11.25 points, 15 pixels at 96 dpi, would be lost with whole point
// sizes.
QFont formFont(const char* family, double points, bool bold = false) {
  QFont font(QString::fromUtf8(family));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// The command-line runner window; a shown run opens where the last one was.
int16_t runInWindow(const std::string& commandLine, bool show, const std::string& caption,
                    const std::string& progressFile, const std::string& stopFlagFile,
                    const std::vector<std::string>& environment, const std::string& folder, int32_t& exitStatus) {
  runExeForm form;
  // The remembered position is in twips while Qt moves windows in pixels. A hidden run neither
  // reads nor changes it.
  if (show) {
    float left = 0, top = 0;
    ZeltoCommon::getRunWindowPosition(left, top);
    form.move(platform::twipsToPixels(static_cast<int>(left)), platform::twipsToPixels(static_cast<int>(top)));
  }
  // The count is taken from the vector passed beside it, so the two cannot disagree.
  const int16_t status = form.runCommand02(commandLine, show, caption, progressFile, stopFlagFile,
                                           static_cast<int32_t>(environment.size()), environment, folder, exitStatus);
  // Read after the run, while the form still exists, so a window the user dragged meanwhile is
  // remembered where it was left.
  if (show)
    ZeltoCommon::setRunWindowPosition(static_cast<float>(platform::pixelsToTwips(form.x())),
                                      static_cast<float>(platform::pixelsToTwips(form.y())));
  return status;
}

}  // namespace

ZeltoModelDefineForm::ZeltoModelDefineForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ZeltoModelDefineForm");
  setWindowTitle(QStringLiteral("SABRELモデル定義"));
  setModal(false);
  m_Label_name = named(new QLabel(QStringLiteral("名前"), this), "m_Label_name");
  placeTwips(m_Label_name, 120, 120, 480, 225);
  m_Label_name->setFont(formFont("ＭＳ Ｐゴシック", 11.25, true));
  m_TextBox_name = named(new QLabel(this), "m_TextBox_name");
  placeTwips(m_TextBox_name, 120, 360, 3255, 375);
  m_TextBox_name->setFont(formFont("ＭＳ Ｐゴシック", 12));
  m_Label_bodyDefine = named(new QLabel(QStringLiteral("定義"), this), "m_Label_bodyDefine");
  placeTwips(m_Label_bodyDefine, 120, 960, 480, 225);
  m_Label_bodyDefine->setFont(formFont("ＭＳ Ｐゴシック", 11.25, true));
  m_TextBox_bodyDefine = named(new QPlainTextEdit(this), "m_TextBox_bodyDefine");
  placeTwips(m_TextBox_bodyDefine, 120, 1200, 7095, 3975);
  m_TextBox_bodyDefine->setFont(formFont("ＭＳ ゴシック", 11.25));
  m_TextBox_bodyDefine->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto button = [this](const char* name, const QString& text, int left, int top, int height) {
    auto* b = named(new QPushButton(text, this), name);
    // Push buttons in a dialog are auto-default, and Enter could then press one of them.
    b->setAutoDefault(false);
    placeTwips(b, left, top, 855, height);
    return b;
  };
  m_Button_OK = button("m_Button_OK", QStringLiteral("OK"), 4440, 5280, 375);
  m_Button_Cancel = button("m_Button_Cancel", QStringLiteral("Cancel"), 5400, 5280, 375);
  m_Button_reflect = button("m_Button_reflect", QStringLiteral("適用"), 6360, 5280, 375);
  m_Button_help = button("m_Button_help", QStringLiteral("HELP"), 6360, 120, 255);
  // A refused save leaves the form open with its text, so the user can correct it.
  connect(m_Button_OK, &QPushButton::clicked, this, [this] {
    if (tryGUIDataSaveToFile()) close();
  });
  // Cancel does not restore the text: what was edited stays in the box.
  connect(m_Button_Cancel, &QPushButton::clicked, this, [this] { hide(); });
  connect(m_Button_reflect, &QPushButton::clicked, this, [this] { tryGUIDataSaveToFile(); });
  // resizeEvent uses the widget pointers, so all of them are set before the size is.
  resize(platform::twipsToPixels(7335), platform::twipsToPixels(5730));
  setWindowIcon(modOthers::loadIconPicture());
  // Stands until formLoad replaces the whole structure with that of the file read.
  fileForm_.lineEnd = "\r\n";
}

void ZeltoModelDefineForm::formInit(const std::string& nodeName) { setGUIData(nodeName, ""); }

void ZeltoModelDefineForm::formShow() { show(); }

void ZeltoModelDefineForm::formShowForCreateIcon(float iconX, float iconY) {
  // Nothing in the class clears this flag again, so the form stays in this mode for its lifetime.
  createIcon_ = true;
  iconX_ = iconX;
  iconY_ = iconY;
  m_Button_reflect->setEnabled(false);
  show();
}

bool ZeltoModelDefineForm::setGUIData(const std::string& modelName, const std::string& modelBody) {
  m_TextBox_name->setText(QString::fromStdString(modelName));
  const QString body = QString::fromStdString(modelBody);
  // The capacity counts UTF-16 units, not bytes. A longer body is still shown, cut to the first
  // 1,048,576 units, before the call returns false.
  m_TextBox_bodyDefine->setPlainText(body.left(kBodyCapacity));
  if (body.size() > kBodyCapacity) {
    zelto::prtMessage("SABRELモデル " + modelName + " の定義は大きすぎて処理できません。");
    return false;
  }
  return true;
}

void ZeltoModelDefineForm::getGUIData(std::string& modelName, std::string& modelBody) const {
  modelName = m_TextBox_name->text().toStdString();
  // Lines come back separated by a bare "\n" whatever the file used; the file's own line ends are
  // kept in fileForm_.
  modelBody = m_TextBox_bodyDefine->toPlainText().toStdString();
}

bool ZeltoModelDefineForm::formLoad(const std::string& modelFile) {
  modelFile_ = modelFile;
  const auto text = zeltomodel::readModelFile(modelFile);
  if (!text) return false;
  // Kept whole, not just the body, because the save step starts from a copy of it.
  fileForm_ = *text;
  // "models/abc.sbm" gives the name "abc". A body over the capacity makes the load fail too.
  return setGUIData(std::filesystem::path(modelFile).stem().string(), text->body);
}

bool ZeltoModelDefineForm::formRun(const std::vector<std::string>& parentResult, const std::string& outputFolderPath,
                                   zelto::ModelOutputs& outputs) {
  if (isVisible()) return false;
  std::string name, body;
  getGUIData(name, body);
  // The run gets the file's path and the name, not the text in the box.
  zelto::ZeltoModelRun run(modelFile_, name, runInWindow);
  return run.formRun(parentResult, outputFolderPath, outputs);
}

bool ZeltoModelDefineForm::tryGUIDataSaveToFile() {
  std::string name, body;
  getGUIData(name, body);
  if (name.empty()) {
    platform::msgBox("名前が入力されていません。", platform::vbOKOnly);
    return false;
  }
  if (body.empty()) {
    platform::msgBox("内容定義が入力されていません。", platform::vbOKOnly);
    return false;
  }
  // Reached only with both texts filled in. True without a write lets "OK" close the form.
  if (createIcon_) return true;
  // Without a loaded file there is nowhere to write, so "OK" keeps the form open.
  if (modelFile_.empty()) return false;
  // Written in the form it was read in: an unchanged text leaves the file as it was.
  zeltomodel::ModelText text = fileForm_;
  text.body = body;
  zeltomodel::writeModelFile(modelFile_, text);
  return true;
}

void ZeltoModelDefineForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = platform::pixelsToTwips(width()), h = platform::pixelsToTwips(height());
  // Offsets from the right and bottom edges. At the initial 7335 by 5730 twips, OK lands at 7335 -
  // 2900 = 4435 and 5730 - 450 = 5280.
  placeTwips(m_Button_OK, w - 2900, h - 450, 855, 375);
  placeTwips(m_Button_Cancel, w - 1935, h - 450, 855, 375);
  placeTwips(m_Button_reflect, w - 975, h - 450, 855, 375);
  placeTwips(m_Button_help, w - 975, 120, 855, 255);
  // The box takes the rest, 7095 by 3975 at the initial size; the floor of 0 keeps a very small
  // window from giving a negative size.
  placeTwips(m_TextBox_bodyDefine, 120, 1200, std::max(w - 240, 0), std::max(h - 1755, 0));
}

}  // namespace ZeltoSbm
