#pragma once
// What the graph-sheet window does without a window: it makes a graph sheet
// of an S object (the user chooses the graph and plot type) or reopens a
// saved one (".sgr"), lists its pages, adds plots, exports it as a picture,
// prints it and, before S-PLUS 6, writes its own copy back on close.  Every
// S command goes through modSplus; the sheet itself is the S-PLUS
// application's graph-sheet object, known by name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shell {
class SplusGraphSheet;
}

namespace execution {

class GraphSheetPages {
 public:
  GraphSheetPages();
  ~GraphSheetPages();
  GraphSheetPages(const GraphSheetPages&) = delete;
  GraphSheetPages& operator=(const GraphSheetPages&) = delete;

  // Makes or reopens the sheet of S object `sObject` kept in `graphFile`;
  // false when it could not (cancelled tells whether the user cancelled).
  bool loadGS(const std::string& sObject, const std::string& graphFile, bool parentIsSysFun);
  // Reopens a saved sheet; protect hides "S-PLUSへ" and "追加描画".
  bool initGGS(const std::string& graphFile, const std::string& sObject, bool protect);
  // Reopens "<folder>/<fileName>.sgr", captioned "<fileName>(Graph Sheet)".
  bool initGS(const std::string& folder, const std::string& fileName);

  // One tab per page of the sheet, then the current one selected.
  void makTabStrip();
  // The tab at index (0-based) becomes the sheet's current page.
  void selectTab(int index);

  void mnuOpen();
  void mnuAddPlot();
  // The picture export of a chosen file (the dialog is the window's); a
  // name not ending in "jpg", "gif" or "bmp" does nothing.
  void saveAsPicture(const std::string& file);
  // From S-PLUS 6 on save-as and print only say to use "S-PLUSへ"; true
  // when that message was shown.
  static bool saveAsNeedsSplus();
  static bool printNeedsSplus();
  // Prints the window's graph file through S-PLUS.
  void mnuPrint();
  // What closing the window does (before S-PLUS 6 the sheet is written
  // back into the graph file).
  void queryUnload();

  void updateDataSetTitle(bool create);
  // The object "<sheet name>$<suffix>" of that class; its path in `plot`.
  bool getPlotObject(std::string& plot, const std::string& plotClass, const std::string& suffix);
  // The last plot of graph 1 and how many there are.
  bool getLastPlotObject(std::string& plot, const std::string& plotClass, int& count);

  std::string sheetName() const;

  // The window's fields.
  std::string memoN = " ";
  std::string dataSetName;
  std::string name;
  std::string path;
  bool parentIsSysFun = true;
  bool cancelled = false;
  // The pop-up's items: "保存" never shows.
  bool saveItemShown = false;
  bool addPlotItemShown = true;
  bool openItemShown = true;
  std::string pathLabel, nameLabel;
  // The caption the window takes; empty while nothing set it.
  std::string caption;
  // The window's handle, handed to S-PLUS's dialogs.
  int64_t windowHandle = 0;

  const std::vector<std::string>& tabs() const { return tabs_; }
  int currentTab() const { return current_; }
  shell::SplusGraphSheet* sheet() const { return sheet_.get(); }

 private:
  bool embedFile(const std::string& file);
  // The chooser and the row of the graph-sheet table (1-based); 0 when
  // cancelled or not found (with its message).
  int chooseRow(std::string& memo);
  // The five commands that make a plot of the S object on the sheet.
  void plotCommands(int row, bool addToGraph1);
  void closeSheet();

  std::shared_ptr<shell::SplusGraphSheet> sheet_;
  std::vector<std::string> tabs_;
  int current_ = 0;
};

}  // namespace execution
