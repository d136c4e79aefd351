#pragma once
// The workbench's connection to its one node-run server: creation by the
// edition's ProgID, the folders, memory budget and message window handed to
// it, its environment, and the release that closes its process and empties
// the run files.  The object itself is modDLL::dllRunNode, shared with the
// progress window and the data-format conversions of the node model;
// install() makes both use the routines here.
#include <memory>
#include <string>

namespace automation {
class Object;
}

class NodeFlowWindow;

namespace execution::connection {

// Connects every run-time user (progress window, node model) to the
// routines below and fills the model's placeholder resolver, number format
// and script writer.
void install();

// Creates and configures the server when none exists; sets KBX_THE_WORK_DIR
// on every call.  False only when the client/server package's server
// refused this client (the message box was shown, no server is kept).
bool connectDllRunNode();
// Releases the server and closes its process; in every case empties
// <temp>/ds and deletes the three run files.
void disconnectDllRunNode();
// disconnectDllRunNode then connectDllRunNode, with the old process ending
// while the new one starts; nothing of the old one outlives the call.
bool reconnectDllRunNode();
// Starts the program of the next server ahead, so that the next connection
// that makes a server (a restart between loop passes) finds it running and
// only sets it up; dropNextDllRunNode (and disconnectDllRunNode) ends it
// when it is not wanted after all.
void prepareNextDllRunNode();
void dropNextDllRunNode();
// The client/server package's proxy: hands it this client's identity and
// enters the server.  False, after the message box, when this machine's
// address is unknown or the server refuses the client.
bool enterClientServer(const std::shared_ptr<automation::Object>& server);

// The work folder handed to script runs as KBX_THE_WORK_DIR ("" for none),
// recorded by the script editor's test run before it connects.
void setScriptWorkPath(const std::string& path);
const std::string& scriptWorkPath();
void setIconNodePathEnv(const std::string& path);

std::string getDllShareFilePath();
NodeFlowWindow* findRootPrjFlow(NodeFlowWindow* flow);
// Closes the window of that title when it belongs to a process this
// workbench started.
void closeWindowByTitle(const std::string& title);

// Where a node's data file really is: an empty placeholder in a flow's work
// folder stands for the project folder's file.
std::string resolveDataFilePath(const std::string& path, NodeFlowWindow* flow);

// Qdt file to text through the script engine: "" when written, else why not
// (the engine's message, which names the file and the reason).
std::string writeQdtToTextByScript(const std::string& qdtPath, const std::string& textPath,
                                   const std::string& separator, const std::string& precision, bool dbQt,
                                   bool includeHeader);

}  // namespace execution::connection
