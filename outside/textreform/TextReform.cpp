/*
 * Rewrites a delimited file into a new temp file and offers this to callers as an automation
 * object. Both of its methods end in produce, which calls rewrite and keeps the outcome for the
 * two result properties, so these are read after the call. The options prompt is shared by all
 * objects of the process.
 */
#include "outside/textreform/TextReform.h"

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/TempName.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "plugins/format/TextFormat.h"

namespace textreform {
namespace {

OptionsPrompt& prompt() {
  static OptionsPrompt p;
  return p;
}

// A byte no text holds, put for the replacement while the file is rewritten
// (the operation replaces with one byte; the replacement may be longer).
constexpr char kMarker = '\x1f';

class clsStart : public automation::Dispatch {
 public:
  clsStart() {
    using automation::Args;
    using automation::Variant;
    method("loadObject", [this](Args& a) {
      const std::string file = a[2].toString();
      // With no prompt set the default options apply; a prompt that returns nullopt leaves nothing
      // to produce.
      std::optional<ReformOptions> o = prompt() ? prompt()(file) : std::optional<ReformOptions>(ReformOptions{});
      produce(a[1].toString(), file, o);
      return Variant();
    });
    method("doRewrite", [this](Args& a) {
      produce(a[1].toString(), a[2].toString(), ReformOptions{});
      return Variant();
    });
    property("result_produced", [this] { return Variant(produced_); });
    property("result_file", [this] { return Variant(resultFile_); });
  }

 private:
  void produce(const std::string& temp, const std::string& file, const std::optional<ReformOptions>& o) {
    // Cleared first, so that a cancelled or failed call does not show the result of an earlier
    // one.
    produced_ = false;
    resultFile_.clear();
    if (!o) return;
    if (auto out = rewrite(temp, file, *o)) {
      produced_ = true;
      resultFile_ = *out;
    }
  }
  bool produced_ = false;
  std::string resultFile_;
};

}  // namespace

std::optional<std::string> rewrite(const std::string& tempFolder, const std::string& file, const ReformOptions& o) {
  const std::string out = platform::getTempFileName(tempFolder, "rfm");
  if (out.empty()) return std::nullopt;
  // The length counts bytes: ";" goes straight to the operation, while "，" takes three bytes in
  // UTF-8 and goes through the marker.
  const bool oneByte = o.replacement.size() == 1;
  const char repl = oneByte ? o.replacement[0] : kMarker;
  const int rc = textformat::purifyContents(file, out, o.delimiter, repl, o.trim,
                                            [](const std::string&, const std::string&) {});
  std::error_code ec;
  if (rc != 0 || !std::filesystem::exists(out, ec)) {
    std::filesystem::remove(out, ec);
    return std::nullopt;
  }
  if (!oneByte) {
    auto bytes = platform::readFileBytes(out);
    if (!bytes) return std::nullopt;
    std::string text;
    // The commas between fields are already written, so only markers change: a, marker, b becomes
    // "a，b".
    for (char c : *bytes) {
      if (c == kMarker) text += o.replacement;
      else text += c;
    }
    if (!platform::writeFileBytes(out, text)) return std::nullopt;
  }
  return out;
}

void setOptionsPrompt(OptionsPrompt p) { prompt() = std::move(p); }

void registerTextReform() {
  automation::registerClass(kProgId, [] { return std::make_shared<clsStart>(); });
}

}  // namespace textreform
