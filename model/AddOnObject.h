#pragma once
// The outside object that serves an add-on node, as the node model calls it.
// The add-on code creates it by ProgID and adapts the late-bound object to
// this interface; a failing call throws.
#include <cstdint>
#include <stdexcept>
#include <string>

class AddOnObject {
 public:
  virtual ~AddOnObject() = default;
  // The kind of model an output holds; "" when it holds none (also when the
  // object offers no such member).
  virtual std::string getModelType(int16_t outputIndex) = 0;
  virtual void disconnection() = 0;
  // The add-on's own data of a node moved out of (Export) and back into
  // (import) the project folder: property file, node info file, project
  // folder, node caption.  The late-bound call adds the node-run object as
  // the fifth argument (the adapter holds it).  An object without these
  // members throws.
  virtual void Export(const std::string& propertyFile, const std::string& infoPath,
                      const std::string& projectFolder, const std::string& caption) {
    (void)propertyFile, (void)infoPath, (void)projectFolder, (void)caption;
    throw std::runtime_error("the object has no member Export");
  }
  virtual void import(const std::string& propertyFile, const std::string& infoPath,
                      const std::string& projectFolder, const std::string& caption) {
    (void)propertyFile, (void)infoPath, (void)projectFolder, (void)caption;
    throw std::runtime_error("the object has no member import");
  }
};

// The spreadsheet application held by a spreadsheet node.
class SpreadsheetApplication {
 public:
  virtual ~SpreadsheetApplication() = default;
  virtual bool windowVisible() = 0;
  virtual void markFirstWorkbookSaved() = 0;
  virtual void quit() = 0;
  // Full path of the first open workbook ("" when none), its save, and a
  // save of it as a copy under another path.
  virtual std::string firstWorkbookFullName() { return ""; }
  virtual void saveFirstWorkbook() {}
  virtual void saveFirstWorkbookCopyAs(const std::string& path) { (void)path; }
};
