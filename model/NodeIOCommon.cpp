#include "model/NodeIOCommon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include "model/DataFormatLink.h"
#include "model/NodeIOText.h"
#include "model/NodeServices.h"
#include "framework/DllCallRecord.h"
#include "framework/MatrixData.h"
#include "platform/FailureFrames.h"
#include "platform/TextConvert.h"
#include "framework/callExe.h"
#include "framework/modOthers.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/ImportNotes.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/ScopeGuard.h"
#include "platform/TempName.h"
#include "platform/automation/Automation.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 6> kDataTypeNames = {
    "NodeIODataType_txtFile",     "NodeIODataType_qdtFile",           "NodeIODataType_S_DataFrame",
    "NodeIODataType_S_anything",  "NodeIODataType_DataSheetPointer", "NodeIODataType_undefined"};

const char* missingValueOf(int16_t type) {
  switch (type) {
    case NodeIOCommon::kColumnText: return "NA";
    case NodeIOCommon::kColumnInteger: return "0";
    default: return "0.0";
  }
}

// The column type a number cell asks for, given the type so far.
int16_t typeAfterNumber(int16_t current, double v) {
  const double whole = std::nearbyint(v);
  const bool int32 = whole >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
                     whole <= static_cast<double>(std::numeric_limits<int32_t>::max());
  if (!int32 || whole != v) return NodeIOCommon::kColumnReal;
  return current;
}

// The column type a data cell asks for, given the type so far.  A whole
// number a number column would not give back as written ("007", beyond
// 2^53) asks for text; a decimal is the double nearest to it.
int16_t typeAfter(int16_t current, const std::string& cell) {
  std::optional<double> v = platform::parseNumber(cell);
  if (!v || platform::numberNeedsText(cell)) return NodeIOCommon::kColumnText;
  return typeAfterNumber(current, *v);
}

using platform::csvPlaceText;

void tellBlankLines(const std::string& path, size_t first, size_t count) {
  nodeservice::prtMessage(csvPlaceText(path, first, count - 1, "行") + "：空行を読み飛ばしました。");
}

// Reads a user's comma-separated file into the table (row 1 the titles).  A
// file that cannot be taken as a table is refused with its place and reason
// in the message window (reported = true); skipped empty lines are told.
bool readCsvTable(const std::string& path, MatrixData& table, bool& reported) {
  auto text = platform::readTextFile(path);
  if (!text) return false;
  const platform::CsvText csv = platform::readCsvText(*text);
  if (!csv.ok()) {
    nodeservice::prtMessage(platform::csvErrorText(path, csv.errorLine, csv.error));
    reported = true;
    return false;
  }
  if (csv.records.empty()) return table.initFromSize(0, 0);
  const size_t n = csv.records[0].fields.size();
  platform::CsvWidthCheck width;
  for (const platform::CsvRecord& r : csv.records) width.take(r);
  if (!width.ok()) {
    nodeservice::prtMessage(platform::csvRaggedText(path, width));
    reported = true;
    return false;
  }
  if (!csv.blankLines.empty()) tellBlankLines(path, csv.blankLines[0], csv.blankLines.size());
  const auto rows = static_cast<int32_t>(csv.records.size());
  if (!table.initFromSize(rows, static_cast<int32_t>(n))) return false;
  for (int32_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < n; ++c)
      table.setData(r + 1, static_cast<int32_t>(c) + 1, csv.records[r].fields[c]);
  return true;
}

// The column analysis: the table read and each column typed (1 text, 2
// integer, 3 real).
bool analyseTable(const std::string& csvPath, MatrixData& table, std::vector<int16_t>& colTypes, bool& reported) {
  if (!platform::fileExists(csvPath)) {
    NodeIOCommon::NodeIOCommon_showMessage("internal error NodeIOCommon::NodeIOCommon_getTableInfo()");
    return false;
  }
  if (!readCsvTable(csvPath, table, reported)) return false;
  const int32_t nCol = table.getNCol(), nRow = table.getNRow();
  if (nCol > 0) colTypes.assign(static_cast<size_t>(nCol) + 1, 0);
  for (int32_t c = 1; c <= nCol; ++c) {
    int16_t type = NodeIOCommon::kColumnInteger;
    for (int32_t r = 2; r <= nRow && type != NodeIOCommon::kColumnText; ++r) type = typeAfter(type, table.getData(r, c));
    colTypes[c] = type;
  }
  return true;
}

// The same analysis record by record, for the import: the titles, the
// column types and what the import changes in the values, without holding
// the file.  A file that cannot be taken as a table is refused with its
// place and reason in the message window (reported = true).
struct CsvColumns {
  std::vector<std::string> titles;
  std::vector<int16_t> types;  // from 1
};

bool analyseForImport(const std::string& csvPath, CsvColumns& out, bool& reported, NodeIOCommon::NoRows noRows) {
  if (!platform::fileExists(csvPath)) {
    NodeIOCommon::NodeIOCommon_showMessage("internal error NodeIOCommon::NodeIOCommon_getTableInfo()");
    return false;
  }
  platform::CsvReader reader(csvPath, ',', true);
  if (!reader.opened()) return false;
  platform::ImportNotes notes("ファイル「" + csvPath + "」");
  platform::CsvRecord record;
  size_t n = 0, records = 0, firstRagged = 0, ragged = 0, raggedFields = 0, firstBlank = 0, blanks = 0;
  // Per column: the type by the numbers alone, and whether a value asks for
  // text because a number column would not give it back as written.
  std::vector<int16_t> numberType;
  std::vector<uint8_t> needsText;
  while (reader.next(record)) {
    if (!reader.ok()) break;
    if (!reader.blankLines.empty()) {
      if (blanks == 0) firstBlank = reader.blankLines.front();
      blanks += reader.blankLines.size();
      reader.blankLines.clear();
    }
    if (records++ == 0) {
      n = record.fields.size();
      out.titles = record.fields;
      numberType.assign(n, NodeIOCommon::kColumnInteger);
      needsText.assign(n, 0);
      continue;
    }
    if (record.fields.size() != n) {
      if (ragged++ == 0) firstRagged = record.line, raggedFields = record.fields.size();
      continue;
    }
    if (ragged) continue;
    for (size_t c = 0; c < n; ++c) {
      const std::string& cell = record.fields[c];
      notes.noteText(c, record.line, cell, &reader);
      if (cell.empty()) notes.note(c, platform::ImportNotes::EmptyAsMissing, record.line, "NA");
      if (numberType[c] == NodeIOCommon::kColumnText) continue;
      std::optional<double> v = platform::parseNumber(cell);
      if (!v && platform::notFiniteText(cell)) {
        needsText[c] = 1;
        notes.note(c, platform::ImportNotes::NotFiniteAsText, record.line, cell);
      } else if (!v) {
        numberType[c] = NodeIOCommon::kColumnText;
      } else if (platform::numberNeedsText(cell)) {
        needsText[c] = 1;
        notes.note(c, platform::ImportNotes::KeptAsText, record.line, cell);
      } else {
        numberType[c] = typeAfterNumber(numberType[c], *v);
      }
    }
  }
  if (!reader.ok()) {
    nodeservice::prtMessage(platform::csvErrorText(csvPath, reader.errorLine(), reader.error()));
    reported = true;
    return false;
  }
  // A file without rows of data is no table: refused, saying so (a title row
  // alone is a program's empty result where the caller allows it).
  if (records == 0 || (records == 1 && noRows == NodeIOCommon::NoRows::Refused)) {
    nodeservice::prtMessage(platform::csvEmptyText(csvPath, records == 1));
    reported = true;
    return false;
  }
  if (ragged > 0) {
    platform::CsvWidthCheck width;
    width.width = n, width.records = records, width.ragged = ragged;
    width.firstLine = firstRagged, width.firstFields = raggedFields;
    nodeservice::prtMessage(platform::csvRaggedText(csvPath, width));
    reported = true;
    return false;
  }
  if (blanks > 0) tellBlankLines(csvPath, firstBlank, blanks);
  out.types.assign(n + 1, 0);
  for (size_t c = 0; c < n; ++c) {
    const bool text = numberType[c] == NodeIOCommon::kColumnText || needsText[c];
    out.types[c + 1] = text ? NodeIOCommon::kColumnText : numberType[c];
    // In a column of texts anyway, such a value is taken as it is.
    if (numberType[c] == NodeIOCommon::kColumnText) {
      notes.forget(c, platform::ImportNotes::KeptAsText);
      notes.forget(c, platform::ImportNotes::NotFiniteAsText);
    }
  }
  // The columns are taken under their import names (the import library
  // gives the same).
  out.titles = platform::importNames(out.titles, &notes);
  for (const std::string& line : notes.lines(out.titles)) nodeservice::prtMessage(line);
  return true;
}

}  // namespace

namespace NodeIOCommon {

void NodeIOCommon_showMessage(const std::string& text) {
  platform::msgBox(text, platform::vbOKOnly, Module2::getAppTitle());
}

std::string NodeIOCommon_dataTypeName(int32_t code) {
  if (code < 0 || code >= static_cast<int32_t>(kDataTypeNames.size())) return "";
  return kDataTypeNames[code];
}

int32_t NodeIOCommon_dataTypeFromName(const std::string& name) {
  for (size_t i = 0; i < kDataTypeNames.size(); ++i)
    if (name == kDataTypeNames[i]) return static_cast<int32_t>(i);
  return 0;
}

std::string NodeIOCommon_replaceString(const std::string& text, const std::string& search,
                                       const std::string& replacement) {
  return modOthers::replaceString(text, search, replacement);
}

int16_t NodeIOCommon_countString(const std::string& text, const std::string& search) {
  if (search.empty()) return 0;
  int16_t n = 0;
  for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + search.size())) ++n;
  return n;
}

std::string NodeIOCommon_parentOutputLabel(int16_t parentNumber, const qelNode& node, const std::string& outputName) {
  return nodeiotext::parentOutputLabel(parentNumber, node, outputName);
}

void NodeIOCommon_getLineCrossPoint(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                    double y4, int16_t& isParallel, int16_t& isCross, double& crossX,
                                    double& crossY) {
  const bool vertical1 = x1 == x2, vertical2 = x3 == x4;
  const bool point1 = vertical1 && y1 == y2, point2 = vertical2 && y3 == y4;
  if (!vertical1 || !vertical2) {
    double x = 0, y = 0;
    if (!vertical1 && !vertical2) {
      const double s1 = (y2 - y1) / (x2 - x1), s2 = (y4 - y3) / (x4 - x3);
      if (s1 == s2) {
        isParallel = -1;
        isCross = 0;
        return;
      }
      x = (-s2 * x3 + y3 + s1 * x1 - y1) / (s1 - s2);
      y = y1 + s1 * (x - x1);
    } else if (vertical1) {
      const double s2 = (y4 - y3) / (x4 - x3);
      x = x1;
      y = y3 + s2 * (x1 - x3);
    } else {
      const double s1 = (y2 - y1) / (x2 - x1);
      x = x3;
      y = y1 + s1 * (x3 - x1);
    }
    isParallel = 0;
    crossX = x;
    crossY = y;
    auto within = [](double v, double a, double b) {
      return std::min(a, b) - 0.1 <= v && v <= std::max(a, b) + 0.1;
    };
    isCross = within(x, x1, x2) && within(x, x3, x4) && within(y, y1, y2) && within(y, y3, y4) ? -1 : 0;
    return;
  }
  // Both segments vertical.
  if (!point1 && !point2) {
    isParallel = -1;
    isCross = 0;
    return;
  }
  isParallel = 0;
  if (point1 && point2) {
    if (x1 == x3 && y1 == y3) {
      isCross = -1;
      crossX = x1;
      crossY = y1;
    } else {
      isCross = 0;
    }
    return;
  }
  if (x1 != x3) {
    isCross = 0;
    return;
  }
  isCross = -1;
  crossX = point1 ? x1 : x3;
  crossY = point1 ? y1 : y3;
}

bool NodeIOCommon_getTableInfo(const std::string& csvPath, MatrixData& table, std::vector<int16_t>& colTypes) {
  bool reported = false;
  return analyseTable(csvPath, table, colTypes, reported);
}

namespace {

// Writes the lines of an import's own file (CR LF ends); a write the disk
// refuses is told with the file and the reason, and nothing of it is left.
bool writeImportFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\r\n";
  const int error = platform::writeWholeFile(path, all);
  if (error == 0) return true;
  platform::removeFailedWrite(path);
  nodeservice::prtMessage(
      platform::frameText<platform::Frame::DataNotImported>(platform::writeFailureText(path, error)));
  return false;
}

}  // namespace

bool NodeIOCommon_writeColumnInfoFile(const MatrixData& table, const std::vector<int16_t>& colTypes,
                                      const std::string& path) {
  const int32_t nCol = table.getNCol();
  std::vector<std::string> lines{"0", nodeiotext::printNumber(nCol)};
  for (int32_t c = 1; c <= nCol; ++c)
    lines.push_back(table.getData(1, c) + "," + std::to_string(colTypes.at(c)));
  return writeImportFile(path, lines);
}

bool NodeIOCommon_writeImportDefFile(const std::string& csvPath, const MatrixData& table,
                                     const std::vector<int16_t>& colTypes, const std::string& path) {
  const int32_t nCol = table.getNCol();
  std::vector<std::string> lines{csvPath, ",", nodeiotext::printNumber(nCol)};
  for (int32_t c = 1; c <= nCol; ++c) {
    const int16_t type = colTypes.at(c);
    lines.push_back("1," + std::to_string(type) + ",5,3," + missingValueOf(type));
  }
  lines.push_back(nodeiotext::printNumber(Module1::maxWorkMemory));
  lines.push_back("0");
  return writeImportFile(path, lines);
}

bool NodeIOCommon_prepareCsvImport(const std::string& csvPath, const std::string& columnInfoPath,
                                   const std::string& parFile, bool& reported, NoRows noRows) {
  CsvColumns columns;
  MatrixData table;  // the title row: what the column and import files need
  try {
    if (!analyseForImport(csvPath, columns, reported, noRows)) return false;
    const auto n = static_cast<int32_t>(columns.titles.size());
    if (!table.initFromSize(n > 0 ? 1 : 0, n)) return false;
    for (int32_t c = 0; c < n; ++c) table.setData(1, c + 1, columns.titles[c]);
    // A file the disk refused was told by its writer.
    if (NodeIOCommon_writeColumnInfoFile(table, columns.types, columnInfoPath) &&
        NodeIOCommon_writeImportDefFile(csvPath, table, columns.types, parFile))
      return true;
    reported = true;
    return false;
  } catch (...) {
    return false;
  }
}

bool NodeIOCommon_makeQdtFileFromCsvFile(const std::string& csvPath, const std::string& qdtPath,
                                         const std::string& columnInfoPath, std::chrono::milliseconds timeout,
                                         NoRows noRows) {
  auto fail = [] {
    NodeIOCommon_showMessage("internal error : NodeIOCommon_makeQdtFileFromCsvFile()");
    return false;
  };
  const std::string parFile = Module2::getTempFileName();
  // The import's parameter file goes with the import, however it ends.
  const auto removeParFile = platform::onScopeExit([&] {
    std::error_code ec;
    if (!parFile.empty()) fs::remove(parFile, ec);
  });
  bool reported = false;
  // A file refused with its place and reason needs no internal-error box.
  if (parFile.empty() || !NodeIOCommon_prepareCsvImport(csvPath, columnInfoPath, parFile, reported, noRows))
    return reported ? false : fail();

  DllCallRec rec;
  rec.funName = "import";
  rec.dllPath = initGS::systemCmd + "/ImportKit.dll";
  rec.intLen = 0;
  rec.dblLen = 0;
  rec.lngLen = 1;
  rec.intArgs.assign(1, 0);
  rec.dblArgs.assign(1, 0.0);
  rec.lngArgs.assign(1, 0);  // no input data sheet
  rec.strArg1 = parFile;
  rec.strArg2 = "";

  automation::ObjectPtr server = modTransDataFormat::dllRunNode();
  if (!server) return fail();
  callExe run;
  int32_t resultPointer = 0;
  if (!run.startDllRuning(server, rec, resultPointer)) return fail();
  if (!callExe::waitForRun(server, timeout)) {
    // A wait that cannot end is given up with the file it was for.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(timeout).count();
    nodeservice::prtMessage("ファイル「" + csvPath + "」の取り込みが" +
                            (minutes > 0 ? std::to_string(minutes) + "分"
                                         : std::to_string(timeout.count()) + "ミリ秒") +
                            "たっても終わらないため、待つのをやめました。");
    return false;
  }
  // A run that ended without a table has told why in its own messages (a
  // write the disk refused with the file and the reason): its result is
  // named, never an internal error.
  if (!callExe::fetchRunResult(server, rec) || rec.lngArgs[0] == 0) {
    const std::optional<int> code = initGS::runResultCode(initGS::runResultFilePath());
    nodeservice::prtMessage(
        platform::frameText<platform::Frame::FileNotImported>(csvPath, Module2::getRunResultMessage(code.value_or(1))));
    return false;
  }
  const int32_t handle = rec.lngArgs[0];
  const std::string failure = modTransDataFormat::writeDsToQdtFileFailure(handle, qdtPath);
  modTransDataFormat::deleteDataSheet(handle);
  if (failure.empty()) return true;
  // A write the disk refused is told with the file and the reason.
  nodeservice::prtMessage(platform::frameText<platform::Frame::DataNotSaved>(failure));
  return false;
}

void NodeIOCommon_cleanCsvFile(const std::string& path) {
  const char* const kError = "internal error : NodeIOCommon::NodeIOCommon_cleanCsvFile()";
  if (!platform::fileExists(path)) {
    NodeIOCommon_showMessage(kError);
    return;
  }
  std::error_code ec;
  const std::string temp = platform::getTempFileName(fs::current_path(ec).string(), "rad");
  auto bytes = platform::readFileBytes(path);
  std::string kept;
  // Empty lines are dropped and told; every line after them stays.
  std::vector<size_t> blank;
  if (bytes) {
    size_t number = 0;
    for (const std::string& line : platform::splitLines(*bytes)) {
      ++number;
      if (line.empty()) {
        blank.push_back(number);
        continue;
      }
      kept += line;
      kept += "\r\n";
    }
  }
  // The original is replaced only by a complete copy.
  if (temp.empty() || !bytes || !platform::writeFileBytes(temp, kept)) {
    if (!temp.empty()) fs::remove(temp, ec);
    NodeIOCommon_showMessage(kError);
    return;
  }
  fs::rename(temp, path, ec);
  if (ec) {
    ec.clear();
    fs::copy_file(temp, path, fs::copy_options::overwrite_existing, ec);
    std::error_code ignored;
    fs::remove(temp, ignored);
    if (ec) {
      NodeIOCommon_showMessage(kError);
      return;
    }
  }
  if (!blank.empty()) tellBlankLines(path, blank[0], blank.size());
}

void NodeIOCommon_getSubFolderList(const std::string& path, std::vector<std::string>& list, int16_t& count) {
  std::error_code ec;
  if (!platform::folderExists(path)) {
    count = 0;
    return;
  }
  std::vector<std::string> names;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden
    std::error_code typeError;
    if (it->is_directory(typeError) && !it->is_symlink(typeError)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> all;
  for (const std::string& n : names) all.push_back(path + "/" + n);
  for (const std::string& n : names) {
    std::vector<std::string> below;
    int16_t nBelow = 0;
    NodeIOCommon_getSubFolderList(path + "/" + n, below, nBelow);
    all.insert(all.end(), below.begin(), below.begin() + nBelow);
  }
  count = static_cast<int16_t>(all.size());
  if (count > 0) list = std::move(all);
}

}  // namespace NodeIOCommon
