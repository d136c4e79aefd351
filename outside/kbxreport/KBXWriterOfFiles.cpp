/*
 * Offers the option-file writers as an automation object that is created by its ProgID. Its
 * methods copy positional arguments into an option struct and pass that on to be written.
 * SetRootPath has to come first: while the root is empty, both output methods answer false and
 * write nothing.
 */
#include "outside/kbxreport/KBXWriterOfFiles.h"

#include <string>

#include "outside/kbxreport/ReportOptions.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"

namespace kbxreport {
namespace {

using automation::Args;
using automation::Variant;

class KBXWriterOfFiles : public automation::Dispatch {
 public:
  // The method handlers keep this, so the object must stay at the address where it was built.
  KBXWriterOfFiles() {
    property("iconfileextension", [] { return Variant(kIconFileExtension); });
    property("delimiter", [] { return Variant(kDelimiter); });
    method("SetRootPath", [this](Args& a) {
      root_ = a[0].toString();
      return Variant();
    });
    property("CommonOptionFileName", [] { return Variant(kCommonOptionFileName); });
    // (marker base, caption, message, definition file, graphs, results,
    // inputs, row limit, flag) → true when the option file was written.
    method("OutputIconOption", [this](Args& a) {
      IconOption o;
      o.markerBase = a[0].toString();
      o.caption = a[1].toString();
      o.message = a[2].toString();
      o.definitionFile = a[3].toString();
      o.graphs = a[4].toString();
      o.results = a[5].toString();
      o.inputs = a[6].toString();
      o.maxRows = a[7].toString();
      o.flag = a[8].isEmpty() ? false : a[8].toBool();
      // The marker base becomes the start of the file name, so an empty one is refused.
      if (root_.empty() || o.markerBase.empty()) return Variant(false);
      return Variant(writeIconOption(root_, o));
    });
    // (option file name, project name, memo, flag) → true when written.
    method("OutputCommonOption", [this](Args& a) {
      const std::string name = a[0].toString();
      if (root_.empty() || name.empty()) return Variant(false);
      CommonOption o;
      o.projectName = a[1].toString();
      o.memo = a[2].toString();
      o.flag = a[3].isEmpty() ? false : a[3].toBool();
      // The name is used as the caller gives it, but the report reads only kCommonOptionFileName,
      // so callers should pass that property's value.
      return Variant(writeCommonOption(root_ + "/" + name, o));
    });
  }

 private:
  std::string root_;
};

}  // namespace

void registerKBXWriterOfFiles() {
  automation::registerClass(kProgId, [] { return std::make_shared<KBXWriterOfFiles>(); });
}

}  // namespace kbxreport
