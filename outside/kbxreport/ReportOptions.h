#pragma once
// The option files the report writer leaves in a work folder for the
// reporting options dialog: one per reported icon ("<marker base>"
// + kIconOptionSuffix, in the work folder of the icon's flow) and one common
// file of the project (kCommonOptionFileName, in the top-level work folder).
// The dialog reads them, writes the report and deletes them.
#include <cstdint>
#include <string>
#include <vector>

namespace kbxreport {

inline constexpr const char* kIconOptionSuffix = ".kbxReportIcon";
inline constexpr const char* kCommonOptionFileName = "kbxReportCommon.kbxReportOption";
// Between the name and the path of one line of the writer's file lists.
inline constexpr const char* kDelimiter = "\t";

// What OutputIconOption receives, in its order.
struct IconOption {
  std::string markerBase;
  std::string caption;
  std::string message;
  std::string definitionFile;
  std::string graphs;   // lines "<name><delimiter><full path>", CR-ended
  std::string results;  // lines "<name><delimiter><path relative to the top work folder>"
  std::string inputs;   // as results
  std::string maxRows;  // the row limit of the tables, as text
  bool flag = false;
  // Where the file was found and in which order it was written.
  std::string file;
  int64_t order = 0;
};

struct CommonOption {
  std::string projectName;
  std::string memo;
  bool flag = false;
};

// One line of a file list.
struct ListedFile {
  std::string name;
  std::string path;
};
// The lines of a list text (CR, LF or CR LF ends); a line without the
// delimiter is all name.
std::vector<ListedFile> splitFileList(const std::string& text);

// Writing; false when the file cannot be written.
bool writeIconOption(const std::string& folder, const IconOption& option);
bool writeCommonOption(const std::string& path, const CommonOption& option);

// The icon option files under the folder (its sub-folders included), in the
// order they were written; unreadable files are left out.
std::vector<IconOption> readIconOptions(const std::string& folder);
// False when the file is missing or unreadable.
bool readCommonOption(const std::string& path, CommonOption& option);

}  // namespace kbxreport
