#pragma once
// The python3-uno anchor of the spreadsheet races (bench/uno_sheet_anchor.py,
// run by Debian's interpreter, which has Calc's module) and the row hashes
// their outputs are compared by: every cell of a row as a whole number (a
// number cell the bits of its double, a text its FNV-1a hash), the rows in
// order (bench/RowHash.h).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/RowHash.h"
#include "bench/TableCheck.h"
#include "plugins/dslib/DataSheet.h"

extern char** environ;

namespace unoanchor {

inline const char* kPython = "/usr/bin/python3";

// The median of the turns' seconds, the best, and the turn of the median
// (the upper one of an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
inline double best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
inline size_t medianTurn(const std::vector<double>& v) {
  std::vector<size_t> turns(v.size());
  for (size_t i = 0; i < v.size(); ++i) turns[i] = i;
  std::sort(turns.begin(), turns.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
  return turns.empty() ? 0 : turns[turns.size() / 2];
}

// Empty, or why the anchor cannot run.
inline std::string missing() {
  if (std::system((std::string(kPython) + " -c 'import uno' > /dev/null 2>&1").c_str()) != 0)
    return std::string("the anchor cannot run: ") + kPython + " has no uno module (Debian package python3-uno)";
  return {};
}

// The seconds of the script's steps, as it timed them itself.
struct Steps {
  double open = 0, put = 0, store = 0, read = 0, close = 0, total = 0;
};

// The script's session: one interpreter connected once to the Calc on the
// pipe, running every request in the same process (`serve`), as ours' link
// is made once and used for every run.  The first request after the start
// is the caller's untimed warm-up run.  A request that fails is told by the
// script (its error output) and comes back as none.
class Session {
 public:
  explicit Session(const std::string& pipe) {
    int toScript[2], fromScript[2];
    if (::pipe2(toScript, O_CLOEXEC) != 0) return;
    if (::pipe2(fromScript, O_CLOEXEC) != 0) {
      ::close(toScript[0]), ::close(toScript[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toScript[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromScript[1], 1);
    const std::string script = KBX_BENCH_DIR "/uno_sheet_anchor.py";
    std::vector<std::string> args = {kPython, script, "serve", pipe};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int failed = ::posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toScript[0]);
    ::close(fromScript[1]);
    if (failed != 0) {
      pid_ = -1;
      ::close(toScript[1]), ::close(fromScript[0]);
      return;
    }
    to_ = ::fdopen(toScript[1], "w");
    from_ = ::fdopen(fromScript[0], "r");
  }
  ~Session() {
    if (to_) std::fclose(to_);  // the script's input ends: it ends
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One run of a mode (its arguments without the pipe, none holding a tab
  // or a line end): the seconds the script timed, or none.
  std::optional<Steps> run(const std::vector<std::string>& request) {
    if (!to_ || !from_) return std::nullopt;
    std::string line;
    for (const auto& a : request) line += (line.empty() ? "" : "\t") + a;
    line += '\n';
    if (std::fputs(line.c_str(), to_) < 0 || std::fflush(to_) != 0) return std::nullopt;
    char answer[512];
    if (!std::fgets(answer, sizeof answer, from_)) return std::nullopt;
    Steps s;
    if (std::sscanf(answer, "%lf %lf %lf %lf %lf %lf", &s.open, &s.put, &s.store, &s.read, &s.close, &s.total) != 6)
      return std::nullopt;
    return s;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

// A cell as a whole number: a number the bits of its double, any other
// text its FNV-1a hash (an empty cell that of "").
inline int64_t numberCode(double v) {
  int64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
inline int64_t textCode(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  int64_t code = 0;
  std::memcpy(&code, &h, sizeof code);
  return code;
}
// A field of comma-separated text: the number it is as a whole, else its text.
inline int64_t fieldCode(const std::string& field) {
  if (!field.empty()) {
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (*end == '\0') return numberCode(v);
  }
  return textCode(field);
}

inline void addRow(rowhash::Hash& h, const std::vector<int64_t>& codes) {
  // Hash::add takes a list: the row's codes folded into one cell first keeps
  // every cell's place in the row.
  int64_t folded = 0;
  for (const int64_t c : codes) folded = (folded * rowhash::kBase + ((c % rowhash::kPrime) + rowhash::kPrime)) % rowhash::kPrime;
  h.add({folded, static_cast<int64_t>(codes.size())});
}

// The rows of comma-separated text (no quoted fields), its first line the
// column names.
inline rowhash::Hash csvHash(const std::string& path) {
  rowhash::Hash h;
  for (const auto& row : tablecheck::readCsv(path, false)) {
    std::vector<int64_t> codes;
    for (const auto& field : row) codes.push_back(fieldCode(field));
    addRow(h, codes);
  }
  return h;
}

// The first row where two comma-separated files differ, cell by cell as
// the hashes take them: "row N: LINE vs LINE"; empty when none does.
inline std::string firstDifference(const std::string& a, const std::string& b) {
  const tablecheck::Rows left = tablecheck::readCsv(a, false), right = tablecheck::readCsv(b, false);
  auto line = [](const std::vector<std::string>& row) {
    std::string text;
    for (const auto& field : row) text += (text.empty() ? "" : ",") + field;
    return text;
  };
  for (size_t r = 0; r < std::max(left.size(), right.size()); ++r) {
    const std::vector<std::string> none;
    const auto& x = r < left.size() ? left[r] : none;
    const auto& y = r < right.size() ? right[r] : none;
    bool same = x.size() == y.size();
    for (size_t c = 0; same && c < x.size(); ++c) same = fieldCode(x[c]) == fieldCode(y[c]);
    if (!same) return "row " + std::to_string(r + 1) + ": " + line(x) + " vs " + line(y);
  }
  return {};
}

// The same of a data-sheet file: its column names, then its rows; none when
// it cannot be read.
inline std::optional<rowhash::Hash> qdtHash(const std::string& qdt) {
  dslib::DataSheet sheet(1000);
  if (!sheet.read_from_binary_file(qdt)) return std::nullopt;
  rowhash::Hash h;
  const int columns = sheet.column_count();
  std::vector<int64_t> codes(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) codes[static_cast<size_t>(c)] = textCode(sheet.column_name(c));
  addRow(h, codes);
  for (int r = 0; r < sheet.row_count(); ++r) {
    for (int c = 0; c < columns; ++c) {
      int64_t& code = codes[static_cast<size_t>(c)];
      if (sheet.column_type(c) == dslib::kStringColumn) {
        code = textCode(sheet.string_cell(r, c));
      } else if (sheet.column_type(c) == dslib::kIntegerColumn) {
        int32_t i = 0;
        code = sheet.get_int_cell(r, c, &i) ? numberCode(i) : textCode("");
      } else {
        double v = 0;
        code = sheet.get_real_cell(r, c, &v) ? numberCode(v) : textCode("");
      }
    }
    addRow(h, codes);
  }
  return h;
}

}  // namespace unoanchor
