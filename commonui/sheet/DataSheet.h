#pragma once
// The data-sheet window: one or more sheets (table files) of a node or a
// file, chosen in a sheet selector.  A table of any length is cut into pages
// of page files by the command-folder program sheetCut and one page at a
// time is held in the grid; the user edits the page, changes columns on all
// pages, saves a copy or saves the sheet back to a data node, and prints.
// A .txt or .dat sheet opens in a text view when asked.  Statistics and
// association-diagram files are shown as tables.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/gui/TextSearchForm.h"
#include "system/DataEditWindow.h"
#include "system/PopUpMenuOwner.h"

class QComboBox;
class QLineEdit;
class QTextEdit;
class qelNode;
class NodeFlowWindow;

namespace platform {
class FlexGrid;
}


class DataSheet : public QWidget,
                  public shell::DataEditWindow,
                  public shell::PopUpMenuOwner,
                  public TextSearchOwner {
 public:
  explicit DataSheet(QWidget* parent = nullptr);
  ~DataSheet() override;

  // ---- state (see the member functions for their use)
  std::string parFileName;  // file of the layout line; "" = none kept

  // ---- opening and viewing
  bool loadObject(int16_t nSheet, const std::vector<std::string>& sheetPath,
                  const std::vector<std::string>& sheetName, const std::vector<bool>& protectedFile);
  // `shown` is the sheet loaded first (from 1): a caller that goes through
  // every sheet starts where it begins, so that no sheet is cut twice.
  bool loadObjectForTextDirectPrint(int16_t nSheet, const std::vector<std::string>& sheetPath,
                                    const std::vector<std::string>& sheetName,
                                    const std::vector<bool>& protectedFile, int16_t shown = 1);
  bool loadObjectForDataNodeEdit(int16_t nSheet, const std::vector<std::string>& sheetPath,
                                 const std::vector<std::string>& sheetName, const std::vector<bool>& protectedFile,
                                 qelNode* editNode);
  bool loadObjectCore(int16_t nSheet, const std::vector<std::string>& sheetPath,
                      const std::vector<std::string>& sheetName, const std::vector<bool>& protectedFile,
                      int16_t shown = 1);
  bool loadFile(const std::string& fname, const std::string& sName);
  bool loadSta(const std::string& staF);
  bool loadWebDg(const std::string& webF, const std::string& objRefPath);

  void initPosition();
  void incrementPosition();
  void setFlag_setNextPosAtFormDeActive(bool flag) { setNextPosAtFormDeActive_ = flag; }
  bool getFlag_setNextPosAtFormDeActive() const { return setNextPosAtFormDeActive_; }
  void cancelAbleUnLoadFlagSet(bool flag) { cancelAbleUnLoad_ = flag; }
  bool cancelAbleUnLoadFlagGet() const { return cancelAbleUnLoad_; }
  int windowTypeFlag() const override { return 1; }
  NodeFlowWindow* getParentPrjFlow() const;
  int32_t Fgi(int32_t R, int32_t c) const;

  // ---- editing
  void MSFlexGrid1_KeyPress(int keyAscii);
  void MSFlexGridEdit(int keyAscii);
  void MSFlexGrid1_GotFocus();
  void MSFlexGrid1_LeaveCell();
  void reNumbering();
  void mnuCut_Click();
  void mnuCopy_Click();
  void mnuPaste_Click();
  void mnuInsertC_Click();
  void mnuIC_Click();
  void mnuIR_Click();
  void mnuNewR_Click();
  void mnuDSR_Click();
  void mnuDSC_Click();
  void mnuCCP_Click();
  void mnuCDT_Click();
  void mnuSort1_Click();
  void mnuSort2_Click();
  void mnuSort3_Click();
  void mnuEditColNameEdit_Click();
  // A find dialog that calls textSearch.
  void mnuXSearchText_Click();
  // Selects the next cell of the page (after the current one, from the top
  // again) holding the text.
  void textSearch(std::string& searchStr) override;
  // The shared pop-up menus call the members by name.
  bool callMenuMember(const std::string& member) override;
  void mnuQuit_Click();
  void mnuEditCut_Click();
  void mnuEditCopy_Click();
  void mnuEditPaste_Click();
  void mnuEditDel_Click();
  void mnuEditClear_Click();
  void mnuEditFont_Click();
  void mnuFileOpen_Click() {}
  void mnuFileSave_Click() {}
  void mnuFileQuit_Click() { mnuQuit_Click(); }
  // The menu forwarders.
  void mnuCut1_Click() { mnuCut_Click(); }
  void mnuCopy1_Click() { mnuCopy_Click(); }
  void mnuPaste1_Click() { mnuPaste_Click(); }
  void mnuInsertC1_Click() { mnuInsertC_Click(); }
  void mnuIC1_Click() { mnuIC_Click(); }
  void mnuIR1_Click() { mnuIR_Click(); }
  void mnuNewR1_Click() { mnuNewR_Click(); }
  void mnuDSR1_Click() { mnuDSR_Click(); }
  void mnuDSC1_Click() { mnuDSC_Click(); }
  void mnuCCP1_Click() { mnuCCP_Click(); }
  void mnuQuit1_Click() { mnuQuit_Click(); }
  void mnuSave1_Click() { mnuSave_Click(); }
  void mnuPrint1_Click() { mnuPrint_Click(); }

  // ---- saving, closing, printing
  bool saveFile(const std::string& fname);
  void mnuSave_Click();
  void mnuSaveUwagaki_Click();
  bool CommonFunc_uwagakiSave(bool showMessage = true) override;
  bool saveSObject(const std::string& sName);
  void mnuFileSaveAs_Click();
  void mnuPrint_Click();
  void CopySelectedPictureToPrinter(platform::FlexGrid& myFlex);
  void mnuEditPrint_Click();
  void mnuFilePrint_Click();

  // ---- read access for callers and tests
  platform::FlexGrid* grid() const { return MSFlexGrid1; }
  QTextEdit* textView() const { return m_RichTextBox_directPrint; }
  int32_t nCol() const { return nCol_; }
  int32_t curPage() const { return curPage_; }
  int32_t pageCount() const { return static_cast<int32_t>(pageRows_.size()); }
  int32_t pageRows(int32_t page) const { return pageRows_.at(page - 1); }
  const std::string& pageBase() const { return pageBase_; }
  const std::vector<std::string>& colNames() const { return colNames_; }
  bool nodeEditMode() const { return nodeEditMode_; }
  const std::vector<std::string>& savePaths() const { return savePaths_; }
  // Shows page n (1-based) as the page selector does.
  void selectPage(int32_t n);
  // Shows sheet n (1-based) as the sheet selector does.
  void selectSheet(int32_t n);
  // The blocks of the last print, one a page: first and last row shown,
  // and whether the header row and the row numbers were on the page.
  struct PrintedBlock {
    int r1, r2, c1, c2;
    bool headerRow, rowNumbers;
  };
  const std::vector<PrintedBlock>& printedBlocks() const { return printed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class DataSheetPrinter;
  void buildControls();
  void placeControls();
  void fillPage();  // the page curPage_ into the grid, columns aligned
  void setLayout(int32_t lastRow);
  void setAlignment();
  void fitWindow();
  void fillPageSelector();
  void commitEdit();
  void hideEditor();
  void openEditor(const QString& text);
  void txtEditKeyDown(int key);
  void gridMouseDown(Qt::MouseButton button, int x, int y);
  bool writePage();
  bool saveBack();
  // Joins the pages into target in the encoding the sheet was read in (CP932
  // falls back to UTF-8, and the user is told, for a character CP932 lacks).
  bool joinInReadEncoding(const std::string& target, const std::vector<std::string>& pages);
  bool tableChanged();
  void moveSavePathsToWork();
  void unloadCleanUp();
  void uploadSavePaths();
  bool beginPrint();
  std::string joinedCellsRefused(const QString& text) const;

  QComboBox* Combo1 = nullptr;
  QComboBox* Combo2 = nullptr;
  QComboBox* Combo3 = nullptr;
  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QLineEdit* txtEdit = nullptr;
  QTextEdit* m_RichTextBox_directPrint = nullptr;

  std::string dataPath_;
  bool cp932_ = false;  // the sheet's file was CP932: saving writes CP932
  std::string pageBase_;
  std::vector<int32_t> pageRows_;
  int32_t nCol_ = 0;
  std::vector<std::string> colNames_;
  int32_t curPage_ = 0;
  std::vector<std::string> sheetPath_, sheetName_;
  std::vector<bool> protectedFile_;
  int32_t curSheet_ = 0;
  std::vector<std::string> savePaths_;
  bool textViewMode_ = false;
  int32_t renameColumn_ = -1;
  bool setNextPosAtFormDeActive_ = false;
  bool cancelAbleUnLoad_ = true;
  bool nodeEditMode_ = false;
  qelNode* editNode_ = nullptr;

  int editRow_ = 0, editCol_ = 0;  // the cell the editor was opened on
  bool unloaded_ = false;
  std::vector<PrintedBlock> printed_;
  QPointer<TextSearchForm> searchForm_;
  class QPrinter* printer_ = nullptr;
  class QPainter* printPainter_ = nullptr;
};
