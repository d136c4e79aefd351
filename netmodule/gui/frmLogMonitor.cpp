/*
 * Appends each logger signal as a line to a list that fills its own window. The constructor
 * restores the layout before it connects to the logger, and unloadForm ends both jobs once, called
 * directly or by the destructor. The store and the logger are held by reference, so they must live
 * until unloadForm has run.
 */
#include "netmodule/gui/frmLogMonitor.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QResizeEvent>

#include "netmodule/gui/FormLayout.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"

namespace cvmodule {

frmLogMonitor::frmLogMonitor(clsProperty& store, clsLogger& logger, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), logger_(logger), lstLog_(new QListWidget(this)) {
  setObjectName(QStringLiteral("frmLogMonitor"));
  setWindowTitle(QStringLiteral("Log Monitor"));
  lstLog_->setObjectName(QStringLiteral("lstLog"));
  // The default size has to come before the restore, which keeps the current size when none is
  // stored.
  resize(480, 240);
  restoreFormLayout(store_.path(), this);
  connect(&logger_, &clsLogger::OnLogChange, this, &frmLogMonitor::onLogChange);
}

frmLogMonitor::~frmLogMonitor() { unloadForm(); }

void frmLogMonitor::unloadForm() {
  // After an explicit unload the destructor's call does nothing, so the layout is not written
  // twice.
  if (unloaded_) return;
  unloaded_ = true;
  disconnect(&logger_, nullptr, this, nullptr);
  if (!isMinimized()) saveFormLayout(store_.path(), this);
}

void frmLogMonitor::onLogChange(const QDateTime& when, int level, const QString& message) {
  // The hour has no leading zero, so a line starts like "[9:05:03] ".
  lstLog_->addItem(QLatin1Char('[') + when.time().toString(QStringLiteral("H:mm:ss")) +
                   QStringLiteral("] ") + QString::fromStdString(logLevelName(level)) +
                   QStringLiteral(": ") + message);
  lstLog_->scrollToBottom();
}

void frmLogMonitor::closeEvent(QCloseEvent* event) {
  // Once unloaded, the window may really close.
  if (unloaded_) {
    event->accept();
    return;
  }
  hide();
  event->ignore();
}

void frmLogMonitor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isMinimized()) return;
  const int w = width() > 4 ? width() : lstLog_->width();
  const int h = height() > 4 ? height() : lstLog_->height();
  lstLog_->setGeometry(0, 0, w, h);
}

}  // namespace cvmodule
