#pragma once
// Reader and writer of node info files (the parameter files of nodes).
//
// Layout: comment lines ("#..."), empty lines, four header lines
// (function=, key=, icon_name=, memo=), then "name=value" entries.  A value
// of several lines is written as "name=" followed by a "$$$start" line, the
// value and a "$$$end" line; nested marker pairs belong to the value.  Entries
// named "input" or "input<n>" (n > 0) hold column lists: name, type code,
// name, type code, ...  Lines end in CR LF.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class qelNode;

class clsInfoReader {
 public:
  clsInfoReader() = default;

  // ---- public fields
  int32_t nComment = 0;  // number of entries read
  // Header values used when a header is written without a node.
  std::string vNodeFunName;
  int16_t vNodeKey = 0;
  std::string vNodeIconName;
  std::string vNodeMemo;

  // ---- writing (file numbers are process-wide, as the host's open files)
  // Opens a new empty file for writing; throws std::runtime_error when it
  // cannot be made.
  static int16_t open_output_info_file(const std::string& fname);
  // Opens an existing file for reading; throws when it cannot be opened.
  static int16_t open_input_info_file(const std::string& fname);
  static void close_info_file(int16_t fn);
  // Writes str as one line; throws for a file number that is not open for
  // writing.
  static void print_message(int16_t fn, const std::string& str);
  static void print_one_line(int16_t fn, const std::string& lhs, const std::string& rhs);
  static void print_info_header_message_core(int16_t fn, const std::string& fname, const std::string& key,
                                             const std::string& icon_name, const std::string& memo);
  // With a node: its name's extension, key, caption and memo; without one
  // (nullptr): the vNode* fields.
  void print_info_header_message(int16_t fn, const qelNode* vNode) const;

  // ---- reading
  // False when the file does not exist (the previous contents stay).
  bool read_info_file(const std::string& infofile);
  const std::string& get_function_name() const { return m_funName; }
  // n = nComment; names 0..n, the last slot empty.
  void get_comment_name(int32_t& n, std::vector<std::string>& commentName) const;
  // The value of entry idx (0-based); "" when there is no such entry.
  std::string get_full_content(int32_t idx) const;
  std::string get_full_content_by_name(const std::string& name) const;
  // The value split at every ",".
  void get_contents(int32_t idx, int32_t& n, std::vector<std::string>& aArray) const;
  bool get_contents_by_name(const std::string& name, int32_t& n, std::vector<std::string>& aArray) const;
  // The idx-th input column list (0-based); n = 0 when there is none.
  void get_col_info_by_idx(int32_t& n, std::vector<std::string>& col_name, std::vector<int16_t>& col_type,
                           int32_t idx) const;
  void get_col_info(int32_t& n, std::vector<std::string>& col_name, std::vector<int16_t>& col_type) const {
    get_col_info_by_idx(n, col_name, col_type, 0);
  }
  // Replaces the value of the first entry with that name; false when none.
  bool replace_content(const std::string& name, const std::string& newContent);
  // Copies the file read last to ansFile with the current values; false when
  // it holds more entries than this reader.
  bool make_new_info(const std::string& infofile, const std::string& ansFile) const;
  void release_memory();

  // The input-list test of an entry line: "input" followed by nothing or a
  // whole number above 0 before the first "=".
  static bool isInputListLine(const std::string& line);

 private:
  std::string m_funName;
  std::vector<std::string> m_names;
  std::vector<std::string> m_values;
  std::vector<int32_t> m_inputIdx;
  std::unordered_map<std::string, size_t> m_firstOf;  // a name's first entry
  std::string m_lastFile;
  std::optional<size_t> firstEntry(const std::string& name) const;
};

// The reader shared by the dialogs, add-on node objects and node servers,
// made at system initialisation.
clsInfoReader& sharedInfoReader();
