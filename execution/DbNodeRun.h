#pragma once
// The database-table node (kind 21) and the SQL node (kind 54): each imports
// a table of its parent database node through its dialog (the table chooser
// or the SQL dialog), and takes the imported sheet from the run-result file
// and the call record.  The dialogs belong to the window side, which
// connects their maker here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/DllCallRecord.h"

class qelNode;

namespace execution {

// What the run asks of the table chooser and of the SQL dialog.
class DbNodeDialog {
 public:
  virtual ~DbNodeDialog() = default;
  // source: the parent database node; infoPath: the node's parameter file;
  // kind: the parent's kind (39, 40, 51, 68).  False when no table list or
  // connection could be made.
  virtual bool loadDb(qelNode& source, const std::string& infoPath, int16_t kind, bool parflg) = 0;
  // Runs with the stored parameters; false when it could not.
  virtual bool runStored() = 0;
  // Shows the dialog modally; its OK runs the node.
  virtual void showModal() = 0;
  // Closes the dialog (a dialog closed before any run records a cancel).
  virtual void unload() = 0;
  // The record of the dialog's last library run, read after it.
  virtual DllCallRec& callRecord() = 0;
};

struct DbNodeServices {
  // The dialog of node kind 21 or 54 bound to the node.  Not connected: no
  // dialog (the run fails).
  std::function<std::unique_ptr<DbNodeDialog>(int32_t nodeKind, qelNode& node)> makeDialog;
};
DbNodeServices& dbNodeServices();

namespace dbNode {

// dbKind: the kind of the parent database node.  The run-result answer.
bool runDbTable(qelNode& node, int16_t dbKind);
bool runDbSql(qelNode& node, int16_t dbKind);
// Enters both in the run dispatch (the parent's kind taken from parent 1).
void install();

}  // namespace dbNode
}  // namespace execution
