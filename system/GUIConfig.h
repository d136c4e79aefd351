#pragma once
// The settings object: the values of the defaults file sys_default_set.txt
// (application title, version number, help and icon files, colours, display
// switches, the object browser's top-level folders) and the table that maps a
// data-file extension to the class that opens such a file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PrjFlow;

class GUIConfig {
 public:
  static constexpr int kMaxExtensionRecords = 200;
  static constexpr const char* kFileName = "sys_default_set.txt";
  static constexpr const char* kMarkerLine = "==ファイル拡張子＆ActiveX対応表";

  struct ExtensionRecord {
    std::string extension;  // lower case, without the dot
    std::string caption;    // shown when several classes serve one extension
    std::string progId;
  };

  // Shows the captions and answers the index of the entry the user clicked,
  // or -1 when the list was closed without a choice.
  using ExtensionChooser = std::function<int(const std::vector<std::string>& captions)>;

  // Reads the defaults file of the program folder.
  GUIConfig();
  // Reads the defaults file of the given folder.
  explicit GUIConfig(const std::string& folder);

  void resetToDefault();
  int32_t mainFormBackColor() const { return mainFormBackColor_; }
  int32_t projectBoardBackColor() const { return projectBoardBackColor_; }
  int32_t iconArrowColorNormal() const { return iconArrowColorNormal_; }
  int32_t iconArrowColorSelect() const { return iconArrowColorSelect_; }
  void setProjectBoardBackColor(int32_t color) { projectBoardBackColor_ = color; }
  void setIconArrowColorNormal(int32_t color) { iconArrowColorNormal_ = color; }

  // Reads folder + "/sys_default_set.txt".  Values are stored as they are
  // read: a missing file, a file that ends before the marker line or a value
  // that cannot be converted stops the reading there, leaving what was read
  // so far and the earlier values for the rest; the result is then false.
  bool setDefaultFromFile(const std::string& folder);
  // The result of the last setDefaultFromFile (the constructor's included).
  bool readCompletely() const { return readCompletely_; }

  // The ProgID for an extension (exact, case-sensitive match); "" for none;
  // with several records the chooser asks the user.
  std::string getActiveXName(const std::string& extension, PrjFlow* flow) const;

  const std::string& getAppTitle() const { return appTitle_; }
  const std::string& getHelpFileName() const { return helpFileName_; }
  const std::string& getFormIconFileName() const { return formIconFileName_; }
  const std::string& getVersionNumber() const { return versionNumber_; }
  int16_t getNumberFormatFDigit() const { return numberFormatFDigit_; }
  bool getUseSplusFlag() const { return useSplus_; }
  void setUseSplusFlag(bool flag) { useSplus_ = flag; }
  const std::vector<std::string>& getObjBrowserTopLevel() const { return objBrowserTopLevel_; }
  bool getDataImportFormShowFlag() const { return dataImportFormShow_; }
  bool getShinChokuShowFlag() const { return shinChokuShow_; }
  // Creates the notice window hidden (true) or unloads it (false), then
  // stores the flag.
  void setShinChokuShowFlag(bool flag);
  bool getDoViewDataWindSizeFitting() const { return viewDataWindSizeFitting_; }

  const std::vector<ExtensionRecord>& extensionTable() const { return extensions_; }

  // The message window keeps its docked place.
  bool m_MessageBox_Fixed = true;

  // The list that asks the user (installed by the GUI); none: "" is answered.
  static void setExtensionChooser(ExtensionChooser chooser);

 private:
  int32_t mainFormBackColor_ = 0;
  int32_t projectBoardBackColor_ = 0;
  int32_t projectBoardBackColorRead_ = 0;
  int32_t iconArrowColorNormal_ = 0;
  int32_t iconArrowColorNormalRead_ = 0;
  int32_t iconArrowColorSelect_ = 0;
  std::string appTitle_;
  std::string helpFileName_;
  std::string formIconFileName_;
  std::string versionNumber_;
  int16_t numberFormatFDigit_ = 0;
  bool useSplus_ = false;
  bool dataImportFormShow_ = false;
  bool shinChokuShow_ = false;
  bool viewDataWindSizeFitting_ = false;
  std::string notUsed_;
  std::vector<std::string> objBrowserTopLevel_;
  std::vector<ExtensionRecord> extensions_;
  bool readCompletely_ = false;

  bool readFile(const std::string& folder);
};

// The settings object of the process (nullptr until the entry procedure has
// made it).
GUIConfig* theGUIConfig();
void setTheGUIConfig(std::unique_ptr<GUIConfig> config);
// For a node-server program's own windows: the settings object made when
// there is none yet, and the icon folder the program folder's (the defaults
// file of the program folder names the workbench's icon in it) when no
// property file has named one.
void useProgramFolderLook();
