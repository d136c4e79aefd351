#pragma once
// A free-standing window that edits data and saves it back (the data-sheet
// window, window kind 1).  The window that was active last is the one the
// main window's overwrite save reaches; it clears itself when it goes away,
// and the main window clears it when a flow window takes the focus.
namespace shell {

class DataEditWindow {
 public:
  virtual ~DataEditWindow() = default;
  virtual int windowTypeFlag() const = 0;
  // The overwrite save; always true.
  virtual bool CommonFunc_uwagakiSave(bool showMessage) = 0;
};

DataEditWindow* activeDataEditWindow();
void setActiveDataEditWindow(DataEditWindow* window);
// Clears the entry when it is that window.
void forgetDataEditWindow(DataEditWindow* window);

}  // namespace shell
