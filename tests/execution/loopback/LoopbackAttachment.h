#pragma once
// The file attachment of the loopback SOAP server: it carries a file path;
// saveToFile copies that file (through a temp name, so a failed copy leaves
// the target as it was).
#include <filesystem>
#include <string>

#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"

namespace loopback {

class Attachment : public automation::Dispatch {
 public:
  explicit Attachment(std::string path = {}) : path_(std::move(path)) {
    property(
        "fileName", [this] { return automation::Variant(path_); },
        [this](const automation::Variant& v) { path_ = v.toString(); });
    method("saveToFile", [this](automation::Args& a) {
      saveTo(a[0].toString(), a.size() < 2 || a[1].toBool());
      return automation::Variant();
    });
  }

  void saveTo(const std::string& target, bool overwrite) const {
    namespace fs = std::filesystem;
    if (!overwrite && fs::exists(target)) throw automation::Error(automation::kAutomationError, "file exists");
    const std::string temp = target + ".part";
    std::error_code ec;
    fs::copy_file(path_, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, target, ec);
    if (ec) {
      fs::remove(temp, ec);
      throw automation::Error(automation::kAutomationError, "cannot save " + target);
    }
  }

 private:
  std::string path_;
};

}  // namespace loopback
