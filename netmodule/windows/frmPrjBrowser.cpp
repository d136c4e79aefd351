#include "netmodule/windows/frmPrjBrowser.h"

namespace cvmodule {

frmPrjBrowser::frmPrjBrowser(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("frmPrjBrowser")); }

void frmPrjBrowser::Init(clsPrjManager* manager, const std::vector<frmProjectWnd*>* windows) {
  manager_ = manager;
  windows_ = windows;
}

}  // namespace cvmodule
