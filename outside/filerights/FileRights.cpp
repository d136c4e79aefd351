/*
 * Judges write and read access from a file's permission bits rather than by trying the access. One
 * stat call yields the mode, inGroup helps pick the permission class, and the class registered for
 * automation wraps that answer as a 16-bit integer.
 */
#include "outside/filerights/FileRights.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"

namespace filerights {

namespace {

bool inGroup(gid_t group) {
  // Compared on its own, since POSIX leaves open whether getgroups lists the effective group.
  if (group == ::getegid()) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = ::getgroups(n, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == group) return true;
  return false;
}

class clsFileRights : public automation::Dispatch {
 public:
  clsFileRights() {
    method("GetWritableByFileName",
           [](automation::Args& a) { return automation::Variant(static_cast<int16_t>(writableByFileName(a[0].toString()))); });
  }
};

}  // namespace

int writableByFileName(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return 3;
  mode_t read = S_IROTH, write = S_IWOTH;
  // The first matching class decides alone: an owner with mode 0466 gets 2, though group and
  // others may write.
  if (st.st_uid == ::geteuid()) {
    read = S_IRUSR;
    write = S_IWUSR;
  } else if (inGroup(st.st_gid)) {
    read = S_IRGRP;
    write = S_IWGRP;
  }
  if (st.st_mode & write) return 0;
  if (st.st_mode & read) return 2;
  return 3;
}

void registerFileRights() {
  automation::registerClass(kProgId, [] { return std::make_shared<clsFileRights>(); });
}

}  // namespace filerights
