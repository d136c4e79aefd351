// The script runner and the table scripts.
#include "netmodule/toolbox/modKBXUtil.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "outside/kbxdynload/HostMemory.h"
#include "platform/Paths.h"
#include "platform/ProgramRun.h"
#include "platform/RealText.h"
#include "platform/ScriptText.h"
#include "platform/TempName.h"
#include "platform/FailureLog.h"

namespace cvmodule::modKBXUtil {

using toolbox::removeFile;
using toolbox::TextLines;

namespace {

// One listed character anywhere in the name is enough for the refusal, which is raised as an
// error, so callers have no result to test. With the CSV set, "a,b" is refused while "a b" and an
// empty name pass.
void refuseWhenHolding(const std::string& name, const char* characters) {
  if (name.find_first_of(characters) != std::string::npos) toolbox::refuseName(name);
}

// A new empty file in the temp folder of the record.
std::string tempFile(const NodeSystemInfo& record) {
  std::string path = platform::getTempFileName(record.systemTemp, "");
  // An empty path is how a failed creation shows itself; raising here stops a script from being
  // written under no name.
  if (path.empty()) modCVError::raiseAppError(3, record.systemTemp + ": 一時ファイルを作成できません", "");
  return path;
}

// Writes the script, runs it for target (deleted first) and deletes the
// script, also when the run fails.
void runScript(const NodeSystemInfo& record, const std::string& script, const std::string& text,
               const std::string& target) {
  // runScriptFor takes the existence of target as proof of success, so a file left by an earlier
  // run would hide a script that wrote nothing. It follows that target must never be a file the
  // script reads, because it is gone before the runner starts.
  removeFile(target);
  try {
    // Writing stands inside the try too, so a partly written script is removed before the error
    // travels on.
    toolbox::writeText(script, text);
    runScriptFor(record, script, target);
  } catch (...) {
    removeFile(script);
    throw;
  }
  removeFile(script);
}

}  // namespace

void checkScriptName(const std::string& name) {
  if (!platform::fitsScriptText(name)) toolbox::refuseName(name);
}

void checkCsvName(const std::string& name) { refuseWhenHolding(name, ",\r\n"); }

// Fifteen digits hide rounding noise: 0.1 + 0.2 reads "0.3". Two different doubles can therefore
// share one text.
std::string numberText(double value) { return platform::printfRealText(value, 'G', 15); }

namespace {

// Both public run functions start the runner here, so they share its folder, environment and
// arguments. The whole ProgramEnd is returned because runScriptFor needs more than the exit code
// to word its error.
platform::process::ProgramEnd runScriptRunner(const NodeSystemInfo& record, const std::string& script) {
  platform::process::StartOptions options;
  options.hidden = true;
  options.workingFolder = record.systemCmd;
  options.stdoutFile = "/dev/null";  // the runner's console lines go nowhere, as in a hidden window
  // The runner writes whole columns into new memory: huge pages, as for the
  // routine host (HostMemory.h), fault once per 2 MB instead of per 4 kB,
  // and the host's heap, which keeps the columns a statement frees for the
  // next one.
  options.addEnv = {{"GLIBC_TUNABLES", kbxdynload::hostHeapTunables(std::getenv("GLIBC_TUNABLES"))}};
  return platform::process::runToEnd(
      {record.systemCmd + "/kbxScript", record.systemUserRoot, script, std::to_string(record.max_work_memory)},
      options);
}

}  // namespace

int32_t runKbxScript(const NodeSystemInfo& record, const std::string& script) {
  const auto end = runScriptRunner(record, script);
  // A runner that started but left no exit code also gives -1.
  return end.started && end.code ? *end.code : -1;
}

void runScriptFor(const NodeSystemInfo& record, const std::string& script, const std::string& target) {
  // The answer file is found by name alone: script "/tmp/x" answers in "/tmp/x.ans". An old one is
  // deleted before the run so that its lines cannot be reported as the cause of a new failure.
  const std::string answer = script + ".ans";
  removeFile(answer);
  const auto end = runScriptRunner(record, script);
  // Both tests are needed, since a zero exit code alone does not show that the script reached its
  // dump_to_file.
  if (end.ok() && platform::fileExists(target)) return;
  std::string message;
  if (platform::fileExists(answer)) {
    try {
      // Lines are joined with nothing between them, so "ab" and "cd" become "abcd".
      for (const std::string& line : toolbox::readLines(answer)) message += line;
    } catch (const std::exception&) {
      // When readLines throws, nothing has been appended yet; message stays empty and the runner's
      // end supplies the text below.
      platform::logCaught("reading the answer file");
    }
    removeFile(answer);
  }
  // Without the script's own answer, the runner's end says what happened.
  if (message.empty())
    message = end.ok() ? platform::process::missingResultText(end.program, target) : platform::process::failureText(end);
  modCVError::raiseAppError(3, message, "");
}

int32_t convertTableFile(const NodeSystemInfo& record, const std::string& source, const std::string& target) {
  // Both paths are checked before tempFile runs, so a refused name leaves no temporary file
  // behind.
  checkScriptName(source);
  checkScriptName(target);
  TextLines script;
  script.print("a = read_file(" + platform::scriptText(source) + ");");
  script.print("dump_to_file(a, " + platform::scriptText(target) + ");");
  runScript(record, tempFile(record), script.text(), target);
  return 0;
}

int32_t convertCsvToQdt(const NodeSystemInfo& record, const std::string& source, const std::string& spec,
                        std::string& target) {
  // The caller's string changes before any check or run, so it holds the new path even after a
  // failure: "out/t.csv" becomes "out/t.qdt".
  target = modUtility::removeExtension(target) + ".qdt";
  checkScriptName(source);
  checkScriptName(spec);
  checkScriptName(target);
  TextLines script;
  script.print("a = read_file(" + platform::scriptText(source) + "," + platform::scriptText(spec) + ");");
  script.print("dump_to_file(a, " + platform::scriptText(target) + ");");
  runScript(record, tempFile(record), script.text(), target);
  return 0;
}

bool getColumnKinds(const std::string& data, const NodeSystemInfo& record, std::vector<std::string>& names,
                    std::vector<std::string>& kinds) {
  try {
    checkScriptName(data);
    const std::string script = tempFile(record);
    // tempFile creates this file empty to reserve the name; runScript deletes it again, so its
    // presence after the run shows that the script wrote it.
    const std::string result = tempFile(record);
    checkScriptName(result);
    TextLines text;
    text.print("table = read_file(" + platform::scriptText(data) + ");");
    text.print("result = types(table);");
    text.print("dump_to_file(result, " + platform::scriptText(result) + ");");
    runScript(record, script, text.text(), result);
    std::vector<std::string> lines = toolbox::readLines(result);
    removeFile(result);
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const size_t comma = line.find(',');
      // The type is the text between the first and second comma. "sex,str,9" gives "sex" and
      // "カテゴリ"; "age,int" gives "age" and "数値". A line without a comma is taken whole as the name,
      // with an empty type, and so counts as "数値".
      const std::string type = comma == std::string::npos ? std::string() : line.substr(comma + 1);
      names.push_back(line.substr(0, comma));
      kinds.push_back(type.substr(0, type.find(',')) == "str" ? "カテゴリ" : "数値");
    }
    return true;
  } catch (...) {
    return false;
  }
}

// The names are not checked here; a caller that puts the list into a script must run
// checkScriptName on them first, as addMissingColumns does.
std::string quotedNodeNames(cvapi::CNetwork& network) {
  std::string list;
  for (const auto& node : toolbox::nodesOf(network)) {
    if (!list.empty()) list += ",";
    list += platform::scriptText(toolbox::nameOf(*node));
  }
  return list;
}

bool addMissingColumns(const std::string& data, cvapi::CNetwork& network, const NodeSystemInfo& record,
                       const std::string& output) {
  try {
    for (const auto& node : toolbox::nodesOf(network)) checkScriptName(toolbox::nameOf(*node));
    const std::string list = quotedNodeNames(network);
    // True here does not mean that output exists, as no script has been run.
    if (list.empty()) return true;
    checkScriptName(data);
    checkScriptName(output);
    TextLines text;
    // For nodes A, B, C and a table with A and C, nulltits holds just B, the loop gives tmp one
    // "NULL" cell, and the table gains column B. With nothing missing the block is skipped and the
    // table is still dumped to output.
    text.print("table=read_binary(" + platform::scriptText(data) + ");")
        .print("tits=titles(table);")
        .print("coltits={" + list + "};")
        .print("nulltits=sel(not belong(coltits,tits),coltits);")
        .print("if (nrow(nulltits)>0){")
        .print("    tmp={};")
        .print("    for(i in {1:nrow(nulltits)}){")
        .print("        tmp=cbind(tmp,\"NULL\");")
        .print("    }")
        .print("    table(tits,nulltits)=cbind(table,tmp);")
        .print("}    ")
        .print("dump_to_file(table," + platform::scriptText(output) + ");");
    // The script lies beside the data, not in the temp folder: "d/t.qdt" uses "d/t.revise.edf".
    // That folder must be writable, and a file already bearing this name is lost.
    runScript(record, modUtility::removeExtension(data) + ".revise.edf", text.text(), output);
    return true;
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
    return false;
  }
}

// An empty file gives one empty field rather than an empty list. Quotes have no meaning here: a
// separator inside a quoted field splits it as well.
std::vector<std::string> readCsvHeader(const std::string& path, const std::string& separator) {
  const std::vector<std::string> lines = toolbox::readLines(path, 1);
  const std::string first = lines.empty() ? std::string() : lines.front();
  std::vector<std::string> fields;
  // Searching for an empty separator would match at the same position for ever, so the whole line
  // is returned as one field.
  if (separator.empty()) return {first};
  size_t at = 0;
  // The search resumes after the whole separator, so empty fields survive: "a,,b" split at ","
  // gives "a", "" and "b".
  for (size_t next; (next = first.find(separator, at)) != std::string::npos; at = next + separator.size())
    fields.push_back(first.substr(at, next - at));
  fields.push_back(first.substr(at));
  return fields;
}

}  // namespace cvmodule::modKBXUtil
