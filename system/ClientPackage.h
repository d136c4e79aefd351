#pragma once
// What the shell utilities need of the client of the client/server package
// (the SOAP client): server paths and files, the server's version, entering
// the server.  Installed by the client when the package is client/server.
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

class ClientPackage {
 public:
  virtual ~ClientPackage() = default;
  // Creates and initialises the SOAP client (start-up, once); false after
  // its message box.
  virtual bool createSoapClient() { return true; }
  virtual std::string toServerPath(const std::string& localPath) = 0;
  // Names of the entries of a server folder that match the pattern.
  virtual std::vector<std::string> makeServerDirImage(const std::string& serverFolder,
                                                      const std::string& pattern) = 0;
  virtual bool serverFileExists(const std::string& serverPath) = 0;
  virtual void serverRemoveFile(const std::string& serverPath) = 0;
  virtual bool getFileFromServer(const std::string& serverPath, const std::string& localPath) = 0;
  virtual std::string getServerVersion() = 0;
  // The server folders learnt at log-on.
  virtual std::string serverRootDir() = 0;
  virtual std::string serverClientDir() = 0;
  virtual std::string clientName() = 0;
  // Enters the server under the client name; false when refused.
  virtual bool enterServer(const std::string& clientName, int32_t maxWorkMemory) = 0;
  // A database operation of the server ("srvOpenCheckODBC" and its
  // siblings) with its arguments as texts; the server writes any list or
  // information file at the server path given among them.  False when the
  // call fails (the client shows the error's description).
  virtual bool callDatabaseOperation(const std::string& operation, const std::vector<std::string>& args) {
    return false;
  }
};

ClientPackage* clientPackage();
void setClientPackage(ClientPackage* client);

}  // namespace shell
