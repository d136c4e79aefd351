#pragma once
// "モジュールプロパティ": the property dialog of a module node.  Which module
// inputs are loop variables and in which order they turn (first fastest),
// which module output is fed back into which input at the next pass, and
// whether every pass's results are accumulated; kept in the module's loop
// parameter file "thisModel.lpr".
#include <QDialog>
#include <string>
#include <vector>

#include "model/ModuleDefinitionFiles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class qelNode;
class qelNodeIOMatchInfo;

namespace platform {
class FlexGrid;
}

class ModuleParameterForm : public QDialog {
 public:
  explicit ModuleParameterForm(QWidget* parent = nullptr);

  qelNode* myQelnode = nullptr;

  void initEnvSet();
  void setData(const moduledef::LoopParameters& p, const std::vector<std::string>& outputNames);
  moduledef::LoopParameters getData() const;
  // False when the file does not exist.
  bool loadFromFile(const std::string& path, qelNodeIOMatchInfo* ioMatchInfo);
  bool saveToFile(const std::string& path) const;
  bool pushedOKButton() const { return m_pushedOK; }

  // ---- the controls, for callers and tests
  QListWidget* loopList() const { return m_list; }
  platform::FlexGrid* grid() const { return m_grid; }
  QComboBox* outputChoice() const { return m_combo; }
  QCheckBox* ruisekiCheck() const { return m_ruiseki; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  // Moves list entry `from` to position `to` (0-based), keeping its check.
  void moveEntry(int from, int to);
  // Lays the output choice over the grid's current cell of column 2.
  void chooseOutput();
  void okClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyDataFolderRule();
  void storeChoice();

  QLabel* m_listLabel = nullptr;
  QLabel* m_gridLabel = nullptr;
  QListWidget* m_list = nullptr;
  platform::FlexGrid* m_grid = nullptr;
  QComboBox* m_combo = nullptr;
  QCheckBox* m_ruiseki = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  int m_pressedEntry = -1;
  int m_choiceRow = -1;
  bool m_pushedOK = false;
};
