#pragma once
// The entries of a "##" parameter file by position, as the dialogs' restores
// read them from the shared info-file reader.
#include <string>
#include <vector>

class clsInfoReader;

namespace learndlg {

// The comma-separated parts of entry idx; none when it is missing.
std::vector<std::string> entryParts(const clsInfoReader& reader, int idx);
// The first part of entry idx; "" when it is missing.
std::string entryField(const clsInfoReader& reader, int idx);

}  // namespace learndlg
