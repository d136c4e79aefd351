#include "outside/kbxreport/KBXWriterOfFiles.h"

#include <cctype>

#include "shell/LateObjects.h"

namespace kbxreport {
namespace {

class KBXWriterOfFiles : public lateObjects::LateObject {
 public:
  std::optional<long> call(const std::string&) override { return std::nullopt; }
  std::optional<std::string> getString(const std::string& property) override {
    std::string p = property;
    for (auto& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (p == "iconfileextension") return kIconFileExtension;
    return std::nullopt;
  }
};

}  // namespace

void registerKBXWriterOfFiles() {
  lateObjects::registerClass(kProgId, [] { return std::make_unique<KBXWriterOfFiles>(); });
}

}  // namespace kbxreport
