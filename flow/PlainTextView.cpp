/*
 * Gives the text search a view of a plain-text box through the box's text cursor, so offsets count
 * UTF-16 units.
 */
#include "flow/PlainTextView.h"

#include <QPlainTextEdit>
#include <QTextCursor>

std::u16string PlainTextView::text() const { return box_->toPlainText().toStdU16String(); }

int PlainTextView::selStart() const { return box_->textCursor().selectionStart(); }

int PlainTextView::selLength() const {
  const QTextCursor c = box_->textCursor();
  return c.selectionEnd() - c.selectionStart();
}

void PlainTextView::select(int start, int length) {
  QTextCursor c = box_->textCursor();
  c.setPosition(start);
  // KeepAnchor holds the anchor at start: start 3 and length 4 select from 3 to 7 and leave the
  // cursor at 7.
  c.setPosition(start + length, QTextCursor::KeepAnchor);
  box_->setTextCursor(c);
  box_->setFocus();
}

void PlainTextView::replaceSelection(const std::u16string& text) {
  QTextCursor c = box_->textCursor();
  c.insertText(QString::fromStdU16String(text));
  box_->setTextCursor(c);
}
