/*
 * Builds message texts from a fixed table and reads two things from the system: environment values
 * and the last error. formatMessage looks the id up through loadMessageText and fills the text in
 * a single pass; its list form copies the arguments and hands them to the vector form.
 */
#include "bnengine/com/MessageTable.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace cvapi {

namespace {

const std::map<int, std::string_view>& table() {
  // Built once, on the first call; the views point at string literals, so they stay valid for the
  // whole run.
  static const std::map<int, std::string_view> texts = {
      {100, "CVAPI"},
      {101, "cannot read parameter file."},
      {102, "object %s create operation failed."},
      {103, "cannot read input file."},
      {104, "can't remove state %s. node has at least 2 states."},
      {105, "argument type is invalid."},
      {106, "data size is not equal to table size."},
      {107, "QueryInterface operation failed."},
      {108, "node name %s already exists."},
      {109, "cannot write to output file."},
      {110, "link from node %s to node %s already exists."},
      {111, "node ordering operation failed. network has a cycle, not DAG."},
      {112, "integer argument %s is need to be positive."},
      {113, "not existing value in enum type %s is specified."},
      {114, "DLL %s unload operation failed."},
      {115, "cannot open file %s."},
      {116, "cannot read file %s."},
      {117, "target column size is not equal to data column size."},
      {118, "index %s is out of bounds."},
      {119, "state name %s is duplicate."},
      {120, "node name %s is not found in network %s."},
      {121, "network save file name is empty."},
      {122, "cannot get environment variable %s."},
      {123, "attribute key %s not found."},
      {125, "value %s is not a probability."},
      {130, "cannot open temp file."},
      {150, "cannot open model file."},
      {701, "constraint conditions are invalid."},
      {702, "dependancy judge operation failed."},
      {703, "network create operation failed."},
      {704, "CPT calculate operation failed."},
      {705, "a clique table of exact inference would exceed the memory budget."},
      {9990, "cannot open KBX-stop file"},
      {9991, "DLL load operation failed."},
      {9992, "function name is invalid."},
      {9993, "number of arguments is invalid."},
      // Refusals of the learning library's data, filled with the texts it
      // gives with the code.
      {710, "column %s holds more than %s different labels."},
      {711, "column name %s appears more than once in data file %s."},
      {712, "data file %s, line %s: the row has %s cells, the first line %s (%s more rows differ)."},
      {713, "data file %s, line %s: a quoted cell is not closed or is followed by more than a comma."},
  };
  return texts;
}

}  // namespace

std::optional<std::string> loadMessageText(int id) {
  auto it = table().find(id);
  if (it == table().end()) return std::nullopt;
  return std::string(it->second);
}

std::string formatMessage(int id, std::initializer_list<std::string_view> args) {
  return formatMessage(id, std::vector<std::string>(args.begin(), args.end()));
}

std::string formatMessage(int id, const std::vector<std::string>& args) {
  std::optional<std::string> text = loadMessageText(id);
  // 124 has no entry, for example, so it gives "124".
  if (!text) return std::to_string(id);
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < text->size(); ++i) {
    char c = (*text)[i];
    // A '%' that ends the text or stands before a character other than 's' or '%' is copied as it
    // is.
    if (c == '%' && i + 1 < text->size()) {
      char f = (*text)[i + 1];
      if (f == 's') {
        // Id 118 with the argument "5" gives "index 5 is out of bounds."; a '%' inside an argument
        // is not looked at again, and arguments left over are ignored.
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
      if (f == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string environmentValue(std::string_view name) {
  const char* raw = std::getenv(std::string(name).c_str());
  if (!raw) return {};
  std::string value(raw), out;
  size_t i = 0;
  // Each round handles one pair of '%'. With HOME set to /u, "%HOME%/x" has its pair at 0 and 5,
  // adds "/u", goes on at 6, and the tail "/x" makes it "/u/x".
  while (i < value.size()) {
    size_t open = value.find('%', i);
    if (open == std::string::npos) break;
    size_t close = value.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(value, i, open - i);
    std::string ref = value.substr(open + 1, close - open - 1);
    // An empty reference is not looked up, so "%%" stays "%%".
    const char* sub = ref.empty() ? nullptr : std::getenv(ref.c_str());
    // The value goes straight to the output, so references inside it are not expanded in turn.
    if (sub) out += sub;
    else out.append(value, open, close - open + 1);  // not a set variable: kept as written
    i = close + 1;
  }
  // The rest after the last pair, including a '%' that has no partner.
  out.append(value, i, std::string::npos);
  return out;
}

std::string systemErrorText() {
  // Saved first, because the calls below may change errno.
  int err = errno;
  // Reading the loading error also clears it, so a second call falls through to the errno text.
  if (const char* d = ::dlerror()) return d;
  char buf[256];
  // GNU strerror_r returns the text (in buf or a static string).
  return ::strerror_r(err, buf, sizeof buf);
}

}  // namespace cvapi
