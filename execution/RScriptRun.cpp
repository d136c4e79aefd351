// The R-Script run: the inputs are read into R as data frames from their
// text tables, the body runs as one sourced script with its printed output
// sunk into a file, and each output is collected from the R object of its
// name.  R is reached through the R connector automation server.
#include <chrono>
#include <filesystem>

#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "execution/ScriptRunParts.h"
#include "framework/NodeRunEnd.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/RLanguage.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ScopeGuard.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"

namespace fs = std::filesystem;

namespace execution::scriptNode::parts {

namespace {

using automation::Variant;
using nodeservice::prtMessage;

constexpr const char* kRConnectorProgId = "StatConnectorSrv.StatConnector";

// The connector, made once and kept until closeR.
automation::ObjectPtr& rConnector() {
  static automation::ObjectPtr connector;
  return connector;
}

bool connectR() {
  if (rConnector()) return true;
  try {
    rConnector() = automation::createObject(kRConnectorProgId);
  } catch (...) {
    rConnector().reset();
  }
  return rConnector() != nullptr;
}

void closeR() {
  automation::ObjectPtr connector = std::move(rConnector());
  rConnector().reset();
  if (connector) automation::tryCall(connector, "Close");
}

std::string tempPath() { return Module2::getTempFileName(); }

// A name refused as an R object name, printed.
bool checkRName(const std::string& name) {
  if (rlang::isSyntacticName(name)) return true;
  prtMessage("「" + name + "」は R のオブジェクト名に使えません。");
  return false;
}

std::string trimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The report of an R failure: the connector's error, then R's own message.
void reportRFailure() {
  automation::ObjectPtr connector = rConnector();
  if (!connector) {
    prtMessage("R-Server は有効ではありません");
    return;
  }
  std::string id, text, message;
  if (auto v = automation::tryCall(connector, "GetErrorId")) id = v->toString();
  if (auto v = automation::tryCall(connector, "GetErrorText")) text = v->toString();
  if (auto v = automation::tryCall(connector, "Evaluate", {Variant("geterrmessage()")})) message = v->toString();
  prtMessage("R関数実行に失敗しました:" + id + "-" + text);
  prtMessage(trimEnd(message));
  closeR();
}

enum class RBodyOutcome { Done, Failed, RFailed };

constexpr const char* kRStoppedMessage = "R-Script の実行が中止されました。";

const char* rClassOf(int16_t type) {
  switch (type) {
    case 1: return "\"character\"";
    case 2: return "\"integer\"";
    case 3: return "\"numeric\"";
    default: return "NA";
  }
}

}  // namespace

void prepareR() { connectR(); }

std::string rReadStatement(const std::string& input, const std::string& path, const std::vector<int16_t>& types,
                           const std::string& columnsPath) {
  std::string s = input + (columnsPath.empty() ? "<-" : "<-local({kbx.h<-") + "read.table(" + rlang::stringLiteral(path) +
                  ",sep=\",\",header=TRUE,row.names=NULL,as.is=TRUE,quote=\"\\\"\",comment.char=\"\","
                  "check.names=FALSE,na.strings=\"NA\",encoding=\"UTF-8\"";
  if (!types.empty()) {
    s += ",colClasses=c(";
    for (size_t i = 0; i < types.size(); ++i) s += std::string(i ? "," : "") + rClassOf(types[i]);
    s += ")";
  }
  if (columnsPath.empty()) return s + ");";
  // The title row's empty frame takes the columns read in its column order.
  // Each column is read by a statement of its own type, with no function
  // of ours: R would compile such a function first, and the compiler's
  // first work in a session costs more than the reading.
  s += ");kbx.c<-file(" + rlang::stringLiteral(columnsPath) +
       ",\"rb\");on.exit(close(kbx.c));kbx.n<-readBin(kbx.c,\"integer\",1L);kbx.v<-list(";
  for (size_t i = 0; i < types.size(); ++i) {
    if (i) s += ",";
    if (types[i] == 2)
      s += "readBin(kbx.c,\"integer\",kbx.n)";
    else if (types[i] == 3)
      s += "readBin(kbx.c,\"double\",kbx.n)";
    else
      s += "{s<-readBin(kbx.c,\"character\",readBin(kbx.c,\"integer\",1L));s[s==\"NA\"]<-NA;"
           "Encoding(s)<-\"UTF-8\";s[readBin(kbx.c,\"integer\",kbx.n)]}";
  }
  return s + ");attributes(kbx.v)<-attributes(kbx.h);attr(kbx.v,\"row.names\")<-.set_row_names(kbx.n);kbx.v});";
}

namespace {

RBodyOutcome rScriptBody(const ScriptEditorState& state, const std::vector<std::string>& textPaths,
                         const std::vector<std::string>& columnPaths,
                         const std::vector<std::vector<int16_t>>& columnTypes,
                         std::vector<std::shared_ptr<NodeIOData>>& myResult, std::vector<std::string>& temps,
                         std::string& sinkFile) {
  try {
    for (size_t i = 0; i < state.inputs.size(); ++i) {
      const std::string& input = state.inputs[i];
      const std::string path = i < textPaths.size() ? textPaths[i] : std::string();
      if (path.empty() || !platform::fileExists(path) || !checkRName(input)) {
        prtMessage(input + " に、値設定が失敗しました。");
        closeR();
        return RBodyOutcome::Failed;
      }
      const std::vector<int16_t> none;
      automation::call(rConnector(), "EvaluateNoReturn",
                       {Variant(rReadStatement(input, path, i < columnTypes.size() ? columnTypes[i] : none,
                                               i < columnPaths.size() ? columnPaths[i] : std::string()))});
    }
    // A body of three characters or fewer is no script: nothing is sent, and
    // no output can be collected.
    const bool sent = state.body.size() > 3;
    if (sent) {
      const std::string scriptFile = temps.emplace_back(tempPath());
      sinkFile = temps.emplace_back(tempPath());
      const std::string script =
          "sink(" + rlang::stringLiteral(sinkFile) + ");\n" + state.body + "\nsink();\n";
      if (scriptFile.empty() || sinkFile.empty() || !platform::writeFileBytes(scriptFile, script))
        throw std::runtime_error("script file");
      automation::call(rConnector(), "EvaluateNoReturn",
                       {Variant("source(" + rlang::stringLiteral(scriptFile) + ");")});
    }
    myResult.assign(state.outputs.size() + 1, nullptr);
    for (size_t j = 0; j < state.outputs.size(); ++j) {
      const std::string& output = state.outputs[j];
      auto r = std::make_shared<NodeIOData>();
      myResult[j + 1] = r;
      bool collected = sent && checkRName(output);
      if (collected && state.targetNode) {
        const std::string qdt = state.targetNode->myNodeQdtPathName(output);
        collected = r->exportQdtFromR(rConnector(), output, qdt);
        if (collected) r->setQdtPathName(qdt);
      }
      if (!collected) {
        prtMessage("R からの結果収集（" + output + "）に失敗しました");
        closeR();
        return RBodyOutcome::Failed;
      }
    }
  } catch (...) {
    return RBodyOutcome::RFailed;
  }
  return RBodyOutcome::Done;
}

}  // namespace

bool runRScript(const ScriptEditorState& state, const std::vector<std::string>& textPaths,
                const std::vector<std::string>& columnPaths, const std::vector<std::vector<int16_t>>& columnTypes,
                std::vector<std::shared_ptr<NodeIOData>>& myResult) {
  if (!connectR()) {
    prtMessage("R を起動することができません。");
    return false;
  }
  try {
    automation::call(rConnector(), "Init", {Variant("R")});
  } catch (...) {
    closeR();
    prtMessage("R を起動することができません。");
    return false;
  }
  nodeRunEnd::programAtWork(automation::serverProcessId(rConnector()));
  // The run's files go when it ends, however it ends.
  std::vector<std::string> temps;
  const auto removeTemps = platform::onScopeExit([&] {
    for (const std::string& f : temps) removeQuietly(f);
  });
  std::string sinkFile;
  // The run waits on R through the progress window; Stop ends the
  // connector's server, which ends R first.
  bool stopped = false;
  RBodyOutcome outcome = RBodyOutcome::Failed;
  const auto work = [&] { outcome = rScriptBody(state, textPaths, columnPaths, columnTypes, myResult, temps, sinkFile); };
  const auto stop = [&] {
    stopped = true;
    if (const long pid = automation::serverProcessId(rConnector()))
      platform::process::stop(pid, std::chrono::milliseconds(1000));
  };
  if (auto& run = runServices().runStoppable)
    run("R-Script", work, stop);
  else
    work();
  if (stopped) {
    rConnector().reset();
    connection::disconnectDllRunNode();
    prtMessage(kRStoppedMessage);
    return false;
  }
  if (outcome == RBodyOutcome::RFailed) {
    reportRFailure();
    connection::disconnectDllRunNode();
    return false;
  }
  if (outcome == RBodyOutcome::Failed) return false;
  closeR();
  if (!sinkFile.empty()) {
    if (auto lines = platform::readTextLines(sinkFile))
      for (const std::string& line : *lines) prtMessage(line);
  }
  return true;
}

}  // namespace execution::scriptNode::parts
