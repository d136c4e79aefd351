#pragma once
// The searched text of a plain-text control: the script editor's body and the
// text shown by the script search dialog.
#include "flow/ScriptTextSearch.h"

class QPlainTextEdit;

class PlainTextView : public scripttextsearch::TextView {
 public:
  explicit PlainTextView(QPlainTextEdit* box) : box_(box) {}
  std::u16string text() const override;
  int selStart() const override;
  int selLength() const override;
  void select(int start, int length) override;
  void replaceSelection(const std::u16string& text) override;

 private:
  QPlainTextEdit* box_;
};
