// A loopback stand-in for the server of the client/server package, served
// out of process under the SOAP client's ProgID.  It answers the operation
// table over a local "server root" folder: files, folders, attachments,
// folder images, summaries and the database questions, the latter through
// the database driver's local writers (unixODBC).  Test-only members:
//   loopbackSetUp(root)             the server root folder
//   loopbackFault(operation, mode)  "throw": the call fails; "false": it
//                                   answers false; "emptyRoot": getClientRoot
//                                   names no root folder; "" clears
//   loopbackCalls()                 the operations called, in order
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>

#include "LoopbackAttachment.h"
#include "datasheet/DBDriver.h"
#include "platform/Encoding.h"
#include "platform/automation/Server.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::SafeArray;
using automation::Variant;

namespace {

// Answers the client's operations by name, working on a folder tree on the local disk. The
// constructor registers them through op, which logs the call and lets an injected fault replace or
// alter the answer before the body runs; the loopback members and ConnectorProperty bypass that
// step. Server paths pass through local or answerFile, which need the root folder, so
// loopbackSetUp must come first. Results travel back in by-reference arguments, while the return
// value mostly tells success or failure. main serves this class and the attachment class under
// their ProgIDs.
class SoapServer : public automation::Dispatch {
 public:
  SoapServer() {
    method("loopbackSetUp", [this](Args& a) {
      // weakly_canonical also accepts a folder that does not exist yet, which the next line then
      // makes. The normal form matters because local compares paths with this string character by
      // character.
      root_ = fs::weakly_canonical(a[0].toString()).string();
      fs::create_directories(root_);
      return Variant(true);
    });
    method("loopbackFault", [this](Args& a) {
      // A later mode for the same operation replaces the earlier one. An empty mode stays in the
      // map as an empty string, which fault reports just like a missing entry, so it clears the
      // fault.
      faults_[a[0].toString()] = a[1].toString();
      return Variant(true);
    });
    method("loopbackCalls", [this](Args&) { return Variant(automation::makeArray(calls_)); });

    op("MSSoapInit", [](Args& a) {
      // The path is used as given, without the root check in local.
      if (!fs::exists(a[0].toString())) throw automation::Error(automation::kAutomationError,
                                                                "WSDLReader: cannot load " + a[0].toString());
      return Variant();
    });
    indexedPropertyPut("ConnectorProperty", [this](Args& a) {
      connector_[a[0].toString()] = a[1].toString();
      return Variant();
    });
    // Reading a name that was never put adds an empty entry and answers an empty string instead of
    // failing.
    propertyGet("ConnectorProperty", [this](Args& a) { return Variant(connector_[a[0].toString()]); });

    op("enter", [](Args& a) {
      a.ref(2) = Variant(int32_t{4242});
      return Variant(true);
    });
    op("getClientRoot", [this](Args& a) {
      const std::string client = root_ + "/clients/" + a[0].toString();
      fs::create_directories(client);
      a.ref(1) = Variant(backslash(client));
      // The "emptyRoot" mode gets this far because op itself acts only on "throw" and "false". The
      // client folder is still made and named, and the call still answers true.
      a.ref(2) = Variant(fault("getClientRoot") == "emptyRoot" ? std::string() : backslash(root_));
      return Variant(true);
    });
    op("disconnect", [](Args&) { return Variant(true); });
    op("clearMessageBoard", [](Args&) { return Variant(true); });
    op("getSharedMessage", [](Args& a) {
      a.ref(1) = Variant("message board");
      return Variant(true);
    });
    op("getSharedFileMsgs", [this](Args& a) {
      auto lines = platform::readTextLines(local(a[0].toString()));
      if (!lines) return Variant(false);
      // The second argument is the wanted count on the way in and the delivered count on the way
      // out, so it must be read before it is overwritten. With a file of 4 lines, 10 gives 4 and
      // -1 gives 0.
      const size_t n = std::min<size_t>(lines->size(), std::max(a[1].toLong(), 0));
      lines->resize(n);
      a.ref(1) = Variant(static_cast<int32_t>(n));
      a.ref(2) = Variant(automation::makeArray(*lines));
      return Variant(true);
    });
    op("srvGetFileSize", [this](Args& a) {
      // With an error code a missing file becomes the answer false. A path that local refuses
      // still throws, here and in the operations below.
      std::error_code ec;
      const auto size = fs::file_size(local(a[0].toString()), ec);
      if (ec) return Variant(false);
      a.ref(1) = Variant(static_cast<int32_t>(size));
      return Variant(true);
    });
    op("srvCopyFile", [this](Args& a) {
      std::error_code ec;
      fs::copy_file(local(a[0].toString()), local(a[1].toString()), fs::copy_options::overwrite_existing, ec);
      return Variant(!ec);
    });
    op("srvCopyFolder", [this](Args& a) {
      std::error_code ec;
      // An existing target folder is merged into: files of the same name are replaced and others
      // stay.
      fs::copy(local(a[0].toString()), local(a[1].toString()),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
      return Variant(!ec);
    });
    // One body serves both names; op keeps its own copy of the name, so the call log and the
    // faults still tell them apart.
    for (const char* name : {"rename_file", "rename_dir"})
      op(name, [this](Args& a) {
        std::error_code ec;
        fs::rename(local(a[0].toString()), local(a[1].toString()), ec);
        return Variant(!ec);
      });
    op("createDir", [this](Args& a) {
      std::error_code ec;
      fs::create_directories(local(a[0].toString()), ec);
      // The error code decides, not the result of create_directories, which is false for a folder
      // that is already there. Such a folder therefore counts as success.
      return Variant(!ec);
    });
    op("FileExists", [this](Args& a) {
      // The finding goes into the second argument; the return value only says that the question
      // was answered. A folder gives false here.
      a.ref(1) = Variant(fs::is_regular_file(local(a[0].toString())));
      return Variant(true);
    });
    op("FolderExists", [this](Args& a) {
      a.ref(1) = Variant(fs::is_directory(local(a[0].toString())));
      return Variant(true);
    });
    op("removeFile", [this](Args& a) {
      std::error_code ec;
      return Variant(fs::remove(local(a[0].toString()), ec));
    });
    op("removedir", [this](Args& a) {
      std::error_code ec;
      return Variant(fs::remove_all(local(a[0].toString()), ec) > 0);
    });
    op("putAttachFiles", [this](Args& a) {
      const auto& paths = a[0].array().items;
      const auto& attachments = a[1].array().items;
      // Paths and attachments are paired by position, and the shorter array ends the loop.
      for (size_t i = 0; i < paths.size() && i < attachments.size(); ++i) {
        // Only the fileName property is asked of the passed object. The bytes are then read from
        // that path, so both sides must see the same disk.
        const std::string source = automation::get(attachments[i].toObject(), "fileName").toString();
        const std::string target = local(paths[i].toString());
        fs::create_directories(fs::path(target).parent_path());
        loopback::Attachment(source).saveTo(target, true);
      }
      return Variant(true);
    });
    op("getAttachFiles", [this](Args& a) {
      const auto& paths = a[1].array().items;
      SafeArray out(paths.size());
      for (size_t i = 0; i < paths.size(); ++i) {
        const std::string path = local(paths[i].toString());
        // One missing file fails the whole call before the third argument is set, so the caller
        // gets no partial list.
        if (!fs::is_regular_file(path)) return Variant(false);
        // The attachment holds just the path. The content is read when saveToFile is called, so
        // the file must still be there then.
        out.items[i] = Variant(std::make_shared<loopback::Attachment>(path));
      }
      a.ref(2) = Variant(std::move(out));
      return Variant(true);
    });
    // The summary: the first five lines of the file, written to the work file.
    op("getAttachSummaryFiles", [this](Args& a) {
      auto lines = platform::readTextLines(local(a[0].toString()));
      if (!lines) return Variant(false);
      // The test matters because resize would pad a shorter file with empty lines up to five.
      if (lines->size() > 5) lines->resize(5);
      const std::string work = local(a[1].toString());
      fs::create_directories(fs::path(work).parent_path());
      if (!platform::writeTextLines(work, *lines)) return Variant(false);
      a.ref(3) = Variant(SafeArray(0, {Variant(std::make_shared<loopback::Attachment>(work))}));
      return Variant(true);
    });
    // Entries of root (with a mask) or of root/folder: full server paths in
    // "\" form, folders ending in "\".
    op("getDirImage", [this](Args& a) {
      const std::string root = local(a[0].toString());
      const std::string folder = a[1].toString();
      // The second argument is either a mask or a folder: "*.txt" filters the root's own entries,
      // "sub" lists root/sub, and an empty one lists the whole root.
      const bool mask = folder.find_first_of("*?") != std::string::npos;
      const std::string dir = mask || folder.empty() ? root : local(a[0].toString() + "/" + folder);
      // The set sorts the names, so the answer does not depend on the order in which the disk
      // lists them.
      std::set<std::string> names;
      std::error_code ec;
      // A folder that cannot be opened ends the loop at once, which gives a count of 0 and the
      // answer true.
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (mask && !matches(name, folder)) continue;
        names.insert(it->is_directory() ? name + "\\" : name);
      }
      std::vector<std::string> entries;
      for (const auto& n : names) entries.push_back(backslash(dir) + "\\" + n);
      a.ref(2) = Variant(static_cast<int32_t>(entries.size()));
      a.ref(3) = Variant(automation::makeArray(entries));
      return Variant(true);
    });

    op("srvGetSQLDataSourceList", [this](Args& a) {
      return Variant(datasheet::DBDriver().writeSQLDataSourceList(answerFile(a[0].toString()), a[1].toInt()));
    });
    // The first three arguments reach the driver unchanged; only the answer file is a server path
    // to be resolved.
    op("srvGetTableListOnODBC", [this](Args& a) {
      return Variant(datasheet::DBDriver().writeTableListOnODBC(a[0].toString(), a[1].toString(), a[2].toString(),
                                                                answerFile(a[3].toString())));
    });
    op("srvOpenCheckODBC", [](Args& a) {
      return Variant(datasheet::DBDriver().openCheckODBC(a[0].toString(), a[1].toString(), a[2].toString()));
    });
    op("srvGetTableInfoOnODBC", [this](Args& a) {
      return Variant(
          datasheet::DBDriver().getTableInfoOnODBCLocal(a[0].toString(), a[1].toString(), answerFile(a[2].toString())));
    });
    op("srvNeedPasswordOnAccessFile", [this](Args& a) {
      return Variant(datasheet::DBDriver().needPasswordOnAccessFile(local(a[0].toString())));
    });
    op("srvGetTableListOnAccessFile", [this](Args& a) {
      return Variant(datasheet::DBDriver().writeTableListOnAccessFile(local(a[0].toString()), a[1].toString(),
                                                                      answerFile(a[2].toString())));
    });
    op("srvGetServerVersionNumber", [](Args& a) {
      // The results are only in the arguments here; the return value is an empty Variant, not
      // true.
      a.ref(0) = Variant("3");
      a.ref(1) = Variant("1");
      a.ref(2) = Variant("");
      return Variant();
    });
  }

 private:
  // An operation of the table: recorded, then failed or answered as the
  // faults say.
  void op(const std::string& name, std::function<Variant(Args&)> body) {
    method(name, [this, name, body](Args& a) {
      // Logged before the fault check, so a call that is made to fail still appears in
      // loopbackCalls.
      calls_.push_back(name);
      const std::string f = fault(name);
      if (f == "throw") throw automation::Error(automation::kAutomationError, "loopback fault in " + name);
      // The body is skipped, so the by-reference arguments keep what the caller passed. Modes
      // other than these two go on to the body.
      if (f == "false") return Variant(false);
      return body(a);
    });
  }

  std::string fault(const std::string& name) const {
    auto it = faults_.find(name);
    return it == faults_.end() ? std::string() : it->second;
  }

  static std::string backslash(std::string p) {
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  }

  // The local file of a server path; a path outside the server root is
  // refused.
  std::string local(std::string serverPath) const {
    std::replace(serverPath.begin(), serverPath.end(), '\\', '/');
    // Normalising folds ".." before the comparison, so root/../x is judged by where it leads.
    const std::string p = fs::path(serverPath).lexically_normal().string();
    // With the root /srv/a, /srv/a and /srv/a/x pass, while /srv/ab shares the prefix but fails
    // the separator test. Before loopbackSetUp the root is empty and every path is refused.
    if (root_.empty() || p.compare(0, root_.size(), root_) != 0 ||
        (p.size() > root_.size() && p[root_.size()] != '/'))
      throw automation::Error(automation::kAutomationError, "outside the server root: " + serverPath);
    return p;
  }

  // The local file of an answer file's server path, its folder made.
  std::string answerFile(const std::string& serverPath) const {
    // Resolved first, so a refused path throws before any folder is made.
    const std::string path = local(serverPath);
    fs::create_directories(fs::path(path).parent_path());
    return path;
  }

  static bool matches(const std::string& name, const std::string& mask) {
    // "*" and "?" only, enough for the masks the workbench passes.
    std::vector<std::vector<bool>> m(name.size() + 1, std::vector<bool>(mask.size() + 1, false));
    // m[i][j] tells whether the first i characters of the name match the first j of the mask.
    m[0][0] = true;
    // An empty name is matched only by a mask prefix made of stars.
    for (size_t j = 1; j <= mask.size(); ++j) m[0][j] = m[0][j - 1] && mask[j - 1] == '*';
    for (size_t i = 1; i <= name.size(); ++i)
      for (size_t j = 1; j <= mask.size(); ++j)
        m[i][j] = mask[j - 1] == '*' ? (m[i - 1][j] || m[i][j - 1])
                                     : (m[i - 1][j - 1] && (mask[j - 1] == '?' || mask[j - 1] == name[i - 1]));
    return m[name.size()][mask.size()];
  }

  std::string root_;
  std::map<std::string, std::string> faults_;
  std::map<std::string, std::string> connector_;
  // Grows for the life of the object; nothing empties it.
  std::vector<std::string> calls_;
};

}  // namespace

int main(int argc, char** argv) {
  // A factory call makes a new object, so root, faults and call log belong to one SoapServer and
  // are not shared.
  return automation::serveMain(
      argc, argv,
      {{"MSSOAP.SoapClient30", [] { return std::make_shared<SoapServer>(); }},
       {"MSSOAP.FileAttachment30", [] { return std::make_shared<loopback::Attachment>(); }}});
}
