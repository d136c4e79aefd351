/*
 * Edits one file as plain text in a dialog. loadObject fills the box and remembers the name that
 * okClicked writes to, so it has to run before OK is pressed. Cancel closes without touching the
 * file.
 */
#include "flow/frmForEdit.h"

#include <QPushButton>
#include <QTextEdit>

#include "platform/Encoding.h"
#include "platform/qt/Twips.h"

frmForEdit::frmForEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmForEdit"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // no control box
  m_text = platform::named(new QTextEdit(this), "RichTextBox1");
  m_text->setAcceptRichText(false);
  m_ok = platform::named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
  m_cancel = platform::named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
  connect(m_ok, &QPushButton::clicked, this, [this] { okClicked(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
  resize(platform::twipsToPixels(7965), platform::twipsToPixels(5040));
}

void frmForEdit::loadObject(const std::string& fileName) {
  m_fileName = fileName;
  const auto text = platform::readTextFile(fileName);
  m_text->setPlainText(text ? QString::fromStdString(*text) : QString());
}

void frmForEdit::okClicked() {
  // toPlainText separates lines with a bare line feed. Each becomes CR LF, so the lines a and b
  // are stored as a, CR, LF, b.
  platform::writeFileBytes(m_fileName, m_text->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString());
  hide();
  accept();
}

void frmForEdit::cancelClicked() {
  hide();
  reject();
}

// At least 7965 × 5040 twips; Cancel 200 from the right and 100 from the
// bottom, OK 200 left of it; the text fills the rest down to 200 above them.
void frmForEdit::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int minW = platform::twipsToPixels(7965), minH = platform::twipsToPixels(5040);
  if (width() < minW || height() < minH) {
    // This resize raises a resize event of its own, which places the controls, hence the return.
    resize(std::max(width(), minW), std::max(height(), minH));
    return;
  }
  const int w = platform::pixelsToTwips(width()), h = platform::pixelsToTwips(height());
  const int bw = 1215, bh = 375;
  // At 7965 × 5040 Cancel lands at 6550 and OK at 5135, both 4565 down, and the text is 4345 high,
  // ending at 4365 (apart from pixel rounding).
  const int cancelLeft = w - 200 - bw, top = h - 100 - bh;
  platform::placeTwips(m_cancel, cancelLeft, top, bw, bh);
  platform::placeTwips(m_ok, cancelLeft - 200 - bw, top, bw, bh);
  platform::placeTwips(m_text, 20, 20, w - 20, top - 200 - 20);
}
