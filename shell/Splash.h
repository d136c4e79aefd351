#pragma once
// The splash windows of the two editions, the data input/output notice
// window, the About box and the password prompt.
#include <QDialog>
#include <QTime>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;

// Splash of the main edition: closes itself after 5 seconds or on a click.
class frmSplashKBX : public QDialog {
 public:
  explicit frmSplashKBX(QWidget* parent = nullptr);
  QLabel* Picture1 = nullptr;
  QLabel* Picture2 = nullptr;
  QLabel* lblProductName = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QLabel*> notices_;
};

// Splash of the optimisation edition.
class frmSplash : public QDialog {
 public:
  explicit frmSplash(QWidget* parent = nullptr);
  QFrame* fraMainFrame = nullptr;
  QLabel* picLogo = nullptr;
  QLabel* lblProductName = nullptr;
  QLabel* lblPlatform = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The data input/output notice: a counter of the seconds since it was made.
class frmSplashMsg : public QDialog {
 public:
  explicit frmSplashMsg(QWidget* parent = nullptr);
  void startShow();
  void finishShow();
  void setMessage(const std::string& msgStr);
  // One tick of the counter (every 100 ms while started).
  void tick();
  QLabel* Label1 = nullptr;
  QTimer* Timer1 = nullptr;
  // Seconds since midnight when the window was made.
  double startTime = 0;
  // The clock the counter reads (seconds since midnight); tests replace it.
  static void setClock(std::function<double()> clock);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The About box.
class frmVersion : public QDialog {
 public:
  explicit frmVersion(QWidget* parent = nullptr);
  void load_object();
  void load_object_kbx();
  void load_object_zelto();
  QTextEdit* RichTextBox1 = nullptr;
  QTextEdit* RichTextBox2 = nullptr;
  QTextEdit* RichTextBox3 = nullptr;
  QTextEdit* RichTextBox6 = nullptr;
  QFrame* Frame1 = nullptr;
  QFrame* Frame3 = nullptr;
  QPushButton* okButton = nullptr;

  // The version text of the box for the edition.
  static QString versionText(bool mainEdition);

 private:
  void layoutForCompanion();
};

// The password prompt: the entered text, "" after Cancel.
class passwdFrm : public QDialog {
 public:
  explicit passwdFrm(QWidget* parent = nullptr);
  std::string setPasswd();
  QLineEdit* Text1 = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
};

namespace Module1 {
// Installs the service that creates, shows, hides and unloads the one data
// input/output notice window of the process (initGS::createSplashMsg ...).
void installSplashMsgService();
// Installs the password prompt the database dialogs ask for.
void installPasswordPrompt();
// The notice window while it exists.
frmSplashMsg* splashMsgWindow();
// The splash window of the edition (frmSplash for "ZELTO"), made hidden.
QDialog* chooseSplashForm(QWidget* parent = nullptr);
}  // namespace Module1

// The project's own splash artwork of the given size.
QPixmap splashArtwork(int width, int height, bool optimisationEdition);
