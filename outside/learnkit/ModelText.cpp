/*
 * Writes and reads the line-based text of a model: tab-separated fields after a leading name, and
 * lists given as a count followed by one entry a line. readHeader takes the lines in exactly the
 * order writeHeader puts them, so a change to one needs the same change in the other. Both end
 * just after the header, where the method's own lines go on. Reading goes forward through readLine
 * without stepping back, so a false result can leave the stream advanced and the result partly
 * filled.
 */
#include "outside/learnkit/ModelText.h"
#include "platform/RealText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace learnkit {

std::string number(double v) { return platform::realText(v); }

bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // Dropping the carriage return lets text with CRLF line ends read the same as text with plain
  // ones.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool readField(std::istream& in, const std::string& name, std::string& value) {
  std::string line;
  if (!readLine(in, line)) return false;
  // The tab is part of the comparison, so the name target does not match a line starting with
  // targets. The line is consumed on a mismatch too, so a caller cannot try a second name on it.
  if (line.compare(0, name.size() + 1, name + "\t") != 0) return false;
  value = line.substr(name.size() + 1);
  return true;
}

void writeNumbers(std::ostream& out, const std::string& name, const std::vector<double>& values) {
  out << name << '\t' << values.size() << '\n';
  for (double v : values) out << number(v) << '\n';
}

bool readNumbers(std::istream& in, const std::string& name, std::vector<double>& values) {
  std::string count, line;
  if (!readField(in, name, count)) return false;
  const long n = std::strtol(count.c_str(), nullptr, 10);
  if (n < 0) return false;
  values.clear();
  // The list grows as lines arrive, so a count larger than the text ends in false at the end of
  // the input, with no memory taken for the count beforehand.
  for (long i = 0; i < n; ++i) {
    if (!readLine(in, line)) return false;
    values.push_back(std::strtod(line.c_str(), nullptr));
  }
  return true;
}

void writeHeader(std::ostream& out, const ModelHeader& h) {
  out << h.kind << '\n';
  out << "target\t" << h.target.type << '\t' << h.target.name << '\n';
  out << "classes\t" << h.target.classes.size() << '\n';
  for (const auto& c : h.target.classes) out << c << '\n';
  out << "inputs\t" << h.encoder.columns.size() << '\n';
  for (const auto& c : h.encoder.columns) {
    // The name goes last because readHeader takes the rest of the line after the fourth tab as the
    // name, so a tab inside it survives.
    out << "column\t" << c.type << '\t' << number(c.mean) << '\t' << number(c.sd) << '\t' << c.levels.size() << '\t'
        << c.name << '\n';
    for (const auto& l : c.levels) out << l << '\n';
  }
}

namespace {

// A count field: a whole number from 0, nothing after it.
bool countOf(const std::string& text, long& n) {
  char* end = nullptr;
  n = std::strtol(text.c_str(), &end, 10);
  // For an empty text strtol gives 0 and leaves end on the closing NUL, so without the first test
  // it would pass as the count 0. For 12x, end stops at the x and the text is refused.
  return !text.empty() && *end == 0 && n >= 0;
}

// Class names and levels as a data sheet holds them: none empty (an empty
// text is a missing value) and no NUL byte in one.
bool sheetTexts(const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (n.empty() || n.find('\0') != std::string::npos) return false;
  return true;
}

bool columnType(int type) { return type == 1 || type == 2 || type == 3; }

}  // namespace

bool readHeader(std::istream& in, ModelHeader& h) {
  std::string line, value;
  if (!readLine(in, h.kind)) return false;
  if (!readField(in, "target", value)) return false;
  const size_t tab = value.find('\t');
  if (tab == std::string::npos) return false;
  long type = 0;
  if (!countOf(value.substr(0, tab), type) || !columnType(static_cast<int>(type))) return false;
  // The type must be set before the class count is checked, since isClass is asked of this target.
  h.target.type = static_cast<int>(type);
  h.target.name = value.substr(tab + 1);
  long nClasses = 0;
  if (!readField(in, "classes", value) || !countOf(value, nClasses)) return false;
  // A class target has its classes, a number target none.
  if ((nClasses > 0) != h.target.isClass()) return false;
  h.target.classes.clear();
  for (long i = 0; i < nClasses; ++i) {
    if (!readLine(in, line)) return false;
    h.target.classes.push_back(line);
  }
  if (!sheetTexts(h.target.classes)) return false;
  long nInputs = 0;
  if (!readField(in, "inputs", value) || !countOf(value, nInputs) || nInputs == 0) return false;
  h.encoder.columns.clear();
  for (long i = 0; i < nInputs; ++i) {
    if (!readField(in, "column", value)) return false;
    InputColumn c;
    std::vector<std::string> parts;
    size_t pos = 0;
    // Cuts off type, mean, sd and level count at the first four tabs; pos then stands at the start
    // of the name.
    for (int k = 0; k < 4; ++k) {
      const size_t t = value.find('\t', pos);
      if (t == std::string::npos) return false;
      parts.push_back(value.substr(pos, t - pos));
      pos = t + 1;
    }
    long columnKind = 0, nLevels = 0;
    if (!countOf(parts[0], columnKind) || !columnType(static_cast<int>(columnKind)) || !countOf(parts[3], nLevels))
      return false;
    c.type = static_cast<int>(columnKind);
    c.mean = std::strtod(parts[1].c_str(), nullptr);
    c.sd = std::strtod(parts[2].c_str(), nullptr);
    // A number column is standardised by a finite mean and a spread above 0
    // and has no levels.
    if (c.type != 1 && (nLevels != 0 || !std::isfinite(c.mean) || !std::isfinite(c.sd) || !(c.sd > 0)))
      return false;
    c.name = value.substr(pos);
    for (long k = 0; k < nLevels; ++k) {
      if (!readLine(in, line)) return false;
      c.levels.push_back(line);
    }
    if (!sheetTexts(c.levels)) return false;
    h.encoder.columns.push_back(std::move(c));
  }
  return true;
}

}  // namespace learnkit
