#pragma once
// A node dialog window served by the node-form factory.  The dialog's reset
// is its initEnvSet slot (Q_INVOKABLE), called by name; a dialog without one
// is served all the same.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "shell/NodeFormFactory.h"

namespace shell {

class NodeFormWidget : public modNewForm::NodeForm {
 public:
  explicit NodeFormWidget(QWidget* window) : window_(window) {}
  ~NodeFormWidget() override;  // unloads the window

  void initEnvSet() override;
  void setTopmost(bool on) override;
  void move(double left, double top) override;
  void setVisible(bool visible) override;

  QWidget* window() const { return window_; }

 private:
  QPointer<QWidget> window_;
};

// Registers a dialog class whose windows the maker creates.
void registerNodeFormWidget(const std::string& className, std::function<QWidget*()> maker);

// The window of a dialog the factory handed out (nullptr for none).
QWidget* nodeFormWindow(modNewForm::NodeForm* form);

}  // namespace shell
