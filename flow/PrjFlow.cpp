#include "flow/PrjFlow.h"

#include <QCloseEvent>

#include "shell/OpenPrjFlows.h"

PrjFlow::PrjFlow(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("PrjFlow")); }

PrjFlow::~PrjFlow() = default;

void PrjFlow::setWindowVisible(bool visible) {
  ProjectFlow::setWindowVisible(visible);
  QWidget::setVisible(visible);
}

void PrjFlow::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

std::unique_ptr<ProjectFlow> PrjFlow::createSubProjectWindow() {
  auto window = std::make_unique<PrjFlow>();
  window->ProjectFlow::setWindowVisible(false);
  return window;
}

ProjectFlow* PrjFlow::findModuleWindow(qelNode& moduleNode) { return Module1::getModulePrjFlow(&moduleNode, true); }

void PrjFlow::leaveOpenProjectTable() {
  m_unloading = true;
  Module1::closePrjFlow(this);
}

void PrjFlow::closeEvent(QCloseEvent* event) {
  if (m_unloading) {
    event->accept();
    return;
  }
  if (queryUnload(0))
    event->ignore();
  else
    event->accept();
}
