#pragma once
// The file-permission object "FileRights.clsFileRights":
//   GetWritableByFileName(path): 0 when the running user may write the file
//   or folder, 2 when it may only read it, 3 when neither or when the path
//   cannot be examined.
// The answer comes from the permission bits of the class (owner, group,
// others) the user falls in, so that it holds for the superuser too.
#include <string>

namespace filerights {

inline constexpr const char* kProgId = "FileRights.clsFileRights";

int writableByFileName(const std::string& path);

// Makes the class creatable by its ProgID in this process.
void registerFileRights();

}  // namespace filerights
