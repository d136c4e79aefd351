#pragma once
// Runs statements on a data source of the test's unixODBC set-up (the
// tables a database test reads).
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

}  // namespace testsupport
