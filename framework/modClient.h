#pragma once
// The client/server services the framework calls in client/server mode: path
// mapping, file transfer and the server's shared message board.  The client
// module of the program installs them; a missing service is a failing step,
// which every caller skips.
#include <functional>
#include <string>
#include <vector>

namespace modClient {

struct Services {
  std::function<std::string(const std::string& localPath)> toServerPath;
  std::function<std::string(const std::string& localPath)> toServerRootPath;
  std::function<bool(const std::string& localPath, const std::string& serverPath)> putFileToServer;
  std::function<bool(const std::string& serverPath, const std::string& localPath)> getFileFromServer;
  std::function<void(const std::string& serverPath)> serverRemoveFile;
  // The first `count` lines of a server file; false when the server does not answer.
  std::function<bool(const std::string& serverPath, int count, std::vector<std::string>& lines)>
      getSharedFileMessages;
  std::function<std::string()> srvGetSharedMessage;
  std::function<void()> srvClearMessageBoard;
  // Creates in localFolder an empty file or folder for each entry of the
  // server folder that the pattern selects.
  std::function<void(const std::string& localFolder, const std::string& serverFolder,
                     const std::string& pattern)>
      makeServerDirImage;
  std::function<bool(const std::string& clientName, int32_t maxWorkMemory)> enterServer;
  // Client values handed to the client twin of the node-run server.
  std::function<std::string()> clientName;
  std::function<std::string()> serverRootDir;
  std::function<std::string()> serverClientDir;
};

Services& services();

}  // namespace modClient
