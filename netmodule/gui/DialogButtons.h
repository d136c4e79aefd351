#pragma once
// The "OK" and "ｷｬﾝｾﾙ" buttons of the module's dialogs, right-aligned in one
// row; "OK" is the default button.
class QHBoxLayout;
class QPushButton;

namespace cvmodule {

struct DialogButtons {
  QHBoxLayout* row = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

DialogButtons makeOkCancelRow();

}  // namespace cvmodule
