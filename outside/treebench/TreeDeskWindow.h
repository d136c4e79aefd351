#pragma once
// The parameter window of the decision-tree workbench: the target, the
// explanatory columns, the depth limit and the smallest leaf.  "実行" hands
// the settings to the accepted callback, "キャンセル" (or closing the
// window) calls the cancelled callback; either closes the window.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "outside/treebench/TreeGrow.h"

class QComboBox;
class QListWidget;
class QSpinBox;
class QPushButton;

namespace treebench {

class TreeDeskWindow : public QWidget {
 public:
  // The window's title is the decision-tree dialog's caption, kTitle.
  TreeDeskWindow(const std::vector<std::string>& columns, const GrowSpec& initial);
  static constexpr const char* kTitle = "Decision Tree";

  std::function<void(const GrowSpec&)> accepted;
  std::function<void()> cancelled;

  GrowSpec spec() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void finish(bool ok);
  QComboBox* target_ = nullptr;
  QListWidget* inputs_ = nullptr;
  QSpinBox* depth_ = nullptr;
  QSpinBox* leaf_ = nullptr;
  bool done_ = false;
};

}  // namespace treebench
