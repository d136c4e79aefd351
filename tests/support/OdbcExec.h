#pragma once
// Runs statements on a data source of the test's unixODBC set-up (the
// tables a database test reads), and reads a query's rows back.
#include <string>
#include <vector>

#include "platform/odbc/Odbc.h"

namespace testsupport {

inline void execOdbc(const std::string& dsn, const std::string& user, const std::string& password,
                     const std::vector<std::string>& statements) {
  platform::odbc::Connection db;
  db.connect(dsn, user, password);
  for (const auto& sql : statements) {
    platform::odbc::Statement st(db);
    st.execute(sql);
  }
}

// The rows of a query without a user or password: cells joined by "|", rows
// ended by "\n"; the driver's error in angle brackets.
inline std::string queryOdbc(const std::string& dsn, const std::string& sql) {
  std::string out;
  try {
    platform::odbc::Connection db;
    db.connect(dsn, "", "");
    platform::odbc::Statement st(db);
    if (!st.execute(sql)) return out;
    const int n = st.columnCount();
    while (st.fetch()) {
      for (int c = 1; c <= n; ++c) out += (c > 1 ? "|" : "") + st.text(c).value_or("NULL");
      out += "\n";
    }
  } catch (const platform::odbc::Error& e) {
    out += "<" + std::string(e.what()) + (e.diagnostics().empty() ? "" : ": " + e.diagnostics().front().text) + ">";
  }
  return out;
}

}  // namespace testsupport
