#pragma once
// The base of the optimisation node servers' clsStart: the members every
// such server shares (property file, editor choice, menus, change check,
// export, property window, new info file), built on FrameworkStart.  A
// server class derives from it, registers its own members and then calls
// declareMembers with its interface table in slot order: the object answers
// exactly those names, any other is the missing-member error.
//
// A node's state lives in files: its info file (the form is the server's,
// through readInfoFile / writeInfoFile / findInfoFiles), the editor-command
// file in the system root and the property file the workbench hands over.
#include <ctime>
#include <string>
#include <vector>

#include "framework/FrameworkStart.h"

namespace zelto {

// What an info file holds for the shared members.
struct InfoFile {
  std::string bodyPath;  // the file the node stands for, absolute
  std::time_t stamp = 0; // date stamp, local time to the second
  int32_t count = 0;     // the model server's count line; 0 elsewhere
};

// "1995/01/01 00:00:00" local: the stamp of an info file that has none.
std::time_t defaultStamp();
// The stamp as "yyyy/MM/dd hh:mm:ss" local, and back ("yyyy/MM/dd" alone is
// midnight); false for a text that is no date.
std::string stampText(std::time_t t);
bool parseStamp(const std::string& text, std::time_t& t);
// The stamp of a body seen now: the clock's time, or the body's own time when
// that is later (a file system's finer clock may be a second ahead of
// time()), so the body as it is now never counts as changed after it.
std::time_t stampOfBodySeen(const std::string& bodyPath);

// The file name's text before its first "." ("qelNode3" of ".../qelNode3.data.ifo").
std::string stemOf(const std::string& path);
// The folder part of a path ("" for a bare name).
std::string folderOf(const std::string& path);
// Every "<folder>/<stem>.*.ifo" beside path, in name order.
std::vector<std::string> infoFileMatches(const std::string& path);
// The first of them, else path.
std::string firstInfoFileMatch(const std::string& path);
// A line of the editor-command file as a program: "" and "notepad" name the
// user's editor ($VISUAL, else $EDITOR, else xdg-open), a name without "/"
// is looked up on PATH when started, a path with "/" is made absolute.
std::string editorProgram(const std::string& line);
// Copies over an existing file; a failure is the call's automation error.
void copyFileOver(const std::string& from, const std::string& to);
// A line in the workbench's message window; nothing without one.
void prtMessage(const std::string& text);
// The workbench routines this program carries (the data-sheet conversion,
// the optimisation common module) read the workbench's own settings: they
// get the folders, memory budget and message window of the property file.
void handSettingsToWorkbenchRoutines();
// A data-sheet file written as text through the program's node-run server;
// false when there is no server, the sheet does not load or the write fails.
// By default for a program to read: each real in the shortest text that
// reads back as the same double.  A window that shows the text to people
// passes the user's format (modOthers::formatNumber).
bool writeQdtAsText(const std::string& qdtPath, const std::string& textPath, const std::string& numberFormat = "");

class ZeltoStart : public FrameworkStart {
 public:
  // The info file loadObject bound the object to, and the stamp last read.
  std::string infoFilePath() const { return infoPath_; }
  std::time_t lastDate() const { return lastDate_; }

 protected:
  struct Names {
    std::string editorFile;     // "zeltoCsvEditor.txt" in the system root
    std::string propertyLabel;  // the property window's caption line
    std::string exportExt;      // "csv": export copies the body to <stem>.<ext>
    int32_t helpContext = 0;    // getHelpInfo's topic
  };
  explicit ZeltoStart(Names names);

  // The interface of the class, in slot order; every other member goes.
  void declareMembers(const std::vector<std::string>& slotOrder);

  // The info-file form of the server.  readInfoFile also stores the stamp as
  // the object's last date; solutionCopy / solutionSource: the model
  // server's solution block ("" for none).
  virtual bool readInfoFile(const std::string& path, InfoFile& info, const std::string& solutionCopy);
  virtual bool writeInfoFile(const std::string& path, const InfoFile& info, const std::string& solutionSource);
  virtual std::string findInfoFiles(const std::string& path) { return firstInfoFileMatch(path); }
  virtual bool keepsSolutionBlock() const { return false; }

  // Members a server gives its own form of.
  virtual bool loadObject(const std::string& propertyFile, int32_t nInput, const automation::Variant& inputFile,
                          int32_t nOutput, const std::string& iFile) = 0;
  virtual bool run() = 0;
  virtual bool importProject(const std::string& propertyFile, const std::string& infoFilePath,
                             const std::string& projectPath, const std::string& captionName,
                             const automation::ObjectPtr& dllRunNodeObj) = 0;
  virtual bool mnuEdit(const std::string& propertyFile, const std::string& infoFilePath);

  // The shared members.
  bool readPropertyFileIfAny(const std::string& path);
  std::string readEditorCommand() const;
  bool writeEditorCommand(const std::string& editor) const;
  bool runMenu(const std::string& caption);
  bool runMenuEdit();
  bool runMenuChangeEditor();
  bool runMenuProperty();
  bool hasChanged();
  bool exportProject(const std::string& infoFilePath, const std::string& projectPath);
  bool activeXInitMakeInfoFile(const std::string& propertyFile, const automation::ObjectPtr& dllRunNodeObj,
                               const std::string& ifoFilePath, const std::string& bodyFilePath);

  // Steps of `import` every server takes.
  // Keeps the node-run server object unless the program holds one.
  static void takeNodeRunServer(const automation::ObjectPtr& obj);
  // The project's layout: true for the current one (version file at 2.2 or
  // more); a first line that is no number throws the type-mismatch error.
  static bool isCurrentLayout(const std::string& projectPath);
  // "<user root>/<project folder's base name>", with "files" in it, created.
  static std::string importFolder(const std::string& projectPath);
  // "<folder>/<caption>.<ext>", else the first free "<caption>(n).<ext>", n from 2.
  static std::string freeImportName(const std::string& folder, const std::string& caption,
                                    const std::string& ext);
  // Replaces "<projectPath>/<name of infoPath>" by a copy; errors ignored.
  static void copyInfoFileToProject(const std::string& infoPath, const std::string& projectPath);
  // Takes the exported body `source` into the first free "<caption>.<ext>"
  // of "<folder>/files", rewrites the info file with it and the present time
  // (what else it holds stays) and copies the info file into the project.
  void takeImportedBody(const std::string& infoPath, const std::string& source, const std::string& folder,
                        const std::string& caption, const std::string& ext, const std::string& projectPath);

  const Names names_;
  std::string infoPath_;                // set by loadObject
  std::time_t lastDate_;                // the last stamp read
  bool outputFormatChanged_ = false;    // the last run changed the outputs
};

}  // namespace zelto
