/*
 * Fills the node model's conversion table with functions that move data between files and S
 * objects through S-PLUS commands. Each function checks the S name before the name becomes part of
 * a command, and paths are passed as S string literals. Files to be read may first be fetched from
 * the server; a written data-sheet file may be sent back to it.
 */
#include "execution/SObjectConversions.h"

#include <filesystem>
#include <fstream>

#include "execution/modClient.h"
#include "execution/modSplus.h"
#include "model/DataFormatLink.h"
#include "model/NodeServices.h"
#include "platform/Paths.h"
#include "system/Module2.h"

namespace execution::sObjects {
namespace {

using modSplus::checkSName;
using modSplus::sStringLiteral;

// In the client/server package the server copy of the file is read into a
// new temporary file; false when that fails.
bool serverCopy(std::string& path) {
  // Outside client/server mode the path stays as it is. Otherwise it is replaced only after the
  // fetch succeeded, so a failure leaves the caller's path unchanged.
  if (!modClient::clientServerMode()) return true;
  const std::string temp = platform::localPath(Module2::getTempFileName());
  if (!modClient::getFilesFromServer(1, {modClient::toServerPath(path)}, {temp})) return false;
  path = temp;
  return true;
}

// S-PLUS commands answer with a code, where 0 means success.
bool ok(int16_t code) { return code == 0; }

}  // namespace

void install() {
  auto& c = sObjectConversions();
  c.getSObjectType = [](const std::string& name) -> int16_t {
    // A name that is no S name never reaches S-PLUS; it is no data frame.
    if (!modSplus::splusIsAlive()) return 0;
    if (!checkSName(name)) return 4;
    return modSplus::getSObjectType(name);
  };
  c.writeQdtFileToSObj = [](const std::string& qdtPath, const std::string& name, NodeFlowWindow* flow) {
    if (!checkSName(name)) return false;
    std::string path = modTransDataFormat::resolveDataFilePath(qdtPath, flow);
    if (!serverCopy(path)) return false;
    return modSplus::readQdtToSObj(path, name);
  };
  c.readFileToSObj = [](const std::string& file, const std::string& name) {
    if (!checkSName(name)) return false;
    std::string path = platform::localPath(file);
    if (path.ends_with(".sdd")) {
      // Removes what an earlier restore may have left under this fixed name, so that the
      // assignment below cannot pick up old data.
      modSplus::removeSObject("kbxSystemSDDObject");
      int16_t code = modSplus::callSCommand("data.restore(" + sStringLiteral(path) + ")");
      if (ok(code)) code = modSplus::callSCommand(name + "<- kbxSystemSDDObject");
      return ok(code);
    }
    if (path.ends_with(".sgr")) {
      nodeservice::prtMessage("sgr.　ファイルを S-PLUS オブジェクトへ変換できません");
      return false;
    }
    if (!serverCopy(path)) return false;
    // The first line gives the column names, and as.is keeps text columns as text instead of
    // turning them into factors.
    return ok(modSplus::callSCommand(name + "<- read.table(" + sStringLiteral(path) +
                                     ", sep=\",\", row.names=NULL,as.is=T,header=T)"));
  };
  c.writeSObjToQdtFile = [](const std::string& name, const std::string& qdtPath) {
    if (!checkSName(name) || !modSplus::writeSObjToQdt(name, qdtPath)) return false;
    // The local file is emptied only after the upload succeeded; when the upload fails, its data
    // stays here.
    if (modClient::clientServerMode() && modClient::putFileToServer(qdtPath)) {
      // The local file stays as the placeholder of the server copy.
      std::ofstream placeholder(qdtPath, std::ios::trunc);
    }
    return true;
  };
  c.writeSObjToTextFile = [](const std::string& name, const std::string& textPath) {
    if (!checkSName(name)) return false;
    return ok(modSplus::callSCommand("write.table(" + name + "," + sStringLiteral(platform::localPath(textPath)) +
                                     ", dimnames=\"colnames\", sep=\",\")"));
  };
}

}  // namespace execution::sObjects
