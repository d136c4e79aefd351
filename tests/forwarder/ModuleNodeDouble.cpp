// A stand-in for the network module's node classes: records every call with
// its arguments in the file named by KBX_DOUBLE_LOG, fills by-reference
// arguments, and calls the message window it is handed back.
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/automation/Server.h"

namespace {

using automation::Args;
using automation::Variant;

// Serves two ProgIDs with one recording class, so a test can see which calls arrive and with what
// arguments. Calls go through handlers registered in the constructor, which log the incoming
// values and then answer with fixed results, some written back through by-reference arguments. A
// message window received earlier is kept and called again from Run. The log is opened, appended
// to and closed for each line, so it can be read while the process runs or after it is killed;
// without KBX_DOUBLE_LOG nothing is recorded.
void logLine(const std::string& line) {
  const char* file = std::getenv("KBX_DOUBLE_LOG");
  if (!file) return;
  std::ofstream(file, std::ios::app) << line << "\n";
}

// Joins arguments with commas and no spaces: "in.qdt" and 1 give "in.qdt,1". Objects appear as a
// fixed mark in place of a text.
std::string describe(const Args& a) {
  std::string out;
  for (size_t i = 0; i < a.size(); ++i) {
    out += i ? "," : "";
    out += a[i].isObject() ? "<object>" : a[i].toString();
  }
  return out;
}

class ModuleNode : public automation::Dispatch {
 public:
  explicit ModuleNode(const std::string& kind) {
    // Written before any call can arrive, so it is the first line of a new log; the process id
    // lets a test kill this process.
    logLine("create " + kind + " " + std::to_string(getpid()));
    auto record = [this](const std::string& name, Variant result) {
      // name and result are captured by value because the handler outlives both the loop and this
      // lambda.
      method(name, [name, result](Args& a) {
        logLine(name + "(" + describe(a) + ")");
        return result;
      });
    };
    for (const char* name : {"Show", "getResult", "setIsStandAlone", "setHostInfo", "getInputFormat",
                             "getPopupMenu", "export", "import", "dispProperty", "StartApp", "EndApp",
                             "getOutputFormat", "nodeObject", "getInputInfo", "getOutputInfo"})
      record(name, Variant(true));
    method("loadObject", [](Args& a) {
      logLine("loadObject(" + describe(a) + ")");
      return Variant(true);
    });
    method("dllRunNode", [](Args& a) {
      logLine("dllRunNode(" + describe(a) + ")");
      return Variant(true);
    });
    propertyPut("dllRunNode", [](const Variant& v) { logLine(std::string("dllRunNode=") + (v.isObject() ? "<object>" : v.toString())); });
    propertyPut("messageBox", [this](const Variant& v) {
      logLine("messageBox=<object>");
      msg_ = v.toObject();
    });
    property("isRunning", [] { return Variant(false); });
    method("setMsgWindow", [this](Args& a) {
      msg_ = a[0].toObject();
      // The window is called before the log line is written, so that line also shows that the
      // callback returned.
      automation::call(msg_, "prtMessage", Args{Variant(std::string("double: setMsgWindow"))});
      logLine("setMsgWindow(<object>)");
      return Variant();
    });
    method("Run", [this](Args&) {
      logLine("Run()");
      // Run may come before a window was handed over.
      if (msg_) automation::call(msg_, "prtMessage", Args{Variant(std::string("double: Run"))});
      return Variant(true);
    });
    method("getIconImageFileName", [](Args& a) {
      logLine("getIconImageFileName(" + describe(a) + ")");
      a.ref(0) = Variant(std::string("learn1.png"));
      a.ref(1) = Variant(std::string("learn2.png"));
      a.ref(2) = Variant(std::string("learn3.png"));
      return Variant(std::string("icon"));
    });
    method("getHelpInfo", [](Args& a) {
      logLine("getHelpInfo(" + describe(a) + ")");
      a.ref(0) = Variant(std::string("cvmodule.chm"));
      a.ref(1) = Variant(int32_t{1234});
      return Variant();
    });
    method("RunMenu", [](Args& a) {
      logLine("RunMenu(" + describe(a) + ")");
      // Written so that the caller can tell a by-value argument from a by-reference one.
      a.ref(0) = Variant(std::string("changed by the callee"));
      return Variant(true);
    });
    method("disconnection", [](Args&) {
      logLine("disconnection()");
      // Ends this process's serving; the call is logged first so that the record is on disk by
      // then.
      automation::endServer();
      return Variant();
    });
  }

 private:
  automation::ObjectPtr msg_;
};

}  // namespace

int main(int argc, char** argv) {
  // Both names create the same class; the kind shows up in the "create" line and nowhere else.
  return automation::serveMain(
      argc, argv,
      {{"CVModule.clsKBXILearning", [] { return std::make_shared<ModuleNode>("learning"); }},
       {"CVModule.clsKBXIInference", [] { return std::make_shared<ModuleNode>("inference"); }}});
}
