/*
 * Checks a node's stored parameter file against the columns its input has now and deletes the file
 * when they no longer agree. checkTableInfoFile is the entry for both layouts: it looks at the
 * first two bytes, then goes either through the shared clsInfoReader and its input lists or
 * through the positional list parsed here. The reason texts and the caption read from the file's
 * header are the parts from which droppedSettingsLine builds the user's message. getTableInfo
 * stands apart and asks the node-run server for the columns.
 */
#include "model/infoGetMod.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/clsInfoReader.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "system/Module2.h"
#include "platform/FileNames.h"

namespace fs = std::filesystem;

namespace {

bool hasQdtExtension(const std::string& path) {
  return platform::lowerExtension(path) == "qdt";
}

void deleteFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

namespace infoGetMod {

// A given result overwrites both path and handle, so the caller's own values count only when
// result is null. The connection is made inside the try, so a failure there also ends as false.
bool getTableInfo(NodeIOData* result, std::string& path, int32_t& handle, std::vector<int16_t>& colTypes,
                  int32_t& nRows, int32_t& nCols, std::vector<std::string>& colNames, NodeFlowWindow* flow) {
  try {
    modTransDataFormat::connectDllRunNode();
    if (result) {
      handle = result->getDataSheetP();
      path = result->getQdtPathName();
    }
    // A data sheet handle wins over a path; the path is used only when the handle is 0.
    if (handle != 0) return modTransDataFormat::getDataSheetInfos("", handle, colTypes, nRows, nCols, colNames);
    if (path.empty()) return false;
    // The resolved path goes back to the caller through the reference.
    if (hasQdtExtension(path)) path = modTransDataFormat::resolveDataFilePath(path, flow);
    return modTransDataFormat::getDataSheetInfos(path, 0, colTypes, nRows, nCols, colNames);
  } catch (...) {
    return false;
  }
}

bool isInfoFile(const std::string& path) {
  auto bytes = platform::readFileBytes(path);
  return bytes && bytes->compare(0, 2, "##") == 0;
}

// The first line holds the column count, each following line a name and a type code. The lists are
// built in locals and moved out at the end, so the caller's arguments keep their values on
// failure.
bool readColumnListFile(const std::string& path, std::vector<int16_t>& colTypes, int32_t& n,
                        std::vector<std::string>& colNames) {
  auto lines = platform::readTextLines(path);
  if (!lines || lines->empty()) return false;
  try {
    std::string count = platform::trimSpace((*lines)[0]);
    size_t used = 0;
    long value = std::stol(count, &used);
    // A count of 2 needs at least three lines, the count line included. Trailing text such as "2x"
    // is refused because stol would stop at the "x" and accept it.
    if (used != count.size() || value < 0 || static_cast<size_t>(value) + 1 > lines->size()) return false;
    std::vector<int16_t> types(value);
    std::vector<std::string> names(value);
    for (long i = 0; i < value; ++i) {
      std::vector<std::string> fields = Module2::splitByComma((*lines)[i + 1]);
      if (fields.size() < 2) return false;
      names[i] = fields[0];
      std::string t = platform::trimSpace(fields[1]);
      long type = std::stol(t, &used);
      if (used != t.size() || type < INT16_MIN || type > INT16_MAX) return false;
      types[i] = static_cast<int16_t>(type);
    }
    n = static_cast<int32_t>(value);
    colTypes = std::move(types);
    colNames = std::move(names);
    return true;
  } catch (...) {
    return false;
  }
}

// Order does not matter and extra current columns are accepted; a file without that input list
// passes. Reading replaces what the shared reader held before.
bool checkInfoFileColumns(const std::string& infofile, int32_t nCols, const std::vector<std::string>& colNames,
                          const std::vector<int16_t>& colTypes, int32_t idx, std::string* why) {
  clsInfoReader& reader = sharedInfoReader();
  if (!reader.read_info_file(infofile)) return false;
  int32_t n = 0;
  std::vector<std::string> listNames;
  std::vector<int16_t> listTypes;
  reader.get_col_info_by_idx(n, listNames, listTypes, idx);
  // The smallest of the three sizes bounds the search, so neither vector is indexed past its end.
  const int32_t current = std::min<int32_t>(nCols, static_cast<int32_t>(std::min(colNames.size(), colTypes.size())));
  for (int32_t i = 0; i < n; ++i) {
    int32_t found = -1;
    for (int32_t j = 0; j < current && found < 0; ++j)
      if (colNames[j] == listNames[i]) found = j;
    if (found < 0 || colTypes[found] != listTypes[i]) {
      if (why) *why = found < 0 ? missingColumnReason(listNames[i]) : changedTypeReason(listNames[i]);
      deleteFile(infofile);
      return false;
    }
  }
  return true;
}

// Unlike the info file check, this layout needs the same columns in the same order and number.
bool checkTableInfoFile(const std::string& path, int32_t nCols, const std::vector<std::string>& colNames,
                        const std::vector<int16_t>& colTypes, std::string* why) {
  if (isInfoFile(path)) return checkInfoFileColumns(path, nCols, colNames, colTypes, 0, why);
  std::vector<int16_t> types;
  std::vector<std::string> names;
  int32_t n = 0;
  if (!readColumnListFile(path, types, n, names)) n = 0;  // unreadable: a list of no columns
  // The size tests must come first, as the loop below indexes both vectors up to n.
  bool fits = n == nCols && static_cast<int32_t>(colNames.size()) >= n && static_cast<int32_t>(colTypes.size()) >= n;
  for (int32_t i = 0; fits && i < n; ++i) fits = names[i] == colNames[i] && types[i] == colTypes[i];
  if (fits) return true;
  if (why) *why = "入力データの列が変わったため";
  deleteFile(path);
  return false;
}

std::string missingColumnReason(const std::string& column) { return "入力データに列「" + column + "」がないため"; }

std::string changedTypeReason(const std::string& column) { return "入力データの列「" + column + "」の型が変わったため"; }

std::string iconNameOf(const std::string& path) {
  const auto lines = platform::readTextLines(path);
  if (!lines) return "";
  // The header comes before any entry: its first lines are enough.
  for (size_t i = 0; i < lines->size() && i < 8; ++i)
    if ((*lines)[i].rfind("icon_name=", 0) == 0) return (*lines)[i].substr(10);
  return "";
}

std::string droppedSettingsLine(const std::string& caption, const std::string& why) {
  // With an empty caption the line starts directly with the reason, without the brackets.
  return (caption.empty() ? std::string() : "「" + caption + "」：") + why + "、保存されていた設定を削除しました。";
}

}  // namespace infoGetMod
