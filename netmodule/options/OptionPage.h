#pragma once
// What every option page shares: the shared property store, numeric text
// boxes that hold only what a number may hold, and the Apply pattern (a
// failed check or write is shown through showErrInfo and gives false).
#include <QObject>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;

namespace cvmodule {

class clsProperty;

class OptionPage : public QObject {
  Q_OBJECT
 public:
  explicit OptionPage(QObject* parent = nullptr);

 protected:
  clsProperty& store() const { return store_; }
  // Passes every change of the box through checkIntTextBox.
  void hookIntBox(QLineEdit* box);
  // Runs the check and the writes; any failure is shown and gives false.
  static bool applyWith(const std::function<void()>& checkAndWrite);
  // Runs a check that raises the application error; false when it did,
  // the raised message staying stored for showErrInfo.
  static bool passes(const std::function<void()>& check);
  // Selects the item with exactly that text; no selection when none has it.
  static void selectExactly(QComboBox* list, const std::string& text);

 private:
  clsProperty& store_;
};

}  // namespace cvmodule
