#pragma once
// The data import and cleaning dialog (node kind 9, and the import of text
// files and database tables): per source column its name, type, how missing
// values are detected and completed, and whether it is taken.  Four modes:
// text import (loadQdtFile), cleaning of the parent's sheet (loadObject),
// database import of all rows or of a row selection (loadDB).  OK writes the
// node parameter file and runs the import library's export of the mode.
#include <memory>
#include <string>
#include <vector>

#include "dialogs/prep/CleaningParams.h"
#include "dialogs/prep/NodeForm.h"
#include "model/DataFormatLink.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CleaningFrm : public NodeForm {
 public:
  explicit CleaningFrm(QWidget* parent = nullptr);

  void initEnvSet() override;
  // Mode 1: a delimited text file.
  bool loadQdtFile(const std::string& fname, const std::string& tName);
  bool loadQdtFileCore(const std::string& fname, const std::string& tName, int32_t SmplRow);
  // Mode 2: the parent's data sheet.
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  // Mode 3: a database table.
  bool loadDB(const std::string& ConnectionStr, const std::string& ConnectionUnknowStr, const std::string& table,
              const std::string& tName, int16_t kind, bool parflg);
  bool run(bool withShowMe) override;
  void pushOKButton();
  void setNewPathNameAndUnloadMeFlg(const std::string& fpath, bool doUnloadMeFlg);
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;
  void formatWinGui();
  void formatWinRewrite();

  // The first-row rule (a click on chkColOpt).
  void chkColOpt_Click();
  // A mouse-up on a delimiter box (0 "カンマ" .. 3 "スペース").
  void Check_MouseUp(int index);
  void Combo1_Click();
  // Grid editing: the mouse-up on the settings grid and its keys.
  void MSFlexGrid1_MouseUp(bool shift);
  void MSFlexGrid1_KeyPress(int keyAscii);
  void EditKeyCode(QTableWidget* grid, QWidget* editor, int keyCode, Qt::KeyboardModifiers shift);
  // Writes the visible editor's text into its cell and hides it.
  void storeEditor();

  // The dialog's state as settings (grid and controls), and back.
  cleaning::Settings settings() const;
  void applySettings(const cleaning::Settings& s);

  int16_t mode() const { return mode_; }
  int32_t rowLimit() const { return rowLimit_; }
  // The handle the last run left in the call record (0 = no data).
  int32_t importedHandle() const { return importedHandle_; }
  bool runDone() const { return state_.started; }
  // The window's unload: the cancel result unless a run was done.
  void unloadMe();

  QGroupBox* Frame1 = nullptr;  // "列形式選択"
  QGroupBox* Frame2 = nullptr;  // "先頭データ表示"
  QGroupBox* Frame3 = nullptr;  // "区切り文字"
  QGroupBox* Frame4 = nullptr;  // "行選択"
  QTableWidget* MSFlexGrid1 = nullptr;
  QTableWidget* MSFlexGrid2 = nullptr;
  QCheckBox *Check1 = nullptr, *Check2 = nullptr, *Check3 = nullptr, *Check4 = nullptr;
  QCheckBox* chkColOpt = nullptr;
  QComboBox* Combo1 = nullptr;
  QLineEdit* Text2 = nullptr;
  QLineEdit* Text3 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox *ComboAttr = nullptr, *ComboNum = nullptr, *ComboChar = nullptr, *ComboNum2 = nullptr,
            *ComboChar2 = nullptr;
  QLineEdit* Text1 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *cmdFormat = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCheckBox* delimiterBox(int index) const;
  void fillSettingsGrid(const std::vector<std::string>& names, const std::vector<int16_t>& codes);
  void fillPreview(const cleaning::TextHead& head);
  void sizeColumns(QTableWidget* grid);
  void openEditor(QWidget* editor, int row, int column);
  void makeCurrent(int gridRow, int column);
  void layoutControls();
  // The least height that shows the grids' rows (0 without the preview).
  int leastHeight() const;
  bool unseen() const;

  int16_t mode_ = cleaning::kTextImport;
  std::string source_, initialFile_, masked_, table_;
  std::vector<std::string> names_, remarks_;
  std::vector<int16_t> codes_;
  bool remarksAvailable_ = false;
  char delimiter_ = ',';
  int32_t rowLimit_ = 0;
  bool okPressed_ = false;
  bool previewShown_ = false;
  bool unloadAfterRun_ = true;
  bool headerRowInPreview_ = false;  // the first-row rule inserted the header row
  bool unloaded_ = false;
  int editRow_ = -1, editCol_ = -1;
  int32_t importedHandle_ = 0;
};

namespace cleaning {

// The import dialog as the node results use it (one window per import).
std::unique_ptr<DataImportForm> newImportForm();
// Registers the dialog as the results' import dialog and the reform tool.
void installImportForm();
// The table selection's hand-over (runST): a new dialog bound to the node
// and the table, shown modally (show) or run unseen; without a table the
// message "テーブル名が選択されていません。".  The run's handle, 0 without data.
int32_t runST(qelNode* node, const std::string& connection, const std::string& maskedConnection,
              const std::string& table, const std::string& tName, int16_t kind, bool parflg, bool show);

}  // namespace cleaning
