#pragma once
// The project browser tool window; its tree of projects and nodes is drawn
// by a later form.  The main window binds it to the project manager and its
// list of network windows.
#include <QWidget>
#include <vector>

namespace cvmodule {

class clsPrjManager;
class frmProjectWnd;

class frmPrjBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit frmPrjBrowser(QWidget* parent = nullptr);
  void Init(clsPrjManager* manager, const std::vector<frmProjectWnd*>* windows);

 private:
  clsPrjManager* manager_ = nullptr;
  const std::vector<frmProjectWnd*>* windows_ = nullptr;
};

}  // namespace cvmodule
