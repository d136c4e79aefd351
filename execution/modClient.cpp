/*
 * Connects to the server through one SOAP object and translates local paths into server paths.
 * createSoapClient() has to succeed before enterServer(), and enterServer() before path mapping in
 * client/server mode, because the mapping builds on the two server folders fetched at entry. Calls
 * go through detail::soapCall, which lets errors out as exceptions; the start and entry routines
 * turn them into a message box and false, except for the quiet disconnect.
 */
#include "execution/modClient.h"

#include <algorithm>
#include <exception>

#include "execution/modClientCall.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace modClient {

using automation::Args;
using automation::Variant;

namespace detail {

// The argument list is passed by reference because the server's output arguments come back in it;
// enterServer() reads its results from there.
Variant soapCall(const std::string& operation, Args& args) {
  return automation::call(mSoapClient, operation, args);
}

void errorBox(const std::string& text, bool warning) {
  platform::msgBox(text, platform::vbSystemModal | (warning ? platform::vbExclamation : 0));
}

std::string backslashForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string slashForm(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace detail

using detail::backslashForm;
using detail::errorBox;
using detail::soapCall;

bool clientServerMode() { return !Module2::isStandAlone(); }

// ---- Start and entry ----------------------------------------------------------------------

bool createSoapClient() {
  try {
    // The object is assigned before the initialisation that can still throw, so the return value,
    // not mSoapClient, tells whether the client is ready.
    mSoapClient = automation::createObjectOrThrow("MSSOAP.SoapClient30");
    Args init{Variant(initGS::systemRoot + "/kbxSrv.WSDL"), Variant(""), Variant(""),
              Variant(initGS::systemRoot + "/kbxSrvClient.wsml")};
    automation::call(mSoapClient, "MSSoapInit", init);
    // ConnectorProperty is an indexed property: the property's name comes first and the new value
    // last.
    Args timeout{Variant("Timeout"), Variant(int32_t{10000000})};
    automation::invoke(mSoapClient, "ConnectorProperty", automation::CallKind::PropertyPut, timeout);
    return true;
  } catch (const std::exception& e) {
    errorBox(e.what(), false);
    return false;
  }
}

bool enterServer(const std::string& clientName, int32_t workMemory) {
  static const char* const kNoRoot = "Server 側からルートディレクトリ取得できません";
  myClientName = clientName;
  bool entered = false;
  try {
    Args enter{Variant(myClientName), Variant(workMemory), Variant(myProcId)};
    entered = soapCall("enter", enter).toBool();
    // The third argument goes in as the current process id and comes back as the one the server
    // assigned.
    myProcId = enter[2].toLong();
  } catch (const std::exception& e) {
    errorBox(e.what(), false);
    return false;
  }
  // Folders of an earlier entry are dropped, so they cannot pass the emptiness test below when
  // this entry is refused.
  srvClientDir.clear();
  srvRootDir.clear();
  // A refused entry, or a server that cannot name the folders, fails the
  // entry: every later server path would be wrong.
  bool answered = false;
  if (entered) {
    try {
      Args roots{Variant(myClientName), Variant(""), Variant("")};
      answered = soapCall("getClientRoot", roots).toBool();
      srvClientDir = roots[1].toString();
      srvRootDir = roots[2].toString();
    } catch (const std::exception&) {
      // An error in this call is treated like a refusal and ends in the same message, without the
      // error's own text.
      answered = false;
    }
  }
  if (!answered || srvClientDir.empty() || srvRootDir.empty()) {
    errorBox(kNoRoot, false);
    return false;
  }
  // The mapping functions append "/" and a remainder to these folders, so a folder reported as
  // D:\srv is kept as D:/srv.
  srvClientDir = detail::slashForm(srvClientDir);
  srvRootDir = detail::slashForm(srvRootDir);
  return true;
}

bool disconnectServer() {
  try {
    Args a{Variant(myClientName)};
    return soapCall("disconnect", a).toBool();
  } catch (const std::exception& e) {
    errorBox(e.what(), false);
    return false;
  }
}

bool disconnectServerQuiet() {
  Args a{Variant("")};
  return soapCall("disconnect", a).toBool();
}

// ---- Path mapping ---------------------------------------------------------------------------

namespace {

// The dummy-data rule: a path containing the user's dummy-data folder maps
// under the server's copy of it, with every occurrence of that folder taken
// out.  False when the path does not contain it.
bool mapDummyData(const std::string& path, std::string& mapped) {
  const std::string dummy = backslashForm(initGS::systemUserRoot + "/DummyData");
  std::string p = backslashForm(path);
  // With an empty user root the search text would be just \DummyData and could match in unrelated
  // paths.
  if (initGS::systemUserRoot.empty() || p.find(dummy) == std::string::npos) return false;
  // The search resumes at the same position, since the text after the erased part has moved there.
  for (size_t at = p.find(dummy); at != std::string::npos; at = p.find(dummy, at)) p.erase(at, dummy.size());
  mapped = getServerDummyDataDir() + p;
  return true;
}

// The shared-data rule: a path in the system root's shared-data folder, the
// client's mirror of the server root's one, maps under the server root.
bool mapSharedData(const std::string& path, std::string& mapped) {
  if (initGS::systemRoot.empty()) return false;
  const std::string root = detail::slashForm(initGS::systemRoot);
  const std::string shared = detail::slashForm(sharedDataFolder());
  const std::string p = detail::slashForm(path);
  // The added "/" keeps a sibling such as CommonData2 from matching; the folder itself is accepted
  // by the equality test.
  if (p != shared && p.rfind(shared + "/", 0) != 0) return false;
  // Only the system root is cut off, so the folder name stays: with roots C:/app and D:/srv,
  // C:/app/CommonData/x.csv becomes D:/srv/CommonData/x.csv.
  mapped = srvRootDir + p.substr(root.size());
  return true;
}

// The part of a path after the user root and its separator, under `folder`;
// a path not longer than the user root stays.
std::string underClientFolder(const std::string& folder, const std::string& path) {
  const std::string& root = initGS::systemUserRoot;
  if (path.size() <= root.size()) return path;
  // The cut goes by length and the start of the path is not compared, so callers must pass a path
  // under the user root. With root C:/u, C:/u/p1/a gives folder/p1/a. The length test above keeps
  // substr within range.
  return folder + "/" + path.substr(root.size() + 1);
}

}  // namespace

std::string toServerPath(const std::string& path) {
  if (!clientServerMode()) return path;
  std::string mapped;
  // The two special rules must come before the general one, which takes any path longer than the
  // user root and would leave them nothing.
  if (mapDummyData(path, mapped)) return mapped;
  if (mapSharedData(path, mapped)) return mapped;
  return underClientFolder(srvClientDir, path);
}

std::string toServerDataPath(const std::string& path) {
  std::string mapped;
  if (mapDummyData(path, mapped)) return mapped;
  return toServerPath(path);
}

std::string toServerRootPath(const std::string& path) {
  if (!clientServerMode()) return path;
  return underClientFolder(srvRootDir, path);
}

std::string sharedDataFolder() { return initGS::systemRoot + "/CommonData"; }

std::string getServerDummyDataDir() { return srvClientDir + "\\sData"; }

// ---- Helpers --------------------------------------------------------------------------------

void splitString(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces,
                 int16_t& count) {
  // Afterwards pieces holds count + 1 elements. "a,b," split at "," gives "", "a", "b" and a count
  // of 2; an empty text gives only the blank first element and 0. The count is 16 bits wide, which
  // limits the number of pieces to 32767.
  count = 0;
  pieces.assign(1, "");
  std::string rest = text;
  while (!rest.empty()) {
    // An empty delimiter would be found at position 0 and never shorten the rest, so it is treated
    // as not found and the whole text becomes one piece.
    const size_t at = delimiter.empty() ? std::string::npos : rest.find(delimiter);
    ++count;
    if (at == std::string::npos) {
      pieces.push_back(rest);
      break;
    }
    pieces.push_back(rest.substr(0, at));
    rest.erase(0, at + delimiter.size());
  }
}

int32_t returnZero(const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::string&, const std::string&) {
  return 0;
}

}  // namespace modClient
