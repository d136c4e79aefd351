/*
 * Adapts ordinary Qt windows to the node-form interface and keeps a map from each window back to
 * its adapter. Registration wraps a window maker in a factory function; each form made owns its
 * window, and destroying the form closes and deletes it.
 */
#include "commonui/NodeFormWidget.h"

#include <QMetaObject>
#include <map>
#include <stdexcept>

#include "commonui/ShellGui.h"

namespace shell {
namespace {

std::map<QWidget*, NodeFormWidget*>& byWindow() {
  // Allocated once and never freed, so that forms destroyed during program exit can still reach
  // it.
  static auto* m = new std::map<QWidget*, NodeFormWidget*>;
  return *m;
}

}  // namespace

NodeFormWidget::NodeFormWidget(QWidget* window, Reset reset) : window_(window), reset_(std::move(reset)) {
  if (window) byWindow()[window] = this;
}

NodeFormWidget::~NodeFormWidget() {
  if (!window_) return;
  byWindow().erase(window_.data());
  window_->close();
  // close may be refused or only hide the window, so it is deleted explicitly; the QPointer reads
  // as null if closing already deleted it.
  delete window_.data();
}

void NodeFormWidget::initEnvSet() {
  if (!window_) throw std::runtime_error("initEnvSet: no window");
  if (reset_) {
    reset_(*window_);
    return;
  }
  // invokeMethod returns false when the window has no such invokable member.
  if (!QMetaObject::invokeMethod(window_, "initEnvSet", Qt::DirectConnection))
    throw std::runtime_error("initEnvSet: no such member");
}

void NodeFormWidget::setTopmost(bool on) {
  if (window_) initGS::setWindowTopmost(*window_, on);
}

void NodeFormWidget::move(double left, double top) {
  // Positions come in twips, 15 to a pixel: 1500 becomes 100.
  if (window_) window_->move(static_cast<int>(left / 15), static_cast<int>(top / 15));
}

void NodeFormWidget::setVisible(bool visible) {
  if (window_) window_->setVisible(visible);
}

void registerNodeFormWidget(const std::string& className, std::function<QWidget*()> maker,
                            NodeFormWidget::Reset reset) {
  modNewForm::registerNodeForm(className, [maker, reset]() -> std::unique_ptr<modNewForm::NodeForm> {
    QWidget* w = maker ? maker() : nullptr;
    if (!w) return nullptr;
    return std::make_unique<NodeFormWidget>(w, reset);
  });
}

QWidget* nodeFormWindow(modNewForm::NodeForm* form) {
  auto* w = dynamic_cast<NodeFormWidget*>(form);
  return w ? w->window() : nullptr;
}

modNewForm::NodeForm* nodeFormOf(QWidget* window) {
  auto it = byWindow().find(window);
  return it == byWindow().end() ? nullptr : it->second;
}

}  // namespace shell
