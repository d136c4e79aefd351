#pragma once
// Private-profile (ini) files with the Windows semantics the callers rely on:
// sections and keys found without regard to case, the default when missing,
// the result cut to the caller's buffer size, writing that creates the file,
// section or key, and deletion by an absent value or key.
#include <optional>
#include <string>
#include <vector>

namespace platform::profile {

// GetPrivateProfileString: the value (blanks trimmed, one pair of enclosing
// quotes removed) or the default, cut to bufferSize - 1 characters (bytes).
// The returned size is what the call returns (the length copied).
std::string getString(const std::string& section, const std::string& key,
                      const std::string& defaultValue, const std::string& file,
                      size_t bufferSize = 4096);
// GetPrivateProfileInt: the leading decimal number of the value, or the default.
int getInt(const std::string& section, const std::string& key, int defaultValue,
           const std::string& file);
// Section names, or the keys of one section, in file order.
std::vector<std::string> sectionNames(const std::string& file);
std::vector<std::string> keyNames(const std::string& section, const std::string& file);

// WritePrivateProfileString: value nullopt deletes the key; key nullopt
// deletes the whole section.  Returns false when the file cannot be written.
bool writeString(const std::string& section, const std::optional<std::string>& key,
                 const std::optional<std::string>& value, const std::string& file);

}  // namespace platform::profile
