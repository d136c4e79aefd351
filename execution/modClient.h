#pragma once
// The client of the client/server package: the SOAP client object, the entry
// into the server, local paths mapped to server paths, files and folders moved
// as attachments, server folders mirrored as empty placeholders, and one
// wrapper per server operation.  In stand-alone mode the path and transfer
// routines pass paths through or answer false without calling anything, so
// callers use them without testing the mode.
//
// The SOAP client is the automation object "MSSOAP.SoapClient30"; its
// attachments are "MSSOAP.FileAttachment30" objects carrying a file path.
// Passwords reach the server only as arguments of these calls.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Object.h"

namespace modClient {

// ---- Module state (set by createSoapClient and enterServer)
inline automation::ObjectPtr mSoapClient;
inline std::string myClientName;  // "IP." and the address
inline int32_t myProcId = 0;      // assigned by the server at entry
inline std::string srvRootDir;    // server root folder, "/" form
inline std::string srvClientDir;  // this client's folder on the server, "/" form

// True in the client/server package.
bool clientServerMode();

// ---- Start and entry
bool createSoapClient();
bool enterServer(const std::string& clientName, int32_t workMemory);
bool disconnectServer();
bool disconnectServerQuiet();  // errors reach the caller

// ---- Path mapping
std::string toServerPath(const std::string& path);
std::string toServerDataPath(const std::string& path);
std::string toServerRootPath(const std::string& path);
// The client's mirror of the server's shared data: "<system root>/CommonData".
// toServerPath maps a path in it under the server root.
std::string sharedDataFolder();
std::string getServerDummyDataDir();

// ---- Transfers
bool putFilesToServer(int32_t count, const std::vector<std::string>& locals,
                      const std::vector<std::string>& servers);
bool getFilesFromServer(int32_t count, const std::vector<std::string>& servers,
                        const std::vector<std::string>& locals);
bool putFileToServer(const std::string& path);
bool getFileFromServer(const std::string& path);
bool getSummaryFileFromServer(const std::string& path, const std::string& delimiter);
// Lists a server folder; entries (from index 0) relative to root and folder,
// folders ending in "/" or "\".  With a local root, each entry missing there
// is made as an empty folder or file.
bool makeServerDirImage(const std::string& localRoot, const std::string& serverRoot,
                        const std::string& folder, int32_t& count, std::vector<std::string>& entries);
bool putFolderToServer(const std::string& localFolder, const std::string& serverFolder);

// ---- Server operations (boxes on failure as each one's table row says)
bool srvClearMessageBoard();
std::string srvGetSharedMessage();
bool getSharedFileMsgs(const std::string& text, int32_t& count, std::vector<std::string>& texts);
int32_t srvGetFileSize(const std::string& serverPath);
bool srvCopyFile(const std::string& from, const std::string& to);
bool srvCopyFolder(const std::string& from, const std::string& to);
bool serverRenameFile(const std::string& from, const std::string& to);
bool serverRenameDir(const std::string& from, const std::string& to);
bool serverCreateDir(const std::string& serverPath);
bool serverFileExists(const std::string& serverPath);
bool serverFolderExists(const std::string& serverPath);
bool serverRemoveFile(const std::string& serverPath);
bool serverRemoveDir(const std::string& serverPath);
bool startRuningOnServer(const std::string& exportName, const std::string& libraryPath, int16_t intLen,
                         int16_t dblLen, int16_t lngLen, const std::string& strArg1, const std::string& strArg2,
                         std::vector<int16_t>& intArgs, std::vector<double>& dblArgs,
                         std::vector<int32_t>& lngArgs, int32_t& resultPointer, const std::string& statusFile,
                         const std::string& resultFile, const std::string& stopFile);
bool runOnServer(int32_t value, const std::vector<std::string>& strings, const std::vector<int16_t>& ints,
                 const std::vector<int32_t>& longs, const std::vector<double>& doubles,
                 const std::vector<std::string>& inputNames, const std::vector<std::string>& outputNames);
bool srvGetSQLDataSourceList(const std::string& answerFile, int16_t kind);
bool srvGetTableListOnODBC(const std::string& source, const std::string& user, const std::string& password,
                           const std::string& answerFile);
bool srvGetTableListOnDB2(const std::string& source, const std::string& user, const std::string& password,
                          const std::string& answerFile);
bool srvOpenCheckODBC(const std::string& source, const std::string& user, const std::string& password);
bool srvOpenCheckDB2(const std::string& source, const std::string& user, const std::string& password);
bool srvGetTableInfoOnODBC(const std::string& connection, const std::string& table, const std::string& answerFile);
bool srvNeedPasswordOnAccessFile(const std::string& accessFile);
bool srvGetTableListOnAccessFile(const std::string& accessFile, const std::string& password,
                                 const std::string& answerFile);
// "<major>.<minor>", or "" when the server does not answer.
std::string getServerVersion();

// ---- Helpers
// Splits at every occurrence of the delimiter; pieces from index 1 (index 0
// stays empty).  A trailing delimiter gives no empty last piece; a leading
// one an empty first piece.
void splitString(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces,
                 int16_t& count);
int32_t returnZero(const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::string&, const std::string&);

// Fills the client services of the lower layers (framework, shell, node
// execution, workspace) from this module.
void install();

}  // namespace modClient
