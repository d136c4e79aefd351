// The database credentials file of the user (data source, user and password
// per line, escaped): looked up, then a password remembered into it, which
// must read back from the file alone.
#include "execution/DbCredentials.h"
#include "fuzz/FuzzTarget.h"

namespace dbcred = execution::dbcred;

KBX_FUZZ_TARGET(db_credentials) {
  const std::string path = kbxfuzz::writeInput("credentials/dbcredentials", {reinterpret_cast<const char*>(data), size});
  dbcred::setCredentialsFilePath(path);
  dbcred::forgetSession();
  (void)dbcred::lookup("kbxlite", "ann");
  if (dbcred::remember("src\t%41\r\n", "user", "pa%ss\nword", true)) {
    dbcred::forgetSession();
    if (dbcred::lookup("src\t%41\r\n", "user") != "pa%ss\nword") __builtin_trap();
  }
  dbcred::forgetSession();
  return 0;
}
