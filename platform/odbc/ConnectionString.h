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
// Values holding ";" or blanks at an end go in braces; a data source or user
// holding "}" cannot be passed and throws odbc::Error; the password is
// passed as odbcPassword gives it.
std::string toOdbcConnectionString(const std::string& text);
// One ODBC connection value, braced where needed (throws on "}").
std::string odbcValue(const std::string& value);
// A password as an ODBC value that reaches the server as typed: braced
// where it holds what a plain value cannot (";", a brace, blanks at an end)
// or what a driver decodes in a plain value (psqlODBC reads "+" as a blank
// and "%xx" as a byte, and takes the braces off a braced value without
// decoding it); a "}" inside braces is doubled, as the driver manager and
// psqlODBC read it.
std::string odbcPassword(const std::string& password);
// The value after key (e.g. "DSN=") up to the next ";" or the end; false
// when the key is absent.
bool connectionValue(const std::string& text, const std::string& key, std::string& value);

}  // namespace platform::odbc
