/*
 * Composes ODBC connection strings from the logon values and sets the ADO one into a message of
 * sample statements.
 */
#include "netmodule/options/OdbcLogonText.h"

#include <algorithm>

namespace cvmodule::OdbcLogonText {

// Compares whole texts, case included, and keeps the first of equals.
std::vector<std::string> removeRepeatedDrivers(const std::vector<std::string>& drivers) {
  std::vector<std::string> out;
  for (const auto& d : drivers)
    if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
  return out;
}

ConnectStrings buildConnectStrings(const LogonValues& v) {
  ConnectStrings s;
  // A data source name wins, and driver and server are then ignored. With dsn "X", uid "u" and the
  // rest empty, ado is "PROVIDER=MSDASQL;DSN=X;UID=u;PWD=;": UID and PWD are written even when
  // empty.
  if (!v.dsn.empty()) s.dsnPart = "DSN=" + v.dsn + ";";
  else s.connectPart = "Driver=" + v.driver + ";" + "Server=" + v.server + ";";
  s.connectPart += "UID=" + v.uid + ";" + "PWD=" + v.pwd + ";";
  if (!v.database.empty()) s.connectPart += "Database=" + v.database + ";";
  s.ado = "PROVIDER=MSDASQL;" + s.dsnPart + s.connectPart;
  s.dao = "ODBC;" + s.dsnPart + s.connectPart;
  return s;
}

std::string connectMessage(const ConnectStrings& s) {
  return "ADO 接続を開く場合は、以下のようにします:\n"
         "Set gConnection = New Connection\n"
         "gConnection.Open \"" + s.ado + "\"\n"
         "\n"
         "DAO ﾃﾞｰﾀﾍﾞｰｽ ｵﾌﾞｼﾞｪｸﾄを開く場合は、以下のようにします:\n"
         "Set gDatabase = OpenDatabase(vbNullString, 0, 0, sDAOConnect)\n"
         "\n"
         "または RDO 接続を開く場合は、以下のようにします:\n"
         "Set gRDOConnection = rdoEnvironments(0).OpenConnection(sDSN, rdDriverNoPrompt, 0, sConnect)";
}

}  // namespace cvmodule::OdbcLogonText
