#pragma once
// Tar archives of the system (default user tree, project export files, model
// files).  Unpacking refuses members that would land outside the target
// folder: absolute names, names with a ".." component, and links whose target
// leads outside it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tar11 {

struct Result {
  bool ok = true;                     // every member handled
  std::vector<std::string> refused;   // member names refused as unsafe
  std::string error;                  // first error (archive or file system)
  int systemError = 0;                // its errno when the system refused a read or write
};

// The tar11 program's exit status for a write the system refused:
// kRefusedExitBase + errno (an errno below 64; the status stays below the
// 128 + signal of a program a signal ended).
inline constexpr int kRefusedExitBase = 64;

using Listener = std::function<void(const std::string& memberName)>;

// Unpacks `archive` into `targetFolder`.  Refused members are skipped; the
// result is then not ok.
Result extract(const std::string& archive, const std::string& targetFolder,
               const Listener& onMember = {});

// Packs the named files and folders (relative to `baseFolder`, folders with
// their whole content) into `archive` (ustar/pax).
Result create(const std::string& archive, const std::string& baseFolder,
              const std::vector<std::string>& names, const Listener& onMember = {});

// One member as the archive names it, read without placing anything.
struct Member {
  std::string name;
  std::string symlink;   // target of a symbolic link, else empty
  std::string hardlink;  // member a hard link points to, else empty
  bool isDirectory = false;
  bool isRegular = false;
  unsigned fileType = 0;  // the member's S_IF* type bits (S_IFIFO, S_IFCHR, ...)
  int64_t size = 0;       // bytes it unpacks to (a sparse file's whole size)
};
// Reads every member header of `archive`; false (with `error`) when the
// archive cannot be read to its end.
bool list(const std::string& archive, std::vector<Member>& members, std::string& error);

// True when a member name stays inside the target folder.
bool isSafeMemberName(const std::string& name);
// True when a symbolic link member `name` with target `linkTarget` stays
// inside the target folder.
bool isSafeSymlink(const std::string& name, const std::string& linkTarget);

}  // namespace tar11
