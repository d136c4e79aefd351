// The client module behind the client services of the lower layers: the
// framework's services, the shell's client package, the node copies and the
// server file sizes of node execution.  Each service keeps the stand-alone
// answer (the path itself, false, nothing) without calling the server.
#include <algorithm>
#include <memory>
#include <optional>

#include "execution/RunServices.h"
#include "execution/modClient.h"
#include "model/NodeServices.h"
#include "framework/modClient.h"
#include "system/ClientPackage.h"

namespace modClient {
namespace {

// The mode test comes first and short-circuits, so no transfer is attempted in stand-alone mode.
// The single file is wrapped in one-element lists to use the batch routine.
bool putOne(const std::string& local, const std::string& server) {
  return clientServerMode() && putFilesToServer(1, {local}, {server});
}

// Takes the server path first and the local path second, the reverse of putOne; both are strings,
// so the compiler will not notice a swap.
bool getOne(const std::string& server, const std::string& local) {
  return clientServerMode() && getFilesFromServer(1, {server}, {local});
}

// Gives one empty result for stand-alone mode, a failed listing and an empty folder; callers
// cannot tell these apart.
std::vector<std::string> dirImage(const std::string& localRoot, const std::string& serverRoot,
                                  const std::string& folder) {
  std::vector<std::string> entries;
  int32_t count = 0;
  if (!clientServerMode() || !makeServerDirImage(localRoot, serverRoot, folder, count, entries)) return {};
  // The reported count decides how many entries are valid: 5 entries with a count of 3 leave 3,
  // and a count of -1 leaves none.
  entries.resize(std::min<size_t>(entries.size(), static_cast<size_t>(std::max(count, 0))));
  return entries;
}

// Adapts the shell's ClientPackage interface to the free functions of this module. It has no state
// of its own: folders and client name are read from the module variables at each call, so they are
// current after enterServer(). Calls are qualified with modClient:: where a method has the same
// name, as the method would otherwise call itself.
class Package : public shell::ClientPackage {
 public:
  bool createSoapClient() override { return modClient::createSoapClient(); }
  std::string toServerPath(const std::string& localPath) override { return modClient::toServerPath(localPath); }
  std::vector<std::string> makeServerDirImage(const std::string& serverFolder, const std::string& pattern) override {
    // No local root is given, so this only lists and makes no placeholders. The second parameter
    // is passed on as the folder below serverFolder, not as a filter on names.
    return dirImage("", serverFolder, pattern);
  }
  bool serverFileExists(const std::string& serverPath) override {
    return clientServerMode() && modClient::serverFileExists(serverPath);
  }
  void serverRemoveFile(const std::string& serverPath) override {
    if (clientServerMode()) modClient::serverRemoveFile(serverPath);
  }
  bool getFileFromServer(const std::string& serverPath, const std::string& localPath) override {
    return getOne(serverPath, localPath);
  }
  std::string getServerVersion() override { return clientServerMode() ? modClient::getServerVersion() : ""; }
  std::string serverRootDir() override { return srvRootDir; }
  std::string serverClientDir() override { return srvClientDir; }
  std::string clientName() override { return myClientName; }
  bool enterServer(const std::string& name, int32_t maxWorkMemory) override {
    return clientServerMode() && modClient::enterServer(name, maxWorkMemory);
  }
  // Maps an operation name to its typed wrapper. Arguments are positional, in the order of that
  // wrapper's parameters, and an unknown name gives false just like a failed operation.
  bool callDatabaseOperation(const std::string& operation, const std::vector<std::string>& a) override {
    if (!clientServerMode()) return false;
    // A missing argument is read as an empty string, so a short list never indexes past its end.
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
    if (operation == "srvGetSQLDataSourceList") {
      int16_t kind = 0;
      try {
        // stoi throws on text that does not start with a number, including a missing argument, and
        // on values outside int; these end as false before the server is called.
        kind = static_cast<int16_t>(std::stoi(arg(1)));
      } catch (...) {
        return false;
      }
      return srvGetSQLDataSourceList(arg(0), kind);
    }
    if (operation == "srvGetTableListOnODBC") return srvGetTableListOnODBC(arg(0), arg(1), arg(2), arg(3));
    if (operation == "srvGetTableListOnDB2") return srvGetTableListOnDB2(arg(0), arg(1), arg(2), arg(3));
    if (operation == "srvOpenCheckODBC") return srvOpenCheckODBC(arg(0), arg(1), arg(2));
    if (operation == "srvOpenCheckDB2") return srvOpenCheckDB2(arg(0), arg(1), arg(2));
    if (operation == "srvGetTableInfoOnODBC") return srvGetTableInfoOnODBC(arg(0), arg(1), arg(2));
    if (operation == "srvNeedPasswordOnAccessFile") return srvNeedPasswordOnAccessFile(arg(0));
    if (operation == "srvGetTableListOnAccessFile") return srvGetTableListOnAccessFile(arg(0), arg(1), arg(2));
    return false;
  }
};

}  // namespace

void install() {
  // Static, because its address is registered below and the enterServer service uses it after
  // install() has returned; that lambda needs no capture for the same reason.
  static Package package;
  shell::setClientPackage(&package);

  Services& s = services();
  s.toServerPath = [](const std::string& p) { return toServerPath(p); };
  s.toServerRootPath = [](const std::string& p) { return toServerRootPath(p); };
  s.putFileToServer = putOne;
  s.getFileFromServer = getOne;
  s.serverRemoveFile = [](const std::string& p) {
    if (clientServerMode()) serverRemoveFile(p);
  };
  s.getSharedFileMessages = [](const std::string& serverPath, int count, std::vector<std::string>& lines) {
    // getSharedFileMsgs takes its count by reference, so it works on a copy; the caller gets the
    // messages in lines but not the changed count.
    int32_t n = count;
    return clientServerMode() && getSharedFileMsgs(serverPath, n, lines);
  };
  s.srvGetSharedMessage = [] { return clientServerMode() ? srvGetSharedMessage() : std::string(); };
  s.srvClearMessageBoard = [] {
    if (clientServerMode()) srvClearMessageBoard();
  };
  // The listing is discarded; what this service leaves behind is the set of placeholders made
  // under localFolder.
  s.makeServerDirImage = [](const std::string& localFolder, const std::string& serverFolder,
                            const std::string& pattern) { dirImage(localFolder, serverFolder, pattern); };
  // Goes through the package rather than the free function to pick up its stand-alone test.
  s.enterServer = [](const std::string& name, int32_t memory) { return package.enterServer(name, memory); };
  s.clientName = [] { return myClientName; };
  s.serverRootDir = [] { return srvRootDir; };
  s.serverClientDir = [] { return srvClientDir; };

  nodeServices().srvCopyFile = [](const std::string& src, const std::string& dst) {
    // Callers pass local paths; both ends are mapped here because the copy takes place on the
    // server. The result is dropped, so the caller is not told of a failure.
    if (clientServerMode()) srvCopyFile(toServerPath(src), toServerPath(dst));
  };
  nodeServices().srvCopyFolder = [](const std::string& src, const std::string& dst) {
    if (clientServerMode()) srvCopyFolder(toServerPath(src), toServerPath(dst));
  };
  // A size the server cannot tell (-1) keeps the local path; only a file the
  // server lacks, or its empty copy, sends the caller to the project folder.
  execution::runServices().serverFileSize = [](const std::string& serverPath) -> std::optional<long long> {
    // No value means stand-alone mode or a file not found on the server. Otherwise the size is
    // passed on as received, including -1, so callers have to treat -1 as unknown and not as a
    // length.
    if (!clientServerMode() || !serverFileExists(serverPath)) return std::nullopt;
    return srvGetFileSize(serverPath);
  };
}

}  // namespace modClient
