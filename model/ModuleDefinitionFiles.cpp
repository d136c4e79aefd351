/*
 * Reads and writes a module's text definition files and fits loop parameters to the module's
 * present inputs and outputs. The writers put a label line before each value or group, and the
 * readers step over the labels by position without checking their text, so the order of the items
 * is the format. readModuleIOFile refuses a short file, while readLoopParameterFile keeps what it
 * got. applyModuleRules then corrects such parameters against the module's node.
 */
#include "model/ModuleDefinitionFiles.h"

#include <algorithm>
#include <cstdlib>

#include "model/CapType.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"

namespace moduledef {

bool writeModuleIOFile(const std::string& path, const std::vector<std::string>& names, int type) {
  // Names {"a", "b"} with type 1 give the lines "nodeType = ", "1", "args = ", "2", "a", "b".
  std::vector<std::string> lines{"nodeType = ", std::to_string(type), "args = ", std::to_string(names.size())};
  lines.insert(lines.end(), names.begin(), names.end());
  return platform::writeTextLines(path, lines);
}

bool createInitIOFile(const std::string& path, int type) {
  if (type != 1 && type != 2) return false;
  return writeModuleIOFile(path, {type == 1 ? "table" : "result"}, type);
}

namespace {

// Reads a text file as the Basic "Input #" does: a field ends at a comma or
// at the line end, outer blanks dropped; a whole line can be taken too.
class FieldReader {
 public:
  explicit FieldReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Gives the next field and moves on: the line "a, b" yields "a" and then "b", and an empty line
  // yields one empty field. False means that no lines are left.
  bool field(std::string& out) {
    if (line_ >= lines_.size()) return false;
    const std::string& l = lines_[line_];
    const size_t comma = l.find(',', pos_);
    if (comma == std::string::npos) {
      // After a comma at the very end of a line pos_ equals its length, so one more, empty field
      // is given before the next line starts.
      out = platform::trimSpace(std::string_view(l).substr(std::min(pos_, l.size())));
      ++line_;
      pos_ = 0;
    } else {
      out = platform::trimSpace(std::string_view(l).substr(pos_, comma - pos_));
      pos_ = comma + 1;
    }
    return true;
  }
  bool line(std::string& out) {
    if (pos_ != 0) {  // the rest of a line partly read by fields
      ++line_;
      pos_ = 0;
    }
    if (line_ >= lines_.size()) return false;
    out = lines_[line_++];
    return true;
  }

 private:
  std::vector<std::string> lines_;
  size_t line_ = 0;
  size_t pos_ = 0;
};

// The whole text must be a number from 0 to 32767; "12x" is refused, and n is then left unchanged.
// Overlong digits come back from strtol as its largest value and fail the upper limit, which also
// bounds the tables sized from a count.
bool parseCount(const std::string& text, int& n) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < 0 || v > 32767) return false;
  n = static_cast<int>(v);
  return true;
}

bool parseBool(const std::string& text) {
  const std::string t = platform::lowerAscii(text);
  // Whatever is not one of these spellings, an empty text included, reads as false.
  return t == "true" || t == "#true#" || t == "-1" || t == "1";
}

}  // namespace

bool readModuleIOFile(const std::string& path, int& type, std::vector<std::string>& names) {
  const auto lines = platform::readTextLines(path);
  if (!lines) return false;
  FieldReader r(*lines);
  std::string label, value;
  int n = 0;
  if (!r.field(label) || !r.field(value) || !parseCount(value, type)) return false;
  if (!r.field(label) || !r.field(value) || !parseCount(value, n)) return false;
  // From here on a short file leaves names partly filled, so after a false answer neither type nor
  // names should be used.
  names.clear();
  for (int i = 0; i < n; ++i) {
    if (!r.field(value)) return false;
    names.push_back(value);
  }
  return true;
}

bool writeLoopParameterFile(const std::string& path, const LoopParameters& p) {
  const int n = p.count();
  std::vector<std::string> lines{"nInputName = ", std::to_string(n), "inputName = "};
  for (const auto& name : p.inputName) lines.push_back(name);
  lines.push_back("isCheck = ");
  // Entries missing from the shorter lists are written as "False" or as empty lines, so the reader
  // finds the number of lines that n promises.
  for (int i = 0; i < n; ++i) lines.push_back(i < static_cast<int>(p.isCheck.size()) && p.isCheck[i] ? "True" : "False");
  lines.push_back("corInput/OutputName = ");
  for (int i = 0; i < n; ++i) {
    lines.push_back(i < static_cast<int>(p.corInputName.size()) ? p.corInputName[i] : "");
    lines.push_back(i < static_cast<int>(p.corOutputName.size()) ? p.corOutputName[i] : "");
  }
  lines.push_back("ruisekiResult = ");
  lines.push_back(p.ruisekiResult ? "True" : "False");
  return platform::writeTextLines(path, lines);
}

bool readLoopParameterFile(const std::string& path, LoopParameters& p) {
  if (!platform::fileExists(path)) return false;
  // Parameters are reset before the file is read, so nothing of the caller's old values survives
  // in a file cut short.
  p = LoopParameters{};
  const auto lines = platform::readTextLines(path);
  if (!lines) return true;
  FieldReader r(*lines);
  std::string label, value;
  int n = 0;
  if (!r.field(label) || !r.field(value) || !parseCount(value, n)) return true;
  // All four lists get their full length before any entry is read, so an early return still leaves
  // them equally long.
  p.inputName.assign(n, "");
  p.isCheck.assign(n, false);
  p.corInputName.assign(n, "");
  p.corOutputName.assign(n, "");
  if (!r.field(label)) return true;
  for (int i = 0; i < n; ++i)
    if (!r.field(p.inputName[i])) return true;
  if (!r.field(label)) return true;
  for (int i = 0; i < n; ++i) {
    if (!r.field(value)) return true;
    p.isCheck[i] = parseBool(value);
  }
  // From here whole lines are taken, so a comma or outer blanks in these names are kept, which
  // field() would split or drop.
  if (!r.line(label)) return true;
  for (int i = 0; i < n; ++i) {
    if (!r.line(p.corInputName[i]) || !r.line(p.corOutputName[i])) return true;
  }
  if (!r.field(label) || !r.field(value)) return true;
  p.ruisekiResult = parseBool(value);
  return true;
}

std::vector<std::string> moduleOutputNames(qelNode& module) {
  std::vector<std::string> names;
  for (int i = 1; i <= module.myIoMatchInfo->m_nOutput; ++i) names.push_back(module.myIoMatchInfo->getMyOutputName(i));
  return names;
}

bool inputFedByDataFolder(qelNode& module, const std::string& inputName) {
  qelNodeIOMatchInfo& io = *module.myIoMatchInfo;
  for (int i = 1; i <= io.m_nInput; ++i) {
    if (io.getMyInputName(i) != inputName) continue;
    // The first input of that name decides; one with no parent or an invalid one counts as not fed
    // by a folder.
    qelNode* p = io.getParent(i);
    return p && p->isValid() && p->capType == nodekind::DataFolder;
  }
  return false;
}

LoopParameters defaultLoopParameters(qelNode& module) {
  LoopParameters p;
  qelNodeIOMatchInfo& io = *module.myIoMatchInfo;
  for (int i = 1; i <= io.m_nInput; ++i) {
    const std::string name = io.getMyInputName(i);
    p.inputName.push_back(name);
    p.isCheck.push_back(inputFedByDataFolder(module, name));
    p.corInputName.push_back(name);
    p.corOutputName.push_back("");
  }
  p.ruisekiResult = true;
  return p;
}

void applyModuleRules(LoopParameters& p, qelNode& module) {
  const std::vector<std::string> outputs = moduleOutputNames(module);
  const int n = p.count();
  // The loops below index these lists up to n, so they are first brought to the length of
  // inputName.
  p.isCheck.resize(n, false);
  p.corInputName.resize(n);
  p.corOutputName.resize(n);
  for (auto& out : p.corOutputName) {
    // Names read as whole lines may carry outer blanks, so the comparison uses a trimmed copy; the
    // stored text itself is not trimmed.
    const std::string t = platform::trimSpace(out);
    if (!t.empty() && std::find(outputs.begin(), outputs.end(), t) == outputs.end()) out.clear();
  }
  for (int i = 0; i < n; ++i) {
    // isCheck follows the loop order and corOutputName the module order, so each is looked up by
    // its own name. With inputName {b, a}, corInputName {a, b} and b fed by a folder, isCheck[0]
    // is set and corOutputName[1] is cleared.
    if (inputFedByDataFolder(module, p.inputName[i])) p.isCheck[i] = true;
    // the grid row of a data-folder input loses its fed-back output
    if (inputFedByDataFolder(module, p.corInputName[i])) p.corOutputName[i].clear();
  }
}

}  // namespace moduledef
