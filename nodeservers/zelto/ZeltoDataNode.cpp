/*
 * Implements the life of a node with no inputs and one output. loadObject fixes the output path
 * and finds the info file, and run then reads the body path from that file and has the derived
 * class's makeOutput write the output. The constructor registers fixed answers about inputs and
 * outputs, so derived classes supply little beyond an extension and a format.
 */
#include "nodeservers/zelto/ZeltoDataNode.h"

#include <filesystem>

#include "platform/Paths.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace zelto {

ZeltoDataNode::ZeltoDataNode(Names names, std::string outputExt, std::string outputFormat)
    : ZeltoStart(std::move(names)), outputExt_(std::move(outputExt)), outputFormat_(std::move(outputFormat)) {
  method("getResult", [](Args& a) {
    a.ref(0) = Variant(automation::SafeArray(0, {Variant(int32_t{0})}));
    return Variant(true);
  });
  method("getIconImageFileName", [](Args& a) {
    for (size_t i = 0; i < 3; ++i) a.ref(i) = Variant("file1.ico");
    return Variant(true);
  });
  method("getInputInfo", [](Args& a) {
    a.ref(0) = Variant(int32_t{0});
    a.ref(2) = Variant(false);
    return Variant(true);
  });
  method("getInputFormat", [](Args& a) {
    a.ref(0) = Variant("");
    return Variant(true);
  });
  method("getOutputInfo", [](Args& a) {
    a.ref(0) = Variant(int32_t{1});
    a.ref(1) = Variant(automation::makeArray(std::vector<std::string>{"data"}, 1));
    a.ref(2) = Variant(true);
    return Variant(true);
  });
  method("getOutputFormat", [this](Args& a) {
    a.ref(0) = Variant(outputFormat_);
    return Variant(true);
  });
}

bool ZeltoDataNode::loadObject(const std::string& propertyFile, int32_t, const Variant&, int32_t nOutput,
                               const std::string& iFile) {
  outputPath_.clear();
  // With stem "plan" in "/p" and extension "dat" the path is "/p/plan.data.dat". Any other output
  // count leaves it empty, and run then refuses.
  if (nOutput == 1) {
    const std::string folder = folderOf(iFile);
    outputPath_ = (folder.empty() ? std::string(".") : folder) + "/" + stemOf(iFile) + ".data." + outputExt_;
  }
  if (!readPropertyFileIfAny(propertyFile)) return false;
  infoPath_ = findInfoFiles(iFile);
  return true;
}

bool ZeltoDataNode::run() {
  InfoFile info;
  if (!readInfoFile(infoPath_, info, "")) return false;
  if (!platform::fileExists(info.bodyPath)) return false;
  if (outputPath_.empty() || !platform::folderExists(folderOf(outputPath_))) return false;
  std::error_code ec;
  // Removing a file that is not there sets no error, so a first run passes this test.
  fs::remove(outputPath_, ec);
  if (ec || platform::pathExists(outputPath_)) return false;
  bool made = false;
  // An exception from the derived step counts as a failed run and does not reach the caller.
  try {
    made = makeOutput(info.bodyPath, outputPath_);
  } catch (...) {
    made = false;
  }
  return made && platform::fileExists(outputPath_);
}

bool ZeltoDataNode::mnuEdit(const std::string& propertyFile, const std::string& infoFilePath) {
  ZeltoStart::mnuEdit(propertyFile, infoFilePath);
  return true;
}

}  // namespace zelto
