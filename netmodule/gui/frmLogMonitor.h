#pragma once
// The log monitor: lists every line the logger writes while it is loaded.
#include <QDateTime>
#include <QWidget>

class QListWidget;

namespace cvmodule {

class clsLogger;
class clsProperty;

class frmLogMonitor : public QWidget {
  Q_OBJECT
 public:
  // Restores its layout from the store's file and listens to the logger.
  frmLogMonitor(clsProperty& store, clsLogger& logger, QWidget* parent = nullptr);
  ~frmLogMonitor() override;

  // Program end: stops listening and saves the layout (unless minimized).
  void unloadForm();

 protected:
  // The close box hides the window; it keeps listening.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onLogChange(const QDateTime& when, int level, const QString& message);
  clsProperty& store_;
  clsLogger& logger_;
  QListWidget* lstLog_;
  bool unloaded_ = false;
};

}  // namespace cvmodule
