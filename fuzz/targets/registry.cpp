// The registry file behind a hive: read as the start-up reads the install
// folder, its keys and values listed, and a value written back, after which
// the file must read again with that value.
#include "fuzz/FuzzTarget.h"
#include "platform/Registry.h"

namespace reg = platform::registry;

KBX_FUZZ_TARGET(registry) {
  const std::string file =
      kbxfuzz::writeInput("fuzz.reg", {reinterpret_cast<const char*>(data), size});
  reg::setHiveFile(reg::Hive::LocalMachine, file);
  const std::string info = "Software\\Quillon\\Kobix Studio\\INFO";
  (void)reg::readString(reg::Hive::LocalMachine, info, "ROOTDIR");
  if (auto key = reg::Key::open(reg::Hive::LocalMachine, "Software")) {
    for (const std::string& sub : key->subKeyNames())
      if (auto k = reg::Key::open(reg::Hive::LocalMachine, "Software\\" + sub))
        for (const std::string& name : k->valueNames()) (void)k->query(name);
  }
  auto key = reg::Key::create(reg::Hive::LocalMachine, info);
  if (key && key->setString("ROOTDIR", "/opt/kbx")) {
    if (reg::readString(reg::Hive::LocalMachine, info, "ROOTDIR") != "/opt/kbx") __builtin_trap();
  }
  reg::setHiveFile(reg::Hive::LocalMachine, "");
  return 0;
}
