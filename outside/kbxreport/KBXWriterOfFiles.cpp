#include "outside/kbxreport/KBXWriterOfFiles.h"

#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"

namespace kbxreport {
namespace {

class KBXWriterOfFiles : public automation::Dispatch {
 public:
  KBXWriterOfFiles() {
    property("iconfileextension", [] { return automation::Variant(kIconFileExtension); });
  }
};

}  // namespace

void registerKBXWriterOfFiles() {
  automation::registerClass(kProgId, [] { return std::make_shared<KBXWriterOfFiles>(); });
}

}  // namespace kbxreport
