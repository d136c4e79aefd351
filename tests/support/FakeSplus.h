#pragma once
// A scripted stand-in for the S-PLUS application object.  It logs every
// string it is asked to execute and plays the system's S library for the
// file protocol: kbxCallCommand("<cmd>","<status>") and
// kbxCallFunction("<cmd>","<answer>","<status>") read the command file and
// ask the test's handler how the evaluation went; without a handler (or when
// it answers nullopt) a small built-in library answers: exists(), removal,
// kbxWhatIsMyType, kbxDataList / kbxFunctionList, kbxSaveGraphSheet and
// read.table / kbxReadBinDataSheetToSplus over the data frames it holds.
//
//   auto splus = testsupport::FakeSplus::install();   // registered, version 6
//   splus->frames["d"] = {{"1", "a"}, {"2", "b"}};
//   splus->handler = [](const std::string& text, bool) -> std::optional<FakeSplus::Reply> {
//     if (text == "bad;") return FakeSplus::Reply("1");
//     return std::nullopt;
//   };
//   ...
//   testsupport::FakeSplus::uninstall();
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "system/Module1Outside.h"
#include "outside/OutsideObjects.h"

namespace testsupport {

class FakeSplus : public shell::SplusApp {
 public:
  using Array = std::vector<std::vector<std::string>>;

  // How S evaluated one command file.
  struct Reply {
    Reply() = default;
    explicit Reply(std::string s, std::optional<std::string> a = std::nullopt)
        : status(std::move(s)), answer(std::move(a)) {}
    // S-PLUS dies while evaluating; with or without writing the status first.
    static Reply dying(bool writesStatus) {
      Reply r;
      r.writeStatus = writesStatus;
      r.die = true;
      return r;
    }
    std::string status = "0";            // the status file's line
    std::optional<std::string> answer;   // kbxCallFunction: the answer file's line; none: no file
    bool writeStatus = true;             // false: no status file is written
    bool die = false;                    // S-PLUS is gone after this command
  };
  // Called with the command file's text (its line end removed, e.g. "x;" for
  // kbxCallCommand, "exists(\"a\");" for kbxCallFunction) and whether it came
  // through kbxCallFunction.  nullopt hands the text to the built-in library.
  using Handler = std::function<std::optional<Reply>(const std::string& text, bool function)>;

  // Every string execute() got, in order, the ";" flushes and probes included.
  std::vector<std::string> executed;
  // The command files' texts (line end removed), in order.
  std::vector<std::string> commands;
  Handler handler;
  // False: S-PLUS never writes a status file.
  bool writeStatusFiles = true;
  // Data frames by name ([row][column] from 0), as DataAsArray reads them.
  std::map<std::string, Array> frames;
  // kbxWhatIsMyType answers for held frames (default 1, a data frame).
  std::map<std::string, std::string> types;
  // kbxDataList / kbxFunctionList; unset: every held frame with 1, no function.
  std::optional<Array> dataList, functionList;
  // kbxSaveGraphSheet's flag: a graph was saved.
  bool hasGraph = true;
  // Answer of write.to.clipboard with the HOME folder; empty: nothing copied.
  std::string home;
  // Strings executed directly (not through the protocol) and not known to
  // the fake: the answer of executestring (default true).
  std::function<bool(const std::string&)> onExecute;
  bool closed = false;

  // A new fake registered with the shell as its S-PLUS, with that version.
  static std::shared_ptr<FakeSplus> install(int majorVersion = 6) {
    auto fake = std::make_shared<FakeSplus>();
    Module1::setSplusApp(fake);
    Module1::splusMajorVersion = static_cast<int16_t>(majorVersion);
    return fake;
  }
  static void uninstall() {
    Module1::setSplusApp(nullptr);
    Module1::splusMajorVersion = 0;
  }

  // S-PLUS is gone: isAlive false, every execute fails.
  void die() { alive_ = false; }

  // The executed strings other than ";".
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const auto& s : executed)
      if (s != ";") out.push_back(s);
    return out;
  }

  bool isAlive() override { return alive_; }

  bool execute(const std::string& s) override {
    if (!alive_) throw std::runtime_error("S-PLUS is not running");
    executed.push_back(s);
    if (s == ";") return true;
    std::smatch m;
    static const std::regex call(R"re(^kbxCallCommand\("([^"]*)","([^"]*)"\);$)re");
    static const std::regex function(R"re(^kbxCallFunction\("([^"]*)","([^"]*)","([^"]*)"\);$)re");
    static const std::regex ver6(R"re(^kbxWriteBinDataSheetFromSplusVer6\(([^,]+),"([^"]*)"\);$)re");
    if (std::regex_match(s, m, call)) return evaluate(m[1], "", m[2], false);
    if (std::regex_match(s, m, function)) return evaluate(m[1], m[2], m[3], true);
    if (std::regex_match(s, m, ver6)) return writeCsv(m[1], m[2]);
    if (s.rfind("write.to.clipboard(", 0) == 0) {
      if (home.empty()) return false;
      platform::setClipboardText("kobixstudio-splus:" + home + "\r\n");
      return true;
    }
    return onExecute ? onExecute(s) : true;
  }

  std::string getDataFrameElement(const std::string& frame, int row, int col) override {
    const Array& a = frameOrThrow(frame);
    if (row < 1 || col < 1 || row > static_cast<int>(a.size()) || col > static_cast<int>(a[row - 1].size()))
      throw std::out_of_range("no element");
    return a[row - 1][col - 1];
  }

  Array getDataFrame(const std::string& frame) override { return frameOrThrow(frame); }

  void close() override {
    closed = true;
    alive_ = false;
  }

 private:
  bool alive_ = true;

  const Array& frameOrThrow(const std::string& frame) {
    if (!alive_) throw std::runtime_error("S-PLUS is not running");
    auto it = frames.find(frame);
    if (it == frames.end()) throw std::runtime_error("no object " + frame);
    return it->second;
  }

  static std::string readLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  static void writeLine(const std::string& path, const std::string& line) {
    std::ofstream(path, std::ios::binary) << line << "\r\n";
  }

  bool evaluate(const std::string& cmdFile, const std::string& answerFile, const std::string& statusFile,
                bool function) {
    const std::string text = readLine(cmdFile);
    commands.push_back(text);
    std::optional<Reply> reply;
    if (handler) reply = handler(text, function);
    if (!reply) reply = library(text, function);
    if (reply->writeStatus && writeStatusFiles) writeLine(statusFile, reply->status);
    if (function && reply->answer) writeLine(answerFile, *reply->answer);
    if (reply->die) alive_ = false;
    return true;
  }

  // The built-in part of the S library.
  Reply library(std::string text, bool function) {
    if (!text.empty() && text.back() == ';') text.pop_back();
    Reply r;
    std::smatch m;
    static const std::regex exists(R"re(^exists\("([^"]*)"\)$)re");
    static const std::regex remove(R"re(^if\( exists\("([^"]*)"\)\) remove\("([^"]*)"\)$)re");
    static const std::regex type(R"re(^(\S+) <- kbxWhatIsMyType\(([^,]+),"[^"]*"\)$)re");
    static const std::regex list(R"re(^(\S+) <- kbx(Data|Function)List\(\)$)re");
    static const std::regex sheet(R"re(^(\S+) <- kbxSaveGraphSheet\(.*\)$)re");
    static const std::regex table(R"re(^(\S+) <- read\.table\("([^"]*)",.*$)re");
    static const std::regex binary(R"re(^(\S+) <- kbxReadBinDataSheetToSplus\(.*\)$)re");
    if (function) {
      if (std::regex_match(text, m, exists)) r.answer = frames.count(m[1]) ? "TRUE" : "FALSE";
    } else if (std::regex_match(text, m, remove)) {
      frames.erase(m[1]);
    } else if (std::regex_match(text, m, type)) {
      auto t = types.find(m[2]);
      if (frames.count(m[2]) || t != types.end())
        frames[m[1]] = {{t != types.end() ? t->second : "1"}};
      else
        r.status = "1";
    } else if (std::regex_match(text, m, list)) {
      const bool data = m[2] == "Data";
      Array a;
      if (data && dataList) a = *dataList;
      else if (!data && functionList) a = *functionList;
      else if (data)
        for (const auto& [name, rows] : frames) a.push_back({name, "1"});
      frames[m[1]] = a;
    } else if (std::regex_match(text, m, sheet)) {
      frames[m[1]] = {{hasGraph ? "1" : "0"}};
    } else if (std::regex_match(text, m, table)) {
      frames[m[1]] = readCsv(m[2]);
    } else if (std::regex_match(text, m, binary)) {
      frames[m[1]] = {};
    }
    return r;
  }

  // A comma-separated table without its header row.
  static Array readCsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Array a;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (header) {
        header = false;
        continue;
      }
      std::vector<std::string> row;
      std::stringstream cells(line);
      std::string cell;
      while (std::getline(cells, cell, ',')) {
        if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
        row.push_back(cell);
      }
      a.push_back(row);
    }
    return a;
  }

  // kbxWriteBinDataSheetFromSplusVer6: the frame as comma-separated rows;
  // false for an unknown object.
  bool writeCsv(const std::string& name, const std::string& path) {
    auto it = frames.find(name);
    if (it == frames.end()) return false;
    std::ofstream out(path, std::ios::binary);
    for (const auto& row : it->second) {
      for (size_t i = 0; i < row.size(); ++i) out << (i ? "," : "") << row[i];
      out << "\r\n";
    }
    return true;
  }
};

}  // namespace testsupport
