#pragma once
// InformationReader: reader of the "##" layout of node parameter files (first
// line "##" and the method name, four header lines, then name=value entries,
// a multi-line value between "$$$start" and "$$$end", an "input=" column
// list).  It also checks the input column list against the input table and
// turns column names into column indices.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dslib {

class DataSheet;

class InformationReader {
 public:
  InformationReader() = default;
  virtual ~InformationReader() = default;

  // True when the file's first two characters are "##".
  static bool is_info_form(const std::string& path);

  // 0 success; 1 the file cannot be opened; 2 a header line is missing or out
  // of order; 3 a malformed line or an unclosed block.
  int read_information_file(const std::string& path);

  int find_entry(const std::string& name) const;
  int get_count(const std::string& name) const;
  // Copies the part into the caller's buffer (it must hold the part and its
  // terminator); null when the entry is absent or the index out of range.
  char* get_string(const std::string& name, int part, char* buffer) const;
  int32_t* get_int(const std::string& name, int part, int32_t* out) const;
  double* get_double(const std::string& name, int part, double* out) const;
  std::optional<std::vector<std::string>> get_strings(const std::string& name) const;
  std::optional<std::vector<std::string>> get_strings_n(const std::string& stem, int number) const;
  std::optional<std::string> get_full_value(const std::string& name) const;

  // 0 when the "input=" list fits the input table (the sheet when given, else
  // the head of the binary data-sheet file), 1 otherwise.
  int check_input_columns(DataSheet* sheet, const std::string& inputPath) const;
  // The column index of each comma-separated name, in list order; nullopt when
  // a name is not a column.  The cache of table column names is filled when
  // empty and cleared on failure.
  std::optional<std::vector<int32_t>> get_column_indices(const std::string& inputPath,
                                                         DataSheet* sheet,
                                                         const std::string& columnNames,
                                                         std::vector<std::string>& cache) const;
  static int get_table_column_count(const std::string& inputPath, DataSheet* sheet);
  // Types, row count and names joined with ","; 1 when the file cannot be
  // opened, else 0.
  static int get_table_header(const std::string& inputPath, DataSheet* sheet,
                              std::vector<int32_t>& types, int32_t& rows, std::string& names);
  // A new temporary file name in "<ROOTDIR>/temp"; 1 when ROOTDIR is not set.
  static int make_temp_file_name(std::string& path);

  const std::string& function_name() const { return functionName_; }
  int32_t key() const { return key_; }
  const std::string& icon_name() const { return iconName_; }
  const std::string& memo() const { return memo_; }
  int entry_count() const { return static_cast<int>(entries_.size()); }
  const std::string& entry_name(int i) const { return entries_[i].name; }
  const std::string& entry_value(int i) const { return entries_[i].value; }
  bool entry_multiline(int i) const { return entries_[i].multiline; }
  const std::vector<std::string>& input_names() const { return inputNames_; }
  const std::vector<int32_t>& input_types() const { return inputTypes_; }
  int input_count() const { return static_cast<int>(inputNames_.size()); }

 private:
  struct Entry {
    std::string name;
    std::string value;  // the block text for a multi-line value
    bool multiline = false;
    std::vector<std::string> parts;  // the one-line value split at commas
  };
  const std::string* part(const std::string& name, int index) const;

  std::string functionName_;
  int32_t key_ = 0;
  std::string iconName_;
  std::string memo_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, int> entryIndex_;  // a name's first entry
  std::vector<std::string> inputNames_;
  std::vector<int32_t> inputTypes_;
};

// Table facts from a sheet, or from the head of a binary data-sheet file.
bool read_table_head(const std::string& path, DataSheet* sheet, std::vector<int32_t>& types,
                     int32_t& rows, std::vector<std::string>& names);

}  // namespace dslib
