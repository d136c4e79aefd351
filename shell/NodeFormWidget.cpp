/*
 * Wraps a dialog's QWidget for the node-form factory: a registered maker creates the window, the
 * wrapper deletes it, and a window already destroyed elsewhere leaves a null QPointer, on which
 * the calls do nothing except initEnvSet, which throws.
 */
#include "shell/NodeFormWidget.h"

#include <QMetaObject>
#include <stdexcept>

#include "shell/gui/ShellGui.h"

namespace shell {

NodeFormWidget::~NodeFormWidget() { delete window_.data(); }

void NodeFormWidget::initEnvSet() {
  if (!window_ || !QMetaObject::invokeMethod(window_, "initEnvSet", Qt::DirectConnection))
    throw std::runtime_error("initEnvSet");
}

void NodeFormWidget::setTopmost(bool on) {
  if (window_) initGS::setWindowTopmost(*window_, on);
}

// Takes twips at 15 to the pixel and drops the fraction, so 1510 becomes 100.
void NodeFormWidget::move(double left, double top) {
  if (window_) window_->move(static_cast<int>(left / 15), static_cast<int>(top / 15));
}

void NodeFormWidget::setVisible(bool visible) {
  if (window_) window_->setVisible(visible);
}

void registerNodeFormWidget(const std::string& className, std::function<QWidget*()> maker) {
  modNewForm::registerNodeForm(className, [maker]() -> std::unique_ptr<modNewForm::NodeForm> {
    QWidget* w = maker ? maker() : nullptr;
    if (!w) return nullptr;
    return std::make_unique<NodeFormWidget>(w);
  });
}

QWidget* nodeFormWindow(modNewForm::NodeForm* form) {
  auto* w = dynamic_cast<NodeFormWidget*>(form);
  return w ? w->window() : nullptr;
}

}  // namespace shell
