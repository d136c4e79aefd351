#pragma once
// The dialogs of the database-table and SQL node runs (DbNodeRun.h): the
// table chooser and the SQL dialog.
namespace execution {

void installDbNodeDialogs();

}  // namespace execution
