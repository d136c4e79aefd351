// A tar archive as the project import reads it: the member check that must
// refuse anything outside the one top folder, then the unpacking into a
// private folder.  Nothing may land outside the target folder.
#include <filesystem>

#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ModelScratch.h"
#include "model/ProjectArchive.h"
#include "outside/tar11/TarArchive.h"

KBX_FUZZ_TARGET(tar_list) {
  kbxfuzz::modelUserRoot();
  const std::string archive =
      kbxfuzz::writeInput("import.prj", {reinterpret_cast<const char*>(data), size});
  std::vector<tar11::Member> members;
  std::string error;
  (void)tar11::list(archive, members, error);
  const std::string top = projectarchive::checkMembers(
      archive, [](const std::string& name) { return !name.empty(); }, error);
  if (top.empty()) return 0;
  // The archive passed the check: unpacking it must place only the top
  // folder in a fresh target folder, and nothing beside it.
  const std::string box = kbxfuzz::freshFolder("unpack");
  const std::string target = box + "/target";
  std::filesystem::create_directories(target);
  (void)tar11::extract(archive, target);
  for (const std::string& path : kbxfuzz::listTree(box))
    if (path != target && path.rfind(target + "/", 0) != 0) __builtin_trap();
  return 0;
}
