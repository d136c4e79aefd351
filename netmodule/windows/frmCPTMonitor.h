#pragma once
// The CPT monitor tool window; its table is drawn by a later form.
#include <QWidget>

namespace cvmodule {

class frmCPTMonitor : public QWidget {
 public:
  explicit frmCPTMonitor(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("frmCPTMonitor"));
  }
};

}  // namespace cvmodule
