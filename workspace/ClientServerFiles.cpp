/*
 * Lets the workspace work on server files through the modClient functions: an adapter passes each
 * ServerFiles call straight on, and installing it puts it into the shared services.
 */
#include "workspace/ClientServerFiles.h"

#include "execution/modClient.h"
#include "workspace/WorkspaceServices.h"

namespace workspace {
namespace {

class ClientServerFiles : public ServerFiles {
 public:
  std::string toServerPath(const std::string& localPath) override { return modClient::toServerPath(localPath); }
  bool fileExists(const std::string& serverPath) override { return modClient::serverFileExists(serverPath); }
  void removeFile(const std::string& serverPath) override { modClient::serverRemoveFile(serverPath); }
  void removeFolder(const std::string& serverPath) override { modClient::serverRemoveDir(serverPath); }
  void copyFolder(const std::string& from, const std::string& to) override { modClient::srvCopyFolder(from, to); }
  void copyFile(const std::string& from, const std::string& to) override { modClient::srvCopyFile(from, to); }
  // The client call takes a count and two parallel lists, so one file goes as lists of one.
  void putFile(const std::string& localPath, const std::string& serverPath) override {
    modClient::putFilesToServer(1, {localPath}, {serverPath});
  }
};

}  // namespace

// Assigning a fresh Services object drops this adapter, so it must then be installed again.
void installClientServerFiles() { services().serverFiles = std::make_shared<ClientServerFiles>(); }

}  // namespace workspace
