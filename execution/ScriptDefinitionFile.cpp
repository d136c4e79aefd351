/*
 * Reads, writes and converts the definition of a script node: its name, type, input and output
 * names and body. readDefinitionFile accepts two layouts and gives the same ScriptDefinition for
 * both, while writeDefinitionFile writes only the info layout. For editing, editorText puts the
 * names as marker lines above the body and parseEditorText takes them off again. Two further
 * functions serve runs: one lists a block-layout script as option lines, the other copies a
 * definition with the current memory limit.
 */
#include "execution/ScriptDefinitionFile.h"

#include <algorithm>
#include <filesystem>

#include "model/CapType.h"
#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace execution::scriptNode {
namespace {

std::string joinComma(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

// The names of an entry; a single value that is blank means none.
std::vector<std::string> namesOf(const clsInfoReader& reader, int32_t index) {
  int32_t n = 0;
  std::vector<std::string> parts;
  reader.get_contents(index, n, parts);
  // The count rules, not the array: surplus parts are cut off and a negative count gives no names.
  parts.resize(std::max<int32_t>(n, 0));
  if (parts.size() == 1 && platform::trimBlanks(parts[0]).empty()) parts.clear();
  return parts;
}

// Name, type, inputs and outputs are taken by position (entries 0 to 3), the body by its entry
// name. A type word other than the three known ones rejects the file.
std::optional<ScriptDefinition> readInfoLayout(const std::string& path) {
  clsInfoReader reader;
  if (!reader.read_info_file(path)) return std::nullopt;
  ScriptDefinition def;
  int32_t n = 0;
  std::vector<std::string> parts;
  reader.get_contents(0, n, parts);
  def.name = n > 0 && !parts.empty() ? parts[0] : std::string();
  const std::string type = reader.get_full_content(1);
  if (type == "スクリプト")
    def.type = kScript;
  else if (type == "S-スクリプト")
    def.type = kSScript;
  else if (type == "R-スクリプト")
    def.type = kRScript;
  else
    return std::nullopt;
  def.inputs = namesOf(reader, 2);
  def.outputs = namesOf(reader, 3);
  def.body = reader.get_full_content_by_name("定義");
  def.infoLayout = true;
  return def;
}

// The block layout of earlier versions (read only); bodyLines receives the
// body's lines as they stand in the file.
std::optional<ScriptDefinition> readBlockLayout(const std::string& path, std::vector<std::string>* bodyLines = nullptr) {
  auto lines = platform::readTextLines(path);
  if (!lines) return std::nullopt;
  size_t pos = 0;
  // The one cursor over the lines, shared by the helpers below. It gives nothing at the end of the
  // file, so a file cut short is rejected instead of read as half a definition.
  auto next = [&]() -> std::optional<std::string> {
    if (pos >= lines->size()) return std::nullopt;
    return (*lines)[pos++];
  };
  auto skip = [&](int count) {
    for (int i = 0; i < count; ++i)
      if (!next()) return false;
    return true;
  };
  auto count = [&]() -> std::optional<int32_t> {
    auto line = next();
    if (!line) return std::nullopt;
    auto v = platform::trimSpace(*line);
    try {
      size_t used = 0;
      const long n = std::stol(v, &used);
      // The whole trimmed line must be a number: "3" gives 3, while "3x" uses one character of two
      // and is refused. An empty or too large number makes stol throw and is refused as well.
      if (used != v.size() || n < 0) return std::nullopt;
      return static_cast<int32_t>(n);
    } catch (...) {
      return std::nullopt;
    }
  };
  auto first = next();
  if (!first || *first != "Begin of NodeSpecDefineFormData" || !skip(1)) return std::nullopt;
  ScriptDefinition def;
  def.infoLayout = false;
  auto name = next();
  if (!name || !skip(1)) return std::nullopt;
  def.name = *name;
  auto take = [&](int32_t n, std::vector<std::string>& into) {
    for (int32_t i = 0; i < n; ++i) {
      auto l = next();
      if (!l) return false;
      into.push_back(*l);
    }
    return true;
  };
  auto nIn = count();
  if (!nIn || !skip(1) || !take(*nIn, def.inputs)) return std::nullopt;
  // With two inputs this passes over four lines: one before the values, the two values and one
  // after them.
  if (!skip(1) || !skip(*nIn) || !skip(1)) return std::nullopt;  // the default values
  auto nOut = count();
  if (!nOut || !skip(1) || !take(*nOut, def.outputs)) return std::nullopt;
  if (!skip(2)) return std::nullopt;
  std::vector<std::string> body;
  // The body has no line count; it runs to its end line, and a file without that line is rejected.
  for (;;) {
    auto l = next();
    if (!l) return std::nullopt;
    if (*l == "End of LineList") break;
    body.push_back(*l);
  }
  for (size_t i = 0; i < body.size(); ++i) def.body += (i ? "\r\n" : "") + body[i];
  // Filled before the type and the closing line are checked, so the lines count only when a
  // definition is returned.
  if (bodyLines) *bodyLines = body;
  if (!skip(1)) return std::nullopt;
  auto type = count();
  if (!type || (*type != kSScript && *type != kScript && *type != kRScript)) return std::nullopt;
  def.type = static_cast<int16_t>(*type);
  auto last = next();
  if (!last || *last != "End of NodeSpecDefineFormData") return std::nullopt;
  return def;
}

// The first entry of a folder by name ("" when it has none or is missing).
std::string firstEntryOf(const std::string& folder) {
  std::error_code ec;
  std::string first;
  // Directory order is not fixed, so the smallest name by byte comparison is kept, which gives the
  // same answer on each call.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (first.empty() || name < first) first = name;
  }
  return first;
}

const char* typeWord(int16_t type) {
  return type == kSScript ? "S-Script" : type == kRScript ? "R-Script" : "Script";
}

const char* typeValue(int16_t type) {
  return type == kSScript ? "S-スクリプト" : type == kRScript ? "R-スクリプト" : "スクリプト";
}

}  // namespace

std::optional<ScriptDefinition> readDefinitionFile(const std::string& path) {
  if (path.empty() || !platform::fileExists(path)) return std::nullopt;
  // Whatever a reader throws becomes "no definition", so callers have one failure to handle.
  try {
    return infoGetMod::isInfoFile(path) ? readInfoLayout(path) : readBlockLayout(path);
  } catch (...) {
    return std::nullopt;
  }
}

bool bodyHasMarkerLine(const std::string& body) {
  for (const std::string& line : platform::splitLines(body))
    if (line == "$$$start" || line.rfind("$$$end", 0) == 0) return true;  // the reader ends a value there
  return false;
}

std::string definitionText(const ScriptDefinition& def) {
  const std::string eol = "\r\n";
  std::string out;
  out += std::string("## ") + typeWord(def.type) + eol;
  out += std::string("function=") + typeWord(def.type) + eol;
  out += "key=0" + eol;
  out += "icon_name=" + def.name + eol;
  out += "memo=" + def.name + eol;
  out += std::string("関数名=") + typeWord(def.type) + eol;
  out += std::string("タイプ=") + typeValue(def.type) + eol;
  out += "入力テーブル名=" + joinComma(def.inputs) + eol;
  out += "出力テーブル名=" + joinComma(def.outputs) + eol;
  if (def.type == kSScript) {
    const std::string home = platform::toSlashPath(initGS::splusHome);
    out += "SHOME=" + home + eol;
    // The folder is listed only when a home is set; otherwise "/users" at the root of the drive
    // would be searched.
    out += "HOME=" + home + "/users/" + (home.empty() ? std::string() : firstEntryOf(home + "/users")) + eol;
  }
  out += "定義=" + eol;
  out += "$$$start" + eol;
  out += def.body + eol;
  out += "$$$end" + eol;
  out += "max_memory=" + std::to_string(Module1::maxWorkMemory) + eol;
  return out;
}

bool writeDefinitionFile(const std::string& path, const ScriptDefinition& def) {
  // A marker line inside the body would end the value early on the next read, so such a definition
  // is refused before the file is touched.
  if (path.empty() || bodyHasMarkerLine(def.body)) return false;
  return platform::replaceFileBytes(path, definitionText(def));
}

std::string editorText(const ScriptDefinition& def) {
  const std::string eol = "\r\n";
  const bool script = def.type == kScript;
  std::string out;
  // A blank body gets a small starter script that copies its input to its output, in the comment
  // and assignment style of the script type.
  if (platform::trimBlanks(def.body).empty()) {
    out += "@@@input_variable=table" + eol;
    out += "@@@output_variable=result" + eol;
    out += std::string(script ? "// Icon Name=" : "## Icon Name=") + def.name + eol;
    out += std::string(script ? "result = table;" : "result <- table;") + eol;
    return out;
  }
  if (def.inputs.empty() && def.outputs.empty()) {
    out += "//@@@input_variable=table" + eol;
    out += "//@@@output_variable=result" + eol;
  }
  for (const auto& name : def.inputs) out += "@@@input_variable=" + name + eol;
  for (const auto& name : def.outputs) out += "@@@output_variable=" + name + eol;
  return out + def.body + eol;
}

void parseEditorText(const std::string& text, ScriptDefinition& def) {
  static const std::string kIn = "@@@input_variable=", kOut = "@@@output_variable=";
  const std::vector<std::string> lines = platform::splitLines(text);
  def.inputs.clear();
  def.outputs.clear();
  size_t i = 0;
  // Only marker lines at the very top are names. The first other line, even an empty one, ends the
  // header, and a marker further down stays part of the body.
  for (; i < lines.size(); ++i) {
    if (lines[i].rfind(kIn, 0) == 0)
      def.inputs.push_back(lines[i].substr(kIn.size()));
    else if (lines[i].rfind(kOut, 0) == 0)
      def.outputs.push_back(lines[i].substr(kOut.size()));
    else
      break;
  }
  def.body.clear();
  // No line break follows the last line; editorText and definitionText add one when they write the
  // body.
  for (size_t j = i; j < lines.size(); ++j) def.body += (j > i ? "\n" : "") + lines[j];
}

std::optional<std::vector<std::string>> scriptOptionLines(const std::string& path, int32_t capType, int32_t key,
                                                          const std::string& caption) {
  auto lines = platform::readTextLines(path);
  // Only the block layout is accepted here; an info file answers nullopt.
  if (!lines || lines->empty() || (*lines)[0] != "Begin of NodeSpecDefineFormData") return std::nullopt;
  std::vector<std::string> body;
  std::optional<ScriptDefinition> def;
  try {
    def = readBlockLayout(path, &body);
  } catch (...) {
    platform::logCaught("reading the script block layout");
  }
  if (!def) return std::nullopt;
  std::vector<std::string> out = {"---------- KobixStudio Parameter List ----------",
                                  capType == nodekind::SScript ? "function=S-スクリプト" : "function=スクリプト",
                                  "SeqNo=" + std::to_string(key),
                                  "Icon_Name=" + caption,
                                  "入力変数名=" + joinComma(def->inputs),
                                  "出力変数名=" + joinComma(def->outputs),
                                  "定義本体="};
  // The lines go out as they stood in the file, not cut again from the joined body.
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string copyDefinitionWithMemory(const std::string& path, int* refused) {
  auto bytes = platform::readFileBytes(path);
  if (!bytes) return "";
  const std::string memoryLine = "max_memory=" + std::to_string(Module1::maxWorkMemory);
  std::string out;
  size_t pos = 0;
  while (pos < bytes->size()) {
    size_t end = bytes->find('\n', pos);
    // A line keeps its own line break. The last one may have none and then runs to the end of the
    // data.
    const size_t stop = end == std::string::npos ? bytes->size() : end + 1;
    std::string line = bytes->substr(pos, stop - pos);
    if (line.rfind("max_memory=", 0) == 0) {
      // The new value takes over the old line's ending, be it CRLF, LF or none, so the copy
      // differs only in the value.
      const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
      const bool lf = !crlf && !line.empty() && line.back() == '\n';
      line = memoryLine + (crlf ? "\r\n" : lf ? "\n" : "");
    }
    out += line;
    pos = stop;
  }
  const std::string copy = Module2::getTempFileName();
  if (copy.empty()) return "";
  if (const int error = platform::writeWholeFile(copy, out); error != 0) {
    platform::removeFailedWrite(copy);
    platform::logFailure(platform::writeFailureText(copy, error));
    // Set only when the write itself failed. An empty answer with this untouched means that the
    // source could not be read or no temporary name was found.
    if (refused) *refused = error;
    return "";
  }
  return copy;
}

}  // namespace execution::scriptNode
