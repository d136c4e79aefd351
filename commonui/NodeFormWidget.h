#pragma once
// A node dialog window served by the node-form factory.  Its reset is the
// reset function given at registration, or else its initEnvSet slot
// (Q_INVOKABLE) called by name; a dialog without either is served all the
// same.  Unloading closes the window (its close handling runs, as an unload
// does) and deletes it.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "system/NodeFormFactory.h"

namespace shell {

class NodeFormWidget : public modNewForm::NodeForm {
 public:
  using Reset = std::function<void(QWidget&)>;
  NodeFormWidget(QWidget* window, Reset reset);
  ~NodeFormWidget() override;  // unloads the window

  void initEnvSet() override;
  void setTopmost(bool on) override;
  void move(double left, double top) override;
  void setVisible(bool visible) override;

  QWidget* window() const { return window_; }

 private:
  QPointer<QWidget> window_;
  Reset reset_;
};

// Registers a dialog class whose windows the maker creates.
void registerNodeFormWidget(const std::string& className, std::function<QWidget*()> maker,
                            NodeFormWidget::Reset reset = nullptr);

// The window of a dialog the factory handed out (nullptr for none), and the
// factory's dialog of a window (nullptr when the factory did not make it).
QWidget* nodeFormWindow(modNewForm::NodeForm* form);
modNewForm::NodeForm* nodeFormOf(QWidget* window);

}  // namespace shell
