#pragma once
// Checked writes: every write and the close are checked, and a failure is
// told in the user's words with the file's name.
#include <string>
#include <string_view>

namespace platform {

// Writes the whole file (made or truncated); 0 when every byte was written
// and the file was closed, else the errno of the step that failed.
int writeWholeFile(const std::string& path, std::string_view bytes);

// Copies a file (made or truncated, mode 0644) the same way; 0 or the errno
// of the step that failed.
int copyWholeFile(const std::string& from, const std::string& to);

// Why a write failed, in Japanese: no space left, no permission, the folder
// is gone, the file too large; any other errno with its system text.
std::string writeFailureReason(int error);
// "<path>に書き込めません(<reason>)".
std::string writeFailureText(const std::string& path, int error);

}  // namespace platform
