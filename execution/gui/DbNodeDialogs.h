#pragma once
// The dialogs of the database-table and SQL node runs (DbNodeRun.h): the
// SQL dialog, and the table chooser once it is connected.
namespace execution {

void installDbNodeDialogs();

}  // namespace execution
