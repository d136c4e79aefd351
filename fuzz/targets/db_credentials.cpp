// The database credentials file of the user (data source, user and password
// per line, escaped): looked up, then a password remembered into it, which
// must read back from the file alone.
#include "platform/odbc/DbCredentials.h"
#include "fuzz/FuzzTarget.h"

KBX_FUZZ_TARGET(db_credentials) {
  const std::string path = kbxfuzz::writeInput("credentials/dbcredentials", {reinterpret_cast<const char*>(data), size});
  platform::dbcred::setCredentialsFilePath(path);
  platform::dbcred::forgetSession();
  (void)platform::dbcred::lookup("kbxlite", "ann");
  if (platform::dbcred::remember("src\t%41\r\n", "user", "pa%ss\nword", true)) {
    platform::dbcred::forgetSession();
    if (platform::dbcred::lookup("src\t%41\r\n", "user") != "pa%ss\nword") __builtin_trap();
  }
  platform::dbcred::forgetSession();
  return 0;
}
