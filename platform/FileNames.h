#pragma once
// File names compared the way the Windows system compares them: extensions
// and folders with ASCII case ignored.
#include <string>

namespace platform {

// A file's extension without its dot, ASCII letters lowered; "" when it has
// none.  As std::filesystem reads it, a name that only starts with a dot has
// no extension (".profile").
std::string lowerExtension(const std::string& path);
// Everything after the last dot of the file name, ASCII letters lowered, as
// the Windows shell reads it: ".pr0" has the extension "pr0".
std::string lowerExtensionAfterLastDot(const std::string& path);
// Everything after the last dot of the file name (fileNameOf), case kept,
// as the Windows shell reads it: ".pr0" has the extension "pr0"; "" when the
// name has no dot.  A dot in a folder's name does not count.
std::string extensionOf(const std::string& path);
// A file's extension without its dot, case kept, as std::filesystem reads
// it: a name that only starts with a dot (".profile") has none.
std::string filesystemExtension(const std::string& path);

// True when `path` names an entry directly inside `folder` (not in one of its
// subfolders), both compared lexically normalised, a final "/" and ASCII case
// ignored.  An empty path or folder holds nothing.
bool isDirectlyIn(const std::string& path, const std::string& folder);

}  // namespace platform
