#pragma once
// The connection strings the workbench builds and stores, read as ODBC ones:
//   "Provider=MSDASQL;DSN=<source>;User ID=<user>;Password=<password>" (and
//   "Provider=IBMDADB2;..."): the data source with that user and password;
//   "Provider=MSDAORA;Data Source = <database>;User ID = <user>;Password =
//   <password>": the ODBC data source named like the database;
//   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = <file>[; Jet
//   OLEDB:Database Password =<password>]": the Access file through the
//   MDBTools driver (read only).
// A string without "Provider=" is taken as an ODBC connection string.
#include <string>

namespace platform::odbc {

inline constexpr const char* kAccessDriver = "MDBTools";

struct ConnectionParts {
  std::string provider;    // "" for an ODBC connection string
  std::string dataSource;  // DSN, Oracle database name or Access file
  std::string user;
  std::string password;
  bool accessFile = false;
};

ConnectionParts parseConnectionString(const std::string& text);
// The ODBC form: "DSN=...;UID=...;PWD=..." or "DRIVER={MDBTools};DBQ=...".
// Values holding ";" or blanks at an end go in braces; a value holding "}"
// cannot be passed and throws odbc::Error.
std::string toOdbcConnectionString(const std::string& text);
// One ODBC connection value, braced where needed (throws on "}").
std::string odbcValue(const std::string& value);
// The value after key (e.g. "DSN=") up to the next ";" or the end; false
// when the key is absent.
bool connectionValue(const std::string& text, const std::string& key, std::string& value);

}  // namespace platform::odbc
