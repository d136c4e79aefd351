#pragma once
// What the ODBC logon dialog composes: the driver list without repeats, the
// connection strings of one data source or of a driver and server, and the
// message that shows them.
#include <string>
#include <vector>

namespace cvmodule::OdbcLogonText {

// The first entry of the data source list: use a driver and a server.
inline constexpr const char* kNoDsn = "(なし)";

// The list with every repeat of an earlier entry removed, order kept.
std::vector<std::string> removeRepeatedDrivers(const std::vector<std::string>& drivers);

struct LogonValues {
  std::string dsn;  // "" when no data source is chosen
  std::string driver, server, uid, pwd, database;
};

struct ConnectStrings {
  std::string dsnPart;      // "DSN=<name>;" or ""
  std::string connectPart;  // [Driver=..;Server=..;]UID=..;PWD=..;[Database=..;]
  std::string ado;          // "PROVIDER=MSDASQL;" + dsnPart + connectPart
  std::string dao;          // "ODBC;" + dsnPart + connectPart
};
ConnectStrings buildConnectStrings(const LogonValues& values);

// The three blocks of statements that would open such connections.
std::string connectMessage(const ConnectStrings& strings);

}  // namespace cvmodule::OdbcLogonText
