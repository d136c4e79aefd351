#pragma once
// The SQL node's dialog: connects to the parent database node's database
// (asking for a password, or for user and password, where needed), shows its
// tables for reference, takes the query, writes the "##SQL" parameter file
// and runs ImportKit's "sql_import1" through the progress window.  A new
// dialog serves one node run; OK and Cancel unload it.
#include <cstdint>
#include <string>

#include "dialogs/prep/NodeForm.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class SQLFrm : public NodeForm {
 public:
  static constexpr const char* kCaption = "SQL定義フォーム";

  explicit SQLFrm(QWidget* parent = nullptr);

  void initEnvSet() override;
  // The SQL dialog is bound to its parent database node (below), never to a
  // parent output.
  bool loadObject(NodeIOData*, const std::string&, const std::string&, bool) override { return false; }
  bool run(bool) override { return run(); }

  // vNode: the parent database node; iname: this node's parameter file;
  // dbt: the parent's kind (39, 40, 51, 68).
  bool loadObject(qelNode* vNode, const std::string& iname, int16_t dbt, bool parflg);
  bool run();

  // The connection strings of the last load (the masked one is written).
  const std::string& connectionString() const { return connection_; }
  const std::string& maskedConnectionString() const { return masked_; }

  QLineEdit* Data_Text = nullptr;
  QComboBox* Table_Combo = nullptr;
  QPlainTextEdit* SQL_Text = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

 private:
  bool loadAccess(const std::string& file);
  bool loadOracle(const std::string& database);
  bool loadOdbc(qelNode& node, int16_t kind);
  void showTables(const std::vector<std::string>& names, size_t first);
  void unload();

  std::string source_;
  int16_t kind_ = 0;
  std::string connection_, masked_;
};
