/*
 * Shows one node's icon as a widget built from child parts and turns mouse, key and focus events
 * into callbacks. The parts' rectangles are kept in twips and place() rounds them to pixels. The
 * widget is a 10000-twip square of which only the mask shows, so code that shows, hides or resizes
 * a part has to call updateMask() afterwards. The event filter on picture and caption reports
 * positions relative to the icon, and a slow click on the caption starts a rename, which
 * commitRename or Escape ends.
 */
#include "flow/UsrIcon.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegion>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "flow/VbColor.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/qt/Twips.h"
#include "system/Module1Util.h"

namespace {

constexpr double kCaptionWidth = 915;

QString crlfToLf(QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Both roles are set because labels paint with Window and text edits with Base.
void setBackground(QWidget* w, int32_t vb) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, flow::vbColor(vb));
  p.setColor(QPalette::Base, flow::vbColor(vb));
  w->setPalette(p);
}

}  // namespace

UsrIcon::UsrIcon(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UsrIcon"));
  setFocusPolicy(Qt::StrongFocus);
  m_image1 = platform::named(new QLabel(this), "Image1");
  m_label1 = platform::named(new QLabel(this), "Label1");
  m_image2 = platform::named(new QLabel(this), "Image2");
  m_ioInfo = platform::named(new QTextEdit(this), "m_nodeIOInfoCnt");
  m_nameEdit = platform::named(new QTextEdit(this), "m_Text_editIconName");
  m_measure = platform::named(new QLabel(this), "m_measureStrLen");

  QFont bold(QStringLiteral("Noto Sans CJK JP"));
  bold.setPointSize(9);
  bold.setBold(true);
  m_label1->setFont(bold);
  m_label1->setWordWrap(true);
  m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_image2->hide();
  m_ioInfo->setReadOnly(true);
  m_ioInfo->setLineWrapMode(QTextEdit::NoWrap);
  m_ioInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_ioInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_ioInfo->hide();
  m_nameEdit->setAcceptRichText(false);
  m_nameEdit->hide();
  m_measure->hide();
  // Picture and caption get the mouse events in place of the icon, so the icon watches them
  // through eventFilter; tracking makes moves arrive with no button held too.
  for (QWidget* w : {static_cast<QWidget*>(m_image1), static_cast<QWidget*>(m_label1)}) {
    w->installEventFilter(this);
    w->setMouseTracking(true);
  }
  m_nameEdit->installEventFilter(this);
  setAutoFillBackground(false);
  for (QWidget* w : {static_cast<QWidget*>(m_label1), static_cast<QWidget*>(m_image1)}) w->setAutoFillBackground(true);
  place(this, {0, 0, 10000, 10000});
  place(m_ioInfo, m_ioBox);
  setColorProperty(m_color);
  // Ends in updateMask(), so the mask is set before the icon is first shown.
  layoutCaption();
}

void UsrIcon::place(QWidget* w, const QRectF& r) {
  // The icon itself only takes the size here; its position belongs to move().
  if (w == this) {
    resize(static_cast<int>(std::lround(r.width() / platform::kTwipsPerPixelReal)), static_cast<int>(std::lround(r.height() / platform::kTwipsPerPixelReal)));
    return;
  }
  w->setGeometry(static_cast<int>(std::lround(r.left() / platform::kTwipsPerPixelReal)), static_cast<int>(std::lround(r.top() / platform::kTwipsPerPixelReal)),
                 static_cast<int>(std::lround(r.width() / platform::kTwipsPerPixelReal)), static_cast<int>(std::lround(r.height() / platform::kTwipsPerPixelReal)));
}

void UsrIcon::move(double leftTwips, double topTwips) {
  m_left = leftTwips;
  m_top = topTwips;
  // The base class has to be named: a plain move() would call this method again. The exact twips
  // stay in m_left and m_top, apart from the rounded pixels.
  QWidget::move(static_cast<int>(std::lround(leftTwips / platform::kTwipsPerPixelReal)), static_cast<int>(std::lround(topTwips / platform::kTwipsPerPixelReal)));
}

void UsrIcon::updateMask() {
  // The parts that show with the control: before the control itself is
  // shown its parts count as hidden too, and an empty region would leave
  // the whole square unmasked, over the canvas and the icons beside it.
  QRegion region;
  for (QWidget* w : {static_cast<QWidget*>(m_image1), static_cast<QWidget*>(m_label1),
                     static_cast<QWidget*>(m_image2), static_cast<QWidget*>(m_ioInfo),
                     static_cast<QWidget*>(m_nameEdit)})
    if (w->isVisibleTo(this)) region += w->geometry();
  setMask(region);
}

// ---------------------------------------------------------------- picture and caption

void UsrIcon::setPicture(const QPixmap& picture) {
  m_picture = picture;
  m_image1->setPixmap(picture);
  // An empty picture still takes up 32 × 32 pixels, so the icon keeps an area that shows and can
  // be clicked.
  const QSize s = picture.isNull() ? QSize(32, 32) : picture.size();
  m_image = QRectF(m_image.left(), m_image.top(), s.width() * platform::kTwipsPerPixelReal, s.height() * platform::kTwipsPerPixelReal);
  place(m_image1, m_image);
  updateMask();
}

void UsrIcon::setCaption(const QString& caption) {
  m_caption = crlfToLf(QString::fromStdString(Module1::dollarToNewLine(caption.toStdString())));
  // setComment writes to the same tooltip, so the later of the two calls decides what it says.
  m_image1->setToolTip(m_caption);
  layoutCaption();
}

namespace {

// The caption's lines at `width` pixels: broken between words, and inside a
// word that is wider than the line by itself (a file name such as
// "bcancer_1m"), so that no character is cut off at the label's edge.
QString wrappedCaption(const QString& caption, const QFont& font, int width) {
  const QFontMetrics fm(font);
  const QStringList words = QString(caption).replace(QLatin1Char('\n'), QLatin1Char(' ')).split(QLatin1Char(' '));
  // Line breaks count as word ends in this test, and one word that is too wide sends the whole
  // caption through the layout below.
  if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return fm.horizontalAdvance(w) <= width; }))
    return caption;  // the label's own wrapping between words cuts nothing
  QStringList lines;
  for (const QString& paragraph : caption.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    bool any = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // The line's own range is cut out of the paragraph, and trimming removes the space left at
      // the break.
      lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
      any = true;
    }
    layout.endLayout();
    // Keeps an empty paragraph as an empty line.
    if (!any) lines << QString();
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// The caption wraps at 915 twips and grows downward.
void UsrIcon::layoutCaption() {
  m_measure->setFont(m_label1->font());
  m_measure->setText(m_caption);
  const QFontMetrics fm(m_label1->font());
  const int widthPx = static_cast<int>(kCaptionWidth / platform::kTwipsPerPixelReal);
  const QString shown = wrappedCaption(m_caption, m_label1->font(), widthPx);
  m_label1->setText(shown);
  // Measures the text as it is shown, with the breaks put in above; the tall rectangle leaves room
  // for the caption to grow downward.
  const QRect r = fm.boundingRect(QRect(0, 0, widthPx, 100000), Qt::TextWordWrap | Qt::AlignLeft, shown);
  // An empty caption still gets the height of one line.
  const double h = std::max(1, m_caption.isEmpty() ? fm.height() : r.height()) * platform::kTwipsPerPixelReal;
  double left = m_label.left();
  if (left < 0) left = 45;
  m_label = QRectF(left, m_label.top(), kCaptionWidth, h);
  place(m_label1, m_label);
  updateMask();
}

QString UsrIcon::shownCaption() const { return m_label1->text(); }

void UsrIcon::setComment(const QString& comment) { m_image1->setToolTip(comment); }
QString UsrIcon::comment() const { return m_image1->toolTip(); }

// cx and cy give the middle of the picture alone, relative to the icon's corner; the caption
// doesn't count.
double UsrIcon::cx() const { return m_image.left() + m_image.width() / 2; }
double UsrIcon::cy() const { return m_image.top() + m_image.height() / 2; }

void UsrIcon::setColorProperty(int32_t vb) {
  m_color = vb;
  for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_label1),
                     static_cast<QWidget*>(m_nameEdit), static_cast<QWidget*>(m_image1)})
    setBackground(w, vb);
}

// Colours only the icon's own background, while setColorProperty colours the caption, name box and
// picture as well. Both store the value in m_color.
void UsrIcon::setColor(int32_t vb) {
  m_color = vb;
  setBackground(this, vb);
}

// Shows the first picture again and gives the caption the colour of the state. The values hold red
// in the low byte: state 1 is red with a result and blue without, state 2 dark red or black, state
// 3 green. Another state leaves the colour as it was. m_hasResult must be up to date, so
// HasResult(node) belongs before this call.
void UsrIcon::setPicture(int16_t state) {
  m_image1->setPixmap(m_pictures[0]);
  int32_t c;
  switch (state) {
    case 1: c = m_hasResult ? 0x0000FF : 0xFF0000; break;
    case 2: c = m_hasResult ? 0x000080 : 0x000000; break;
    case 3: c = 0x008000; break;
    default: nodeservice::prtMessage("Picture Error"); return;
  }
  QPalette p = m_label1->palette();
  p.setColor(QPalette::WindowText, flow::vbColor(c));
  m_label1->setPalette(p);
}

// A data node counts as having no result, whatever it reports itself.
void UsrIcon::HasResult(qelNode& node) { m_hasResult = !node.isData() && node.HasResult(); }

QColor UsrIcon::captionColor() const { return m_label1->palette().color(QPalette::WindowText); }

void UsrIcon::setReportingMark(bool shown, const QPixmap& mark) {
  // Without a new mark the label keeps the one it had, so callers can switch the mark on and off
  // with the flag alone.
  if (!mark.isNull()) m_image2->setPixmap(mark.scaled(32, 32));
  if (shown) {
    // Placed at the picture's upper right corner as it is now; after a change of picture size the
    // mark moves only when this runs again.
    m_mark = QRectF(m_image.left() + m_image.width(), m_image.top(), 480, 480);
    place(m_image2, m_mark);
  }
  m_image2->setVisible(shown);
  updateMask();
}

void UsrIcon::initPict(const QPixmap& p1, const QPixmap& p2, const QPixmap& p3, const QPixmap& p4,
                       const QPixmap& p5) {
  m_pictures = {p1, p2, p3, p4, p5};
  // The first picture sets the size of the picture part; setPicture(state) later swaps pixmaps
  // without a new layout.
  setPicture(p1);
}

// ---------------------------------------------------------------- I/O box

void UsrIcon::nodeIOInfoDraw(const QString& text) {
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  // Three lines give 3 * 270 + 60 = 870 twips; with more than 20 lines the height is fixed and the
  // vertical scroll bar takes over.
  const double height = lines.size() > 20 ? 4000 : lines.size() * 270 + 60;
  const QFontMetrics fm(m_ioInfo->font());
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
  // The box neither wraps nor scrolls sideways, so it has to hold the widest line, plus 400 twips.
  m_ioBox = QRectF(m_ioBox.left(), m_ioBox.top(), widest * platform::kTwipsPerPixelReal + 100 + 300, height);
  place(m_ioInfo, m_ioBox);

  m_ioInfo->clear();
  const QColor black(Qt::black), blue = flow::vbColor(0xFF0000), red = flow::vbColor(0x0000FF);
  QString html;
  for (int i = 0; i < lines.size(); ++i) {
    // Escaped before the colour spans go in, so "<" or "&" in the text stays text; the markers
    // have no character that escaping changes.
    QString line = lines[i].toHtmlEscaped();
    auto colour = [&](const QString& marker, const QColor& c) {
      int at = 0;
      while ((at = line.indexOf(marker, at, Qt::CaseInsensitive)) >= 0) {
        const QString run = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(c.name(), line.mid(at, marker.size()));
        line.replace(at, marker.size(), run);
        // Goes on behind the inserted span; the marker inside it would otherwise be found again
        // and the loop would not end.
        at += run.size();
      }
    };
    colour(QStringLiteral(" IN:"), blue);
    colour(QStringLiteral("OUT:"), red);
    // "pre" keeps runs of spaces. Both arguments are filled in one pass, so a "%1" in the line
    // itself is left alone.
    html += QStringLiteral("<span style=\"color:%1; white-space:pre\">%2</span>").arg(black.name(), line);
    if (i + 1 < lines.size()) html += QStringLiteral("<br>");
  }
  m_ioInfo->setHtml(html);
  m_ioInfo->show();
  // Two steps: the box goes above the other parts, then the icon above its neighbours, so that
  // they don't cover the box.
  m_ioInfo->raise();
  raise();
  updateMask();
}

void UsrIcon::nodeIOInfoDelete() {
  m_ioInfo->hide();
  updateMask();
}

// Asks whether the box was hidden itself, not whether it is on screen, so the answer also holds
// while the icon or its canvas isn't shown. The flow's selection code reads this as "selected".
bool UsrIcon::nodeIOInfoIsVisiable() const { return !m_ioInfo->isHidden(); }

// The segments are relative to the icon's corner and cover picture and caption; the I/O box and
// the mark are left out.
std::vector<arrowgeo::Segment> UsrIcon::getGUIOutLine() const {
  std::vector<arrowgeo::Segment> out;
  arrowgeo::appendRectOutline(out, m_image.left(), m_image.top(), m_image.width(), m_image.height());
  arrowgeo::appendRectOutline(out, m_label.left(), m_label.top(), m_label.width(), m_label.height());
  return out;
}

// ---------------------------------------------------------------- rename

bool UsrIcon::renameBoxShown() const { return !m_nameEdit->isHidden(); }

void UsrIcon::showNameEditBox() {
  m_measure->setFont(m_nameEdit->font());
  m_measure->setText(m_caption);
  // Only the corner moves to the caption; the box keeps its size, including height added in an
  // earlier edit.
  m_editBox.moveTo(m_label.left(), m_label.top());
  place(m_nameEdit, m_editBox);
  m_nameEdit->setPlainText(m_caption);
  m_nameEdit->show();
  m_nameEdit->raise();
  m_nameEdit->selectAll();
  // The box needs the focus because losing it is what commits the name.
  m_nameEdit->setFocus();
  m_label1->hide();
  updateMask();
}

void UsrIcon::commitRename() {
  // Hiding the focused box can send a focus-out that comes back here through eventFilter, hence
  // the flag. A box that is already hidden, as after Escape, has nothing to commit.
  if (m_committing || m_nameEdit->isHidden()) return;
  m_committing = true;
  QString text = m_nameEdit->toPlainText();
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n')) text.chop(1);
  const QString old = m_caption;
  bool changed = false;
  // An empty or refused name leaves the old caption; the box closes all the same.
  if (!text.isEmpty() && Module1::checkName(text.toStdString())) {
    m_caption = text;
    layoutCaption();
    changed = text != old;
  }
  m_nameEdit->hide();
  m_label1->show();
  updateMask();
  m_committing = false;
  // Called last, with the box closed and the caption laid out, and only when the name really
  // differs.
  if (changed && RenameCaption) RenameCaption(text);
}

// ---------------------------------------------------------------- input

QRectF UsrIcon::partRect(QObject* part) const { return part == m_image1 ? m_image : m_label; }

bool UsrIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_nameEdit) {
    if (event->type() == QEvent::FocusOut) {
      commitRename();
    } else if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() == Qt::Key_Escape) {
        m_nameEdit->hide();
        m_label1->show();
        updateMask();
        return true;
      }
      // Ctrl+Enter adds a line and makes the box 270 twips taller. Enter alone isn't caught here
      // and goes on to the text edit.
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
        m_editBox.setHeight(m_editBox.height() + 270);
        place(m_nameEdit, m_editBox);
        m_nameEdit->insertPlainText(QStringLiteral("\n"));
        updateMask();
        return true;
      }
      m_measure->setText(m_nameEdit->toPlainText());
    }
    return false;
  }
  if (watched != m_image1 && watched != m_label1) return false;
  const QRectF part = partRect(watched);
  // Event positions are pixels within the part; adding the part's offset gives twips relative to
  // the icon, the same for picture and caption.
  auto at = [&](const QMouseEvent* m) {
    return QPointF(m->position().x() * platform::kTwipsPerPixelReal + part.left(), m->position().y() * platform::kTwipsPerPixelReal + part.top());
  };
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      // An open rename is committed before MouseDown runs, so the callback already finds the new
      // caption.
      if (watched == m_image1 && renameBoxShown()) commitRename();
      if (watched == m_label1 && m->button() == Qt::LeftButton) {
        m_captionPress.start();
        m_captionPressAt = at(m);
      }
      const QPointF p = at(m);
      if (MouseDown) MouseDown(m->button(), m->modifiers(), p.x(), p.y());
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPointF p = at(m);
      if (MouseMove) MouseMove(m->buttons(), m->modifiers(), p.x(), p.y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPointF p = at(m);
      // Puts the mark back at the corner of the picture as it is now.
      if (watched == m_image1 && m_image2->isVisible()) setReportingMark(true);
      if (MouseUp) MouseUp(m->button(), m->modifiers(), p.x(), p.y());
      // Opens the name box when the press on the caption lasted over 50 ms and the mouse moved
      // less than 200 twips each way, so a drag doesn't count: pressed at (100, 600), a release at
      // (250, 650) opens it and one at (320, 600) doesn't. MouseUp has already run by then.
      if (watched == m_label1 && m->button() == Qt::LeftButton && m_captionPress.isValid() &&
          m_captionPress.elapsed() > 50 && std::fabs(p.x() - m_captionPressAt.x()) < 200 &&
          std::fabs(p.y() - m_captionPressAt.y()) < 200 && m_renameAble) {
        m_captionPress.invalidate();
        showNameEditBox();
      }
      return true;
    }
    case QEvent::MouseButtonDblClick:
      // Without this the release that ends the double click could pass the test above and open the
      // name box.
      m_captionPress.invalidate();
      if (DblClick) DblClick();
      return true;
    default:
      return false;
  }
}

void UsrIcon::keyPressEvent(QKeyEvent* event) {
  // The base class isn't called, so the key counts as handled and doesn't travel on to the parent
  // widget, even with no callback set.
  if (KeyDown) KeyDown(event->key(), event->modifiers());
}

void UsrIcon::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (GotFocus) GotFocus();
}

void UsrIcon::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (LostFocus) LostFocus();
}
