// One wrapper per server operation: the call through the SOAP client and the
// box the workbench shows when the server refuses or the call fails.
#include <exception>

#include "execution/modClient.h"
#include "execution/modClientCall.h"
#include "platform/automation/Automation.h"

namespace modClient {

using automation::Args;
using automation::SafeArray;
using automation::Variant;
using detail::errorBox;
using detail::soapCall;

namespace {

// The answer of an operation as a Boolean; an error shows prefix + its
// description (no prefix: the description alone) and answers false.
bool askServer(const std::string& operation, Args& args, const std::string& prefix) {
  // Both a failed call and an answer that toBool cannot convert end in the handler below, so the
  // caller sees one kind of failure.
  try {
    return soapCall(operation, args).toBool();
  } catch (const std::exception& e) {
    // Only an exception brings up the box. A plain false from the server is passed on without a
    // word, so the return value alone does not tell a refusal from a failed call.
    errorBox(prefix + e.what(), false);
    return false;
  }
}

// Lets a caller write its argument list in place. Inside, args is an lvalue, so the call goes to
// the overload above and not back to this one. The list dies with the statement, so use this only
// when the Boolean is all that is wanted; to read a slot back, keep a named Args as existsOnServer
// does.
bool askServer(const std::string& operation, Args&& args, const std::string& prefix) {
  return askServer(operation, args, prefix);
}

// An answer that is the server's "did it" flag rather than the value.
bool refused(const Variant& answer) { return answer.type() == automation::VarType::Bool && !answer.toBool(); }

// Adds a "/" only when neither side brings a separator: "/work" and "a.txt" give "/work/a.txt",
// while "/work/" and "a.txt" are simply joined. Separators already there are not changed.
std::string underServerFolder(const std::string& folder, const std::string& name) {
  // The two empty cases come first because back() and front() must not be called on an empty
  // string. An empty folder also must not turn "a.txt" into the rooted "/a.txt".
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  const bool sep = folder.back() == '/' || folder.back() == '\\' || name.front() == '/' || name.front() == '\\';
  return sep ? folder + name : folder + "/" + name;
}

}  // namespace

// Tells the two failures apart in the box: a false answer is shown as no answer, an exception with
// its own text. Both return false.
bool srvClearMessageBoard() {
  try {
    Args args{Variant(myProcId)};
    if (soapCall("clearMessageBoard", args).toBool()) return true;
    errorBox("srvClearMessageBoard: No answer from Server", false);
  } catch (const std::exception& e) {
    errorBox(std::string("srvClearMessageBoard: ng=") + e.what(), false);
  }
  return false;
}

std::string srvGetSharedMessage() {
  // Declared outside the try so that the handler can still return what slot 1 holds. soapCall may
  // change the slots, which is how the server hands back the text.
  Args args{Variant(myProcId), Variant("")};
  try {
    const Variant answer = soapCall("getSharedMessage", args);
    // Tested before the type is looked at, since a Boolean true is no refusal: it means that the
    // text is in slot 1.
    if (refused(answer)) {
      errorBox("srvGetSharedMessage: No answer from Server", false);
      return args[1].toString();
    }
    // The message arrives in one of two ways, as the answer itself when that is a string,
    // otherwise in slot 1.
    return answer.type() == automation::VarType::String ? answer.toString() : args[1].toString();
  } catch (const std::exception& e) {
    errorBox(std::string("srvGetSharedMessage: ng=") + e.what(), false);
    return args[1].toString();
  }
}

bool getSharedFileMsgs(const std::string& text, int32_t& count, std::vector<std::string>& texts) {
  Args args{Variant(text), Variant(count), Variant()};
  // On failure this returns before count or texts is touched, so the caller keeps its old values.
  if (!askServer("getSharedFileMsgs", args, "")) return false;
  count = args[1].toLong();
  texts.clear();
  // An answer without an array is no error; texts is then empty and the result is still true.
  // count is the server's own number and is not compared with texts.size().
  if (args[2].isArray())
    for (const auto& v : args[2].array().items) texts.push_back(v.toString());
  return true;
}

// Returns the size, or -1 after a box when the server refuses or the call fails. An empty file
// gives 0, so test for a negative value and not for zero.
int32_t srvGetFileSize(const std::string& serverPath) {
  try {
    Args args{Variant(serverPath), Variant(int32_t{0})};
    const Variant answer = soapCall("srvGetFileSize", args);
    if (refused(answer)) {
      errorBox("srvGetFileSize: No asnwer from Server", false);
      return -1;
    }
    // A Boolean here can only be true, as refused() has taken the false. The size is then in slot
    // 1; any other answer is the size itself, so a plain 2048 and a true with 2048 in slot 1 give
    // the same result.
    return answer.type() == automation::VarType::Bool ? args[1].toLong() : answer.toLong();
  } catch (const std::exception& e) {
    errorBox(std::string("srvGetFileSize: ng=") + e.what(), false);
    return -1;
  }
}

bool srvCopyFile(const std::string& from, const std::string& to) {
  // Both paths go out as given; no server folder is put in front, as startRuningOnServer does for
  // its paths.
  return askServer("srvCopyFile", Args{Variant(from), Variant(to)}, "srvCopyFile: ng=");
}

bool srvCopyFolder(const std::string& from, const std::string& to) {
  return askServer("srvCopyFolder", Args{Variant(from), Variant(to)}, "srvCopyFolder: ng=");
}

namespace {
// Renames on the server: client/server mode only; any failure is false.
bool renameOnServer(const std::string& operation, const std::string& from, const std::string& to) {
  // Outside client/server mode the SOAP client is not called at all.
  if (!clientServerMode()) return false;
  try {
    Args args{Variant(from), Variant(to)};
    return soapCall(operation, args).toBool();
  } catch (const std::exception&) {
    // No box here, unlike askServer: a caller that wants the user to know must say so itself.
    return false;
  }
}
}  // namespace

bool serverRenameFile(const std::string& from, const std::string& to) { return renameOnServer("rename_file", from, to); }
bool serverRenameDir(const std::string& from, const std::string& to) { return renameOnServer("rename_dir", from, to); }

bool serverCreateDir(const std::string& serverPath) {
  // A false answer shows nothing. putFolderToServer ignores this result and asks
  // serverFolderExists again instead.
  return askServer("createDir", Args{Variant(serverPath)}, "");
}

namespace {
bool existsOnServer(const std::string& operation, const std::string& serverPath) {
  Args args{Variant(serverPath), Variant(false)};
  // Two flags are needed: the answer says that the question was dealt with, slot 1 says whether
  // the path exists. A failed call therefore also reads as "not there", after its box.
  return askServer(operation, args, "") && args[1].toBool();
}
}  // namespace

bool serverFileExists(const std::string& serverPath) { return existsOnServer("FileExists", serverPath); }
bool serverFolderExists(const std::string& serverPath) { return existsOnServer("FolderExists", serverPath); }

bool serverRemoveFile(const std::string& serverPath) {
  return askServer("removeFile", Args{Variant(serverPath), Variant("")}, "");
}

bool serverRemoveDir(const std::string& serverPath) {
  return askServer("removedir", Args{Variant(serverPath)}, "");
}

// Starts one library export on the server. The library path is placed under srvRootDir, the
// status, result and stop files under srvClientDir, so the caller passes these names relative to
// those folders. A failure gives false without a box.
bool startRuningOnServer(const std::string& exportName, const std::string& libraryPath, int16_t intLen,
                         int16_t dblLen, int16_t lngLen, const std::string& strArg1, const std::string& strArg2,
                         std::vector<int16_t>& intArgs, std::vector<double>& dblArgs,
                         std::vector<int32_t>& lngArgs, int32_t& resultPointer, const std::string& statusFile,
                         const std::string& resultFile, const std::string& stopFile) {
  try {
    Args args{Variant(myProcId),
              Variant(exportName),
              Variant(underServerFolder(srvRootDir, libraryPath)),
              Variant(intLen),
              Variant(dblLen),
              Variant(lngLen),
              Variant(strArg1),
              Variant(strArg2),
              Variant(automation::makeArray(intArgs)),
              Variant(automation::makeArray(dblArgs)),
              Variant(automation::makeArray(lngArgs)),
              Variant(resultPointer),
              Variant(underServerFolder(srvClientDir, statusFile)),
              Variant(underServerFolder(srvClientDir, resultFile)),
              Variant(underServerFolder(srvClientDir, stopFile))};
    const bool ok = soapCall("startRuning", args).toBool();
    // Slot 11 is the position of resultPointer in the list above, counted from 0; an argument put
    // in before it shifts the index. The value is taken over even when the server answered false.
    resultPointer = args[11].toLong();
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

bool runOnServer(int32_t value, const std::vector<std::string>& strings, const std::vector<int16_t>& ints,
                 const std::vector<int32_t>& longs, const std::vector<double>& doubles,
                 const std::vector<std::string>& inputNames, const std::vector<std::string>& outputNames) {
  try {
    std::vector<std::string> inputs, outputs;
    for (const auto& n : inputNames) inputs.push_back(underServerFolder(srvClientDir, n));
    for (const auto& n : outputNames) outputs.push_back(underServerFolder(srvClientDir, n));
    // Sized beforehand because the loop assigns by index. Attachment i belongs to inputs[i], and
    // the server gets both lists.
    SafeArray attachments(inputNames.size());
    for (size_t i = 0; i < inputNames.size(); ++i) {
      // A client that cannot create the attachment object ends in the handler with false, before
      // anything is sent.
      automation::ObjectPtr a = automation::createObjectOrThrow("MSSOAP.FileAttachment30");
      automation::put(a, "fileName", Variant(inputs[i]));
      attachments.items[i] = Variant(a);
    }
    // The counts stand directly before their name arrays. The last, empty Variant is slot 10,
    // where the output attachments come back; attachments itself is moved into the list and must
    // not be used afterwards.
    Args args{Variant(value),
              Variant(automation::makeArray(strings)),
              Variant(automation::makeArray(ints)),
              Variant(automation::makeArray(longs)),
              Variant(automation::makeArray(doubles)),
              Variant(static_cast<int32_t>(inputs.size())),
              Variant(automation::makeArray(inputs)),
              Variant(static_cast<int32_t>(outputs.size())),
              Variant(automation::makeArray(outputs)),
              Variant(std::move(attachments)),
              Variant()};
    if (!soapCall("kbxRunSrv", args).toBool()) return false;
    if (args[10].isArray()) {
      const auto& items = args[10].array().items;
      // Stops at the shorter of the two lists: with three output names and two attachments
      // returned, two files are saved and the result is still true.
      for (size_t i = 0; i < items.size() && i < outputs.size(); ++i)
        automation::call(items[i].toObject(), "saveToFile", Args{Variant(outputs[i]), Variant(true)});
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Database questions: the server writes any answer into the file at
// the server path given; the caller fetches and removes it.

bool srvGetSQLDataSourceList(const std::string& answerFile, int16_t kind) {
  return askServer("srvGetSQLDataSourceList", Args{Variant(answerFile), Variant(kind)},
                   "srvGetSQLDataSourceList: ng=");
}

bool srvGetTableListOnODBC(const std::string& source, const std::string& user, const std::string& password,
                           const std::string& answerFile) {
  return askServer("srvGetTableListOnODBC", Args{Variant(source), Variant(user), Variant(password), Variant(answerFile)},
                   "srvGetTableListOnODBC: ng=");
}

bool srvGetTableListOnDB2(const std::string& source, const std::string& user, const std::string& password,
                          const std::string& answerFile) {
  return askServer("srvGetTableListOnODBC", Args{Variant(source), Variant(user), Variant(password), Variant(answerFile)},
                   "srvGetTableListOnDB2: ng=");
}

bool srvOpenCheckODBC(const std::string& source, const std::string& user, const std::string& password) {
  return askServer("srvOpenCheckODBC", Args{Variant(source), Variant(user), Variant(password)}, "srvOpenCheckODBC: ng=");
}

bool srvOpenCheckDB2(const std::string& source, const std::string& user, const std::string& password) {
  return askServer("srvOpenCheckODBC", Args{Variant(source), Variant(user), Variant(password)}, "srvOpenCheckDB2: ng=");
}

bool srvGetTableInfoOnODBC(const std::string& connection, const std::string& table, const std::string& answerFile) {
  // Without a prefix the box shows the error text alone.
  return askServer("srvGetTableInfoOnODBC", Args{Variant(connection), Variant(table), Variant(answerFile)}, "");
}

bool srvNeedPasswordOnAccessFile(const std::string& accessFile) {
  // False means either that no password is needed or that the question failed; only the box marks
  // the failure.
  return askServer("srvNeedPasswordOnAccessFile", Args{Variant(accessFile)}, "srvNeedPasswordOnAccessFile: ng=");
}

bool srvGetTableListOnAccessFile(const std::string& accessFile, const std::string& password,
                                 const std::string& answerFile) {
  return askServer("srvGetTableListOnAccessFile", Args{Variant(accessFile), Variant(password), Variant(answerFile)},
                   "srvGetTableListOnAccessFile: ng=");
}

std::string getServerVersion() {
  try {
    Args args{Variant(""), Variant(""), Variant("")};
    // The answer itself is not looked at. The version comes from the first two slots, so "3" and
    // "1" give "3.1"; the third is sent but does not enter the result.
    soapCall("srvGetServerVersionNumber", args);
    return args[0].toString() + "." + args[1].toString();
  } catch (const std::exception& e) {
    errorBox(e.what(), false);
    return "";
  }
}

}  // namespace modClient
