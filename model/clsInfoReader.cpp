/*
 * Writes and reads parameter files: four header lines, then "name=value" entries whose value may
 * stand in a block between marker lines instead. Output goes through numbered entries of a shared
 * table: open, print lines into the pending text, close to put it on disk. Reading takes a path,
 * not a number, and splits the file into parallel name and value lists, with one index to the
 * first entry of each name and one to the input lists. Values can then be replaced in memory and
 * merged into a copy of the file.
 */
#include "model/clsInfoReader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"
#include "platform/FailureLog.h"

namespace {

// The marker lengths, 8 and 6 characters, are built into the offsets of readBlock; changing a
// marker means changing those too.
const std::string kStart = "$$$start";
const std::string kEnd = "$$$end";

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// Line reading as the host's line input does it: a line ends at CR (a
// following LF belongs to it); a lone LF is ordinary text.
class LineCursor {
 public:
  explicit LineCursor(std::string text) : s_(std::move(text)) {}
  bool eof() const { return pos_ >= s_.size(); }

  std::string readLine() {
    size_t cr = s_.find('\r', pos_);
    std::string line;
    // A last line without CR runs to the end of the text and leaves the cursor at eof.
    if (cr == std::string::npos) {
      line = s_.substr(pos_);
      pos_ = s_.size();
    } else {
      line = s_.substr(pos_, cr - pos_);
      pos_ = cr + 1;
      if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
    }
    return line;
  }

  std::string peekLine() {
    // Reading moves the cursor, so the position is put back and the next readLine gives the same
    // line.
    size_t keep = pos_;
    std::string line = readLine();
    pos_ = keep;
    return line;
  }

  // The value of a multi-line block; the "$$$start" line has been read.
  // Nested marker pairs stay in the value; the end of the text before the
  // closing marker gives "".  The rest of the "$$$end" line is skipped.
  std::string readBlock() {
    // Markers are recognised from the tail of what has been collected, so a marker counts only
    // with its line break already in buf.
    std::string buf;
    int depth = 0;
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      buf.push_back(c);
      const size_t n = buf.size();
      if (isLineBreak(c)) {
        // Break, 8 marker characters and break make 10. After a CR LF line the test holds at the
        // CR; at the LF the window has moved on by one, so the pair is counted once.
        if (n >= 10 && isLineBreak(buf[n - 10]) && buf.compare(n - 9, 8, kStart) == 0) ++depth;
      } else if (c == 'd' && n >= 7 && buf.compare(n - 6, 6, kEnd) == 0 && isLineBreak(buf[n - 7])) {
        // This end marker closes a nested pair and stays in the value as text.
        if (depth > 0) {
          --depth;
        } else if (n >= 8 && isLineBreak(buf[n - 8])) {
          // Cuts the marker and the two break characters before it: "a", CR, LF, "$$$end" has n =
          // 9 and leaves "a".
          buf.resize(n - 8);
          readLine();
          return buf;
        }
      }
    }
    return "";
  }

 private:
  std::string s_;
  size_t pos_ = 0;
};

bool isCommentOrEmpty(const std::string& line) { return line.empty() || line[0] == '#'; }

std::vector<std::string> splitAtComma(const std::string& text) {
  std::vector<std::string> items;
  if (text.empty()) return items;  // an empty text splits into no items
  size_t from = 0;
  // Empty items are kept: "a,,b," gives "a", "", "b" and "".
  for (;;) {
    size_t comma = text.find(',', from);
    items.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return items;
}

// The process-wide table of open info files.
struct OpenFile {
  std::string path;
  bool output = false;
  std::string pending;  // text written, flushed on close
};
std::map<int16_t, OpenFile>& openFiles() {
  static std::map<int16_t, OpenFile> files;
  return files;
}
int16_t freeFileNumber() {
  // The lowest unused number from 1 up, so a closed file's number is handed out again.
  int16_t fn = 1;
  while (openFiles().count(fn)) ++fn;
  return fn;
}
OpenFile& outputFile(int16_t fn) {
  auto it = openFiles().find(fn);
  // A number opened for input is refused just like an unknown one.
  if (it == openFiles().end() || !it->second.output) throw std::runtime_error("Bad file name or number");
  return it->second;
}

std::string fileExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  // A name without a dot comes back whole; "a.b.c" gives "c".
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace

// ---------------------------------------------------------------- writing

int16_t clsInfoReader::open_output_info_file(const std::string& fname) {
  // Creating the file empty at once makes a path that cannot be written fail here, before a number
  // is taken.
  if (const int error = platform::writeWholeFile(fname, "")) throw std::runtime_error(platform::writeFailureText(fname, error));
  int16_t fn = freeFileNumber();
  openFiles()[fn] = OpenFile{fname, true, {}};
  return fn;
}

int16_t clsInfoReader::open_input_info_file(const std::string& fname) {
  if (!platform::fileExists(fname)) throw std::runtime_error("File not found: " + fname);
  int16_t fn = freeFileNumber();
  openFiles()[fn] = OpenFile{fname, false, {}};
  return fn;
}

void clsInfoReader::close_info_file(int16_t fn) {
  auto it = openFiles().find(fn);
  if (it == openFiles().end()) return;
  // The entry leaves the table before the write, so the number is free again even when the write
  // throws.
  OpenFile f = std::move(it->second);
  openFiles().erase(it);
  if (!f.output) return;
  if (const int error = platform::writeWholeFile(f.path, f.pending)) {
    // What the disk took of the file is no parameter file.
    std::error_code ec;
    std::filesystem::remove(f.path, ec);
    throw std::runtime_error(platform::writeFailureText(f.path, error));
  }
}

// The CR matters: LineCursor does not end a line at a lone LF.
void clsInfoReader::print_message(int16_t fn, const std::string& str) { outputFile(fn).pending += str + "\r\n"; }

void clsInfoReader::print_one_line(int16_t fn, const std::string& lhs, const std::string& rhs) {
  print_message(fn, lhs + "=" + rhs);
}

void clsInfoReader::print_info_header_message_core(int16_t fn, const std::string& fname, const std::string& key,
                                                   const std::string& icon_name, const std::string& memo) {
  // The order is fixed: read_info_file takes the function name from the first header line by
  // position and skips the other three.
  print_message(fn, "function=" + fname);
  print_message(fn, "key=" + key);
  print_message(fn, "icon_name=" + icon_name);
  print_message(fn, "memo=" + memo);
}

void clsInfoReader::print_info_header_message(int16_t fn, const qelNode* vNode) const {
  // Without a node the header comes from the reader's own vNode fields.
  if (vNode)
    print_info_header_message_core(fn, fileExtension(vNode->name), std::to_string(vNode->key()),
                                   vNode->captionN(), vNode->memoN());
  else
    print_info_header_message_core(fn, vNodeFunName, std::to_string(vNodeKey), vNodeIconName, vNodeMemo);
}

// ---------------------------------------------------------------- reading

bool clsInfoReader::isInputListLine(const std::string& line) {
  // Accepts "input" alone or with a number above zero: "input=" and "input2=" pass, "input0=" and
  // "inputs=" do not.
  if (line.compare(0, 5, "input") != 0) return false;
  size_t eq = line.find('=');
  std::string number = line.substr(5, eq == std::string::npos ? std::string::npos : eq - 5);
  if (number.empty()) return true;
  long long value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // The value is positive by now, so the answer is settled before more digits could overflow it.
    if (value > 1000000000) return true;
  }
  return value > 0;
}

bool clsInfoReader::read_info_file(const std::string& infofile) {
  // A missing file leaves the contents of the previous read in place.
  if (!platform::fileExists(infofile)) return false;
  std::string text;
  if (auto bytes = platform::readFileBytes(infofile)) text = platform::decodeText(*bytes);

  m_funName.clear();
  m_names.clear();
  m_values.clear();
  m_inputIdx.clear();
  m_firstOf.clear();
  m_lastFile = infofile;

  // One pass does both counts and contents; the block reader keeps nested
  // pairs inside their value.
  LineCursor in(text);
  int header = 0;
  while (!in.eof()) {
    std::string line = in.readLine();
    if (isCommentOrEmpty(line)) continue;
    if (header < 4) {
      // "function=" takes 9 characters, so "function=glm" gives "glm"; the prefix itself is not
      // checked.
      if (header == 0) m_funName = line.size() > 9 ? line.substr(9) : std::string();
      ++header;
      continue;
    }
    if (line == kStart) {
      std::string value = in.readBlock();
      // The block replaces the value of the entry just before it; with no entry yet, it is read
      // past and dropped.
      if (!m_values.empty()) m_values.back() = value;
      continue;
    }
    // Splits at the first "=", so "a=b=c" is the name "a" with the value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      m_names.emplace_back();
      m_values.push_back(line);
    } else {
      m_names.push_back(line.substr(0, eq));
      m_values.push_back(line.substr(eq + 1));
    }
    // Stores the position, not the value, so a block that follows the line is still seen through
    // it.
    if (isInputListLine(line)) m_inputIdx.push_back(static_cast<int32_t>(m_names.size()) - 1);
    // try_emplace keeps the earlier position, so of duplicate names the first answers every lookup
    // by name.
    m_firstOf.try_emplace(m_names.back(), m_names.size() - 1);
  }
  nComment = static_cast<int32_t>(m_names.size());
  return true;
}

void clsInfoReader::get_comment_name(int32_t& n, std::vector<std::string>& commentName) const {
  n = nComment;
  // One element more than n, the last left empty; the names start at 0.
  commentName.assign(static_cast<size_t>(std::max(0, n)) + 1, std::string());
  // Both bounds are needed: release_memory empties the names but leaves nComment as it was.
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(m_names.size()); ++i) commentName[i] = m_names[i];
}

std::string clsInfoReader::get_full_content(int32_t idx) const {
  if (idx < 0 || idx >= static_cast<int32_t>(m_values.size())) return "";
  return m_values[idx];
}

std::optional<size_t> clsInfoReader::firstEntry(const std::string& name) const {
  const auto it = m_firstOf.find(name);
  if (it == m_firstOf.end()) return std::nullopt;
  return it->second;
}

std::string clsInfoReader::get_full_content_by_name(const std::string& name) const {
  const auto i = firstEntry(name);
  // An unknown name and an empty value both give ""; get_contents_by_name tells them apart.
  return i ? m_values[*i] : std::string();
}

void clsInfoReader::get_contents(int32_t idx, int32_t& n, std::vector<std::string>& aArray) const {
  aArray = splitAtComma(get_full_content(idx));
  n = static_cast<int32_t>(aArray.size());
}

bool clsInfoReader::get_contents_by_name(const std::string& name, int32_t& n,
                                         std::vector<std::string>& aArray) const {
  const auto i = firstEntry(name);
  // n and aArray keep what the caller had in them.
  if (!i) return false;
  get_contents(static_cast<int32_t>(*i), n, aArray);
  return true;
}

void clsInfoReader::get_col_info_by_idx(int32_t& n, std::vector<std::string>& col_name,
                                        std::vector<int16_t>& col_type, int32_t idx) const {
  // idx counts the input lists from 0, not the entries; out of range sets n to 0 and leaves the
  // arrays alone.
  if (idx < 0 || idx >= static_cast<int32_t>(m_inputIdx.size())) {
    n = 0;
    return;
  }
  // Names and types alternate: "x,1,y,2" gives the columns x and y with the types 1 and 2.
  std::vector<std::string> items = splitAtComma(m_values[m_inputIdx[idx]]);
  // Half the item count, halves going to the even number.
  n = static_cast<int32_t>(std::nearbyint(static_cast<double>(items.size()) / 2.0));
  col_name.assign(static_cast<size_t>(n) + 1, std::string());
  col_type.assign(static_cast<size_t>(n) + 1, 0);
  for (int32_t i = 0; i < n; ++i) {
    if (static_cast<size_t>(2 * i) < items.size()) col_name[i] = items[2 * i];
    // Three items give n = 2, so the second column has a name but no type and keeps 0.
    if (static_cast<size_t>(2 * i + 1) >= items.size()) continue;
    try {
      size_t used = 0;
      std::string t = platform::trimBlanks(items[2 * i + 1]);
      long v = std::stol(t, &used);
      // The whole item must be a number that fits 16 bits; "12a" or "40000" leaves the type 0.
      if (used == t.size() && v >= INT16_MIN && v <= INT16_MAX) col_type[i] = static_cast<int16_t>(v);
    } catch (...) {
      platform::logCaught("reading a column type; the default stays");
    }
  }
}

bool clsInfoReader::replace_content(const std::string& name, const std::string& newContent) {
  const auto i = firstEntry(name);
  if (!i) return false;
  // Changes the value in memory only, so both indexes stay valid; make_new_info puts it into a
  // file.
  m_values[*i] = newContent;
  return true;
}

bool clsInfoReader::make_new_info(const std::string& infofile, const std::string& ansFile) const {
  // Walks infofile again and matches entries to values by position, so it must have the same
  // entries in the same order as the file last read.
  std::string text;
  if (auto bytes = platform::readFileBytes(infofile)) text = platform::decodeText(*bytes);
  LineCursor in(text);
  std::string out;
  auto write = [&](const std::string& line) { out += line + "\r\n"; };

  bool ok = true;
  int header = 0;
  int32_t written = 0;
  while (!in.eof()) {
    std::string line = in.readLine();
    if (isCommentOrEmpty(line)) {
      write(line);
      continue;
    }
    if (written >= nComment) {
      // More entries than were read: the copy stops here, and what was gathered so far is still
      // written below.
      ok = false;
      break;
    }
    if (header < 4) {
      write(line);
      ++header;
      continue;
    }
    const std::string value = written < static_cast<int32_t>(m_values.size()) ? m_values[written] : "";
    // The form in the file decides, not the new value: an entry followed by a block keeps its own
    // line, and only the block's text is exchanged.
    if (in.peekLine() == kStart) {
      in.readLine();
      in.readBlock();
      write(line);
      write(kStart);
      write(value);
      write(kEnd);
    } else {
      const std::string name = written < static_cast<int32_t>(m_names.size()) ? m_names[written] : "";
      write(name + "=" + value);
    }
    ++written;
  }
  platform::writeFileBytes(ansFile, out);
  return ok;
}

void clsInfoReader::release_memory() {
  m_names.clear();
  m_values.clear();
  m_inputIdx.clear();
  // Goes together with the values, since firstEntry's positions are used on m_values without a
  // range check.
  m_firstOf.clear();
}

clsInfoReader& sharedInfoReader() {
  // One reader for all callers: the next read_info_file replaces the contents that the others see.
  static clsInfoReader reader;
  return reader;
}
