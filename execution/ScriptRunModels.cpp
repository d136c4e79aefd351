// Model tables of a Script run: a model travels between nodes as its
// data-model file beside a placeholder result table ("Model", "***"); the
// script sees it as the table of "Model" and the file's path.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "execution/ScriptRunParts.h"
#include "model/DataFormatLink.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "platform/FileNames.h"

namespace fs = std::filesystem;

namespace execution::scriptNode::parts {

namespace {

using automation::Args;
using automation::Variant;

constexpr const char* kModelMark = "Model";
constexpr const char* kPlaceholderMark = "***";

// A field of a comma-separated line: quoted when it holds a comma, a quote
// or a line break.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Rows 0 and 1 of column 0 as texts; false unless the sheet has two rows
// and both cells are strings.
bool firstTwoCells(int32_t handle, std::string& row0, std::string& row1) {
  automation::ObjectPtr server = modTransDataFormat::dllRunNode();
  if (!server || handle == 0) return false;
  std::vector<int16_t> types;
  std::vector<std::string> names;
  int32_t rows = 0, cols = 0;
  if (!modTransDataFormat::getDataSheetInfos("", handle, types, rows, cols, names) || rows < 2 || cols < 1)
    return false;
  std::string* into[] = {&row0, &row1};
  for (int32_t row = 0; row < 2; ++row) {
    Args a{Variant(""), Variant(handle), Variant(row), Variant(int32_t{0}), Variant(int16_t{0}), Variant(int32_t{0}),
           Variant(0.0), Variant("")};
    auto answer = automation::tryCall(server, "ds_getOneCell", a);
    try {
      if (!answer || answer->toLong() <= 0 || a[4].toLong() != 1) return false;
      *into[row] = a[7].toString();
    } catch (...) {
      return false;
    }
  }
  return true;
}

// Whether the sheet has at least two rows.
bool hasTwoRows(int32_t handle) {
  std::vector<int16_t> types;
  std::vector<std::string> names;
  int32_t rows = 0, cols = 0;
  return handle != 0 && modTransDataFormat::getDataSheetInfos("", handle, types, rows, cols, names) && rows >= 2;
}

// A new one-column string table "A1" of the two rows, through a temporary
// comma-separated file and data-sheet file on the node-run server; 0 when it
// cannot be made.
int32_t makeModelTable(const std::string& row0, const std::string& row1) {
  automation::ObjectPtr server = modTransDataFormat::dllRunNode();
  const std::string temp = platform::localPath(Module2::getTempFileName());
  if (!server || temp.empty()) return 0;
  const std::string csv = temp + ".csv", qdt = temp + ".qdt";
  int32_t handle = 0;
  if (platform::writeTextLines(csv, {"A1", csvField(row0), csvField(row1)})) {
    if (modTransDataFormat::copyCsvToQdt(qdt, "S", csv) && platform::fileExists(qdt)) {
      auto loaded = automation::tryCall(server, "ds_readBinaryDV", {Variant(qdt)});
      try {
        if (loaded) handle = loaded->toLong();
      } catch (...) {
        handle = 0;
      }
    }
  }
  removeQuietly(csv);
  removeQuietly(qdt);
  removeQuietly(temp);
  return handle;
}

// The old sheet is freed once the new one replaces it.
int32_t replaceSheet(int32_t oldHandle, int32_t newHandle) {
  if (newHandle == 0) return oldHandle;
  modTransDataFormat::deleteDataSheet(oldHandle);
  return newHandle;
}

bool isModelFile(const std::string& path) {
  return platform::lowerExtension(path) == "qmodel" && platform::fileExists(path);
}

}  // namespace

std::string modelPathOf(const qelNode& node, const std::string& outputName) {
  const fs::path qdt(node.myNodeQdtPathName(outputName));
  return platform::localPath((qdt.parent_path() / qdt.stem()).string() + ".qModel");
}

int32_t attachModelToInput(int32_t handle, const std::string& modelPath, bool forceModel) {
  try {
    if (forceModel) {
      if (!hasTwoRows(handle)) return handle;
    } else {
      std::string row0, row1;
      if (!firstTwoCells(handle, row0, row1) || row0 != kModelMark || row1 != kPlaceholderMark) return handle;
      if (!platform::fileExists(modelPath)) return handle;
    }
    return replaceSheet(handle, makeModelTable(kModelMark, modelPath));
  } catch (...) {
    return handle;
  }
}

int32_t storeModelOfOutput(int32_t handle, const std::string& modelPath) {
  try {
    std::string row0, row1;
    const bool model = firstTwoCells(handle, row0, row1) && row0 == kModelMark && isModelFile(row1);
    std::error_code ec;
    const bool same = model && fs::equivalent(row1, modelPath, ec);
    if (!same) removeQuietly(modelPath);
    if (!model) return handle;
    if (!same && !fs::copy_file(row1, modelPath, fs::copy_options::overwrite_existing, ec)) return handle;
    return replaceSheet(handle, makeModelTable(kModelMark, kPlaceholderMark));
  } catch (...) {
    return handle;
  }
}

}  // namespace execution::scriptNode::parts
