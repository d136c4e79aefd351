#pragma once
// A message with a longer detail text and an OK / Cancel choice.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace cvmodule {

class frmErrMsg : public QDialog {
  Q_OBJECT
 public:
  explicit frmErrMsg(QWidget* parent = nullptr);

  bool isOK() const { return isOK_; }
  QLabel* lblMsgIntro() const { return lblMsgIntro_; }
  QPlainTextEdit* txtDetail() const { return txtDetail_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdCancel() const { return cmdCancel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* lblMsgIntro_;
  QPlainTextEdit* txtDetail_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
  bool isOK_ = false;
};

}  // namespace cvmodule
