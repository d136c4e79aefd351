/*
 * Measures texts with the font its label holds, and passes reported names on to a node. The font
 * stays on the label until the next setFont, so a user of the shared form sets its own font before
 * measuring. Names take a separate path: the form hands them to m_qelNode, and on a form made by
 * forNode that target trims the lists and calls the node.
 */
#include "commonui/sheet/frmCalTextWidth.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "model/qelNode.h"
#include "system/StartUpHooks.h"
#include "platform/qt/Twips.h"
#include "commonui/ShellGui.h"

namespace {

constexpr int kMaxMeasured = 1024;

QSizeF textSize(const QLabel& box, const QString& text) {
  // With flags 0 line breaks count: the width is that of the widest line, the height that of all
  // lines together.
  return QFontMetricsF(box.font()).size(0, text.left(kMaxMeasured));
}

int32_t toTwips(double pixels) {
  // At 15 twips a pixel, 1.5 pixels make 22.5 and round to 22, while 10.5 make 157.5 and round to
  // 158. Casting a value outside the int32_t range is undefined, so such sizes become 0.
  const double twips = std::nearbyint(pixels * platform::kTwipsPerPixel);  // halves to even
  if (!std::isfinite(twips) || twips < 0 || twips > INT32_MAX) return 0;
  return static_cast<int32_t>(twips);
}

}  // namespace

void qelNodeIOMatchingTarget::reflectIOMatchingFromActiveX(int16_t nInputArg, const std::vector<std::string>& inputArg,
                                                           int16_t inputChangable, int16_t nOutputArg,
                                                           const std::vector<std::string>& outputArg,
                                                           int16_t outputChangable) {
  auto firstN = [](const std::vector<std::string>& v, int16_t n) {
    // A negative count gives no names, and a count beyond the list is cut to its size.
    return std::vector<std::string>(v.begin(), v.begin() + std::clamp<size_t>(n < 0 ? 0 : n, 0, v.size()));
  };
  node_.reflectIOMatchingFromActiveX(firstN(inputArg, nInputArg), inputChangable != 0,
                                     firstN(outputArg, nOutputArg), outputChangable != 0);
}

frmCalTextWidth::frmCalTextWidth(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Form1");
  setWindowIcon(Module1::getAppIcon());
  resize(4680 / platform::kTwipsPerPixel, 3195 / platform::kTwipsPerPixel);
  picTest = new QLabel(this);
  picTest->setObjectName("picTest");
  picTest->setGeometry(0, 0, 4575 / platform::kTwipsPerPixel, 3135 / platform::kTwipsPerPixel);
}

frmCalTextWidth& frmCalTextWidth::shared() {
  static QPointer<frmCalTextWidth> instance;
  // QPointer turns null when the form is deleted, so the next call makes a new one.
  if (!instance) instance = new frmCalTextWidth;
  return *instance;
}

std::shared_ptr<frmCalTextWidth> frmCalTextWidth::forNode(qelNode& node) {
  auto form = std::make_shared<frmCalTextWidth>();
  form->ownTarget_ = std::make_unique<qelNodeIOMatchingTarget>(node);
  // The form owns the target, so this pointer stays valid as long as the form; the node is held by
  // reference and must outlive it.
  form->m_qelNode = form->ownTarget_.get();
  return form;
}

void frmCalTextWidth::installStartUpHook() {
  startUpHooks::hooks().createTextWidthForm = [] { shared(); };
}

void frmCalTextWidth::setFont(const QFont& usefont) { picTest->setFont(usefont); }

int32_t frmCalTextWidth::getTextWidthInPoint(const QString& Txt) const {
  if (Txt.isEmpty()) return 0;
  return toTwips(textSize(*picTest, Txt).width());
}

int32_t frmCalTextWidth::getTextHeightInPoint(const QString& Txt) const {
  if (Txt.isEmpty()) return 0;
  return toTwips(textSize(*picTest, Txt).height());
}

void frmCalTextWidth::reflectIOMatchingFromActiveX(int16_t nInputArg, const std::vector<std::string>& inputArg,
                                                   int16_t inputChangable, int16_t nOutputArg,
                                                   const std::vector<std::string>& outputArg,
                                                   int16_t outputChangable) {
  // Without a target the report is dropped.
  if (m_qelNode)
    m_qelNode->reflectIOMatchingFromActiveX(nInputArg, inputArg, inputChangable, nOutputArg, outputArg,
                                            outputChangable);
}
