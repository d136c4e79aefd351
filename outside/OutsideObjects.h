#pragma once
// The outside objects that the shell utilities create by ProgID and call
// late-bound, as far as the shell uses them.  A factory of the automation
// layer makes them; a missing factory, or one that answers nullptr, is the
// "cannot be created" case.  A failing call throws.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell {

class SplusGraphSheet;

// The S-PLUS application object ("S-PLUS.Application") with the bridge calls.
class SplusApp {
 public:
  virtual ~SplusApp() = default;
  virtual bool isAlive() = 0;                           // S-PLUS answers
  virtual bool execute(const std::string& command) = 0;  // runs an S command
  // Element (row, col) of an S data frame.
  virtual std::string getDataFrameElement(const std::string& frame, int row, int col) = 0;
  // The whole data frame as a two-dimensional array ([row][column] from 0),
  // as GetObject("DataFrame", name).DataAsArray reads it; throws when the
  // object cannot be read.
  virtual std::vector<std::vector<std::string>> getDataFrame(const std::string& frame);
  // Closes S-PLUS through an external-run object.
  virtual void close() = 0;

  // ---- graph sheets of the graph-sheet window ----
  // A new, empty sheet of the embedding class, or the sheet saved in a
  // graph-sheet file; nullptr (or an exception) when S-PLUS cannot give one.
  virtual std::shared_ptr<SplusGraphSheet> newGraphSheet(const std::string& /*embeddingClass*/) { return nullptr; }
  virtual std::shared_ptr<SplusGraphSheet> openGraphSheet(const std::string& /*file*/,
                                                          const std::string& /*embeddingClass*/) {
    return nullptr;
  }
};

// A graph sheet of S-PLUS as the graph-sheet window holds it.  There is no
// document embedding on this platform: the window shows the sheet by name
// and works on it through these calls.  A failing call throws.
class SplusGraphSheet {
 public:
  virtual ~SplusGraphSheet() = default;
  // The sheet's name in S-PLUS (newName).
  virtual std::string newName() = 0;
  // The names of its pages (containees("GraphSheetPage")), in order.
  virtual std::vector<std::string> pages() = 0;
  // CurrentPage = page.
  virtual void setCurrentPage(const std::string& page) = 0;
  // S-PLUS's chooser of graph and plot type; false when it was cancelled.
  virtual bool chooseGraphAndPlotType(std::string& graphType, std::string& plotType, int64_t parentWindow) = 0;
  // Whether GetObject(objectClass, path) gives an object.
  virtual bool hasObject(const std::string& objectClass, const std::string& path) = 0;
  // The object's own dialog (ShowDialogInParent).
  virtual void showDialog(const std::string& objectClass, const std::string& path, int64_t parentWindow) = 0;
  // Opens the sheet in S-PLUS's own window.
  virtual void openInSplus() = 0;
  // The window lets go of the sheet.
  virtual void close() = 0;
};

// The node-run server object.
class NodeRunServer {
 public:
  virtual ~NodeRunServer() = default;
  virtual void setProperty(const std::string& name, const std::string& value) = 0;
  virtual void setProperty(const std::string& name, int32_t value) = 0;
  // Properties that hold one of the workbench's own objects: "homeMessageBox1"
  // (the message window) and "mSoapClient1" (the SOAP client).
  virtual void setObjectProperty(const std::string& name) = 0;
  virtual void start_ds_process() = 0;
  virtual void set_process_envirs(const std::string& name, const std::string& value) = 0;
  virtual void disconnect() = 0;
  virtual int32_t ds_getColStringsNum(const std::string& sheet, int32_t column, int32_t& n) = 0;
  virtual int32_t ds_getColStrings(const std::string& sheet, int32_t column, int32_t& n,
                                   std::vector<std::string>& strings) = 0;
  virtual int32_t ds_getColStringsAndCount(const std::string& sheet, int32_t column,
                                           int32_t& n, std::vector<std::string>& strings,
                                           std::vector<int32_t>& counts) = 0;
};

// An object with isRunning.
class RunningObject {
 public:
  virtual ~RunningObject() = default;
  virtual bool isRunning() = 0;
};

// The web diagram viewer ("LinkDiagram.LinkDiagramClass").
class WebDiagram : public RunningObject {
 public:
  virtual bool run(bool standAlone, const std::string& userRoot, const std::string& root,
                   const std::string& path) = 0;
  virtual void disconnect() = 0;
};

// The add-on object of a node ("ZeltoSbm.clsStart" for saving a model result).
class AddOnObject {
 public:
  virtual ~AddOnObject() = default;
  // saveResult with the node-run server the workbench is connected to.
  virtual bool saveResult(const std::string& propertyFile, const std::string& infoFile,
                          const std::string& text) = 0;
  virtual void disconnection() = 0;
};

struct OutsideFactories {
  std::function<std::shared_ptr<SplusApp>()> createSplusApp;
  std::function<std::shared_ptr<NodeRunServer>(const std::string& progId)> createNodeRunServer;
  std::function<std::shared_ptr<WebDiagram>()> createWebDiagram;
  // The shared file of the node-run server (its path).
  std::function<std::string()> dllShareFilePath;
};

OutsideFactories& outsideFactories();

}  // namespace shell
