#pragma once
// "プロパティ": shows the path of the file behind a node.  The node server
// shows it modeless; its OK hides it and ends the server program.
#include <QWidget>
#include <string>

class QLabel;
class QPushButton;

class frmProperty : public QWidget {
 public:
  // label1: the property's name as the server program gives it, for example
  // "データファイル(.csv)パス:".
  explicit frmProperty(const std::string& label1, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Command1 = nullptr;  // "OK"

  // Shows the path; always true.
  bool loadObject(const std::string& filePath);
  void Command1_Click();
};
