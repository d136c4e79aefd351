#pragma once
// write_table_to_db: a table written into a new database table through ODBC.
#include <string>
#include <vector>

#include "outside/norvex/Table.h"

namespace norvex {

// definition: kind ("odbc", "odbc_mysql", "access"), "DSN=<source>" (or
// "Data Source=<file>"), "User ID=<user>", "Password=<password>", the text
// that replaces "." in column names, then the SQL types of integer, real and
// string columns.  An empty password is taken from the user's credentials
// (platform::dbcred), so that scripts need not hold it.  The table is created and filled in one transaction; the
// names are quoted as identifiers and the cells passed as parameters.
// The file of a SQLite data source is written with SQLite itself (the same
// table as through its driver, far sooner); Driver writes it through the
// driver too.
enum class WritePath { Fastest, Driver };
void writeTableToDatabase(const std::vector<std::string>& definition, const std::string& tableName,
                          const Table& data, WritePath path = WritePath::Fastest);

}  // namespace norvex
