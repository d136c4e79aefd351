// A private-profile (ini) file: sections, keys and values read as the
// settings readers read them, and a key written back, after which the file
// must read again with that value.
#include "fuzz/FuzzTarget.h"
#include "platform/Profile.h"

namespace profile = platform::profile;

KBX_FUZZ_TARGET(ini) {
  const std::string file =
      kbxfuzz::writeInput("fuzz.ini", {reinterpret_cast<const char*>(data), size});
  for (const std::string& section : profile::sectionNames(file)) {
    for (const std::string& key : profile::keyNames(section, file)) {
      (void)profile::getString(section, key, "", file, 16);
      (void)profile::getInt(section, key, -1, file);
    }
  }
  if (profile::writeString("Fuzz", std::string("key"), std::string("value"), file)) {
    if (profile::getString("Fuzz", "key", "", file) != "value") __builtin_trap();
  }
  return 0;
}
