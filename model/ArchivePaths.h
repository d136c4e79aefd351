#pragma once
// The folders of the exporting user inside a project archive: an export
// writes a token in their place, an import puts its own project folder there.
#include <string>
#include <vector>

namespace projectarchive {

// Stands for the project folder in the files of an archive.
inline constexpr const char* kProjectFolderToken = "%KBXPROJECT%";

// The text with every occurrence of each folder of `from` that ends at a
// path boundary ("/", "\", a line end, a separator, the end) replaced by `to`.
// A folder written "<parent>/<head>*" stands for every folder of the parent
// whose name begins with the head.
std::string replaceFolders(const std::string& text, const std::vector<std::string>& from, const std::string& to);

// The same in every text file below `folder` (data sheets and files holding
// NUL bytes are left as they are).  A changed file is written anew, never
// through an existing link to it.  False when a file could not be rewritten.
bool rewriteFolders(const std::string& folder, const std::vector<std::string>& from, const std::string& to);

}  // namespace projectarchive
