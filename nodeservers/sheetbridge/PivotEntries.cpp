/*
 * Turns the pivot form's item grid into checked item lists or storable settings, and moves the
 * settings to and from the node's info file. Saving goes from settingsOf to writePivotInfo,
 * loading from readPivotInfo to fillGrid, while checkEntries builds the lists that a run needs.
 * The info file passes through the shared reader object, which answers for the file it read last,
 * so no other file may be read between a read and its lookups.
 */
#include "nodeservers/sheetbridge/PivotEntries.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace sheetbridge::pivot {

namespace {

std::string trimmed(const std::string& s) { return platform::trimBlanks(s); }

std::string joinedEntryItems(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

// The parts of an entry of the info file read last; empty when missing.
std::vector<std::string> contentsOf(const automation::ObjectPtr& reader, const std::string& name) {
  // Only the name goes in; the count and the array come back in the other two arguments.
  Args a{Variant(name), Variant(int32_t{0}), Variant()};
  std::vector<std::string> parts;
  if (!automation::call(reader, "get_contents_by_name", a).toBool()) return parts;
  const int32_t n = a[1].toLong();
  if (a[2].isArray())
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(a[2].array().size()); ++i)
      parts.push_back(a[2].array().items[i].toString());
  return parts;
}

void clearGrid(PivotGrid& grid) {
  for (auto& row : grid.cells) row.fill(std::string());
}

}  // namespace

std::string checkEntries(const std::string& workbook, const PivotGrid& grid, PivotItems& items) {
  // Emptied first; after an error it holds just the items gathered so far and is not fit for a
  // run.
  items = PivotItems();
  const std::string path = trimmed(workbook);
  if (path.empty()) return "Error: Excelファイルを入力して下さい";
  if (!platform::folderExists(fs::path(path).parent_path().string()))
    return "Error: Excelファイルパスは正しくありません";
  std::string ext = fs::path(path).extension().string();
  // Letter case does not matter: ".XLS" passes, ".xlsx" does not.
  if (platform::lowerAscii(ext) != ".xls") return "Error: Excelファイルの拡張子を「xls」にして下さい";
  // Going column by column puts the items into all in the order of counts, so the counts alone are
  // enough to cut the list into its groups again.
  for (int j = 0; j <= 3; ++j) {
    for (int32_t i = 1; i <= grid.itemRows(); ++i) {
      std::string s = trimmed(grid.cells[i][j]);
      if (j == 3 && !s.empty()) {
        // data keeps the bare column name, all the name with its aggregate: 売上 with 合計 gives
        // "売上.合計". One column may thus appear with several aggregates, and only an equal pair is a
        // duplicate. Both lists grow together, so data[k] belongs to all[keyCount() + k].
        items.data.push_back(s);
        s += "." + trimmed(grid.cells[i][4]);
      }
      if (s.empty()) continue;
      if (std::find(items.all.begin(), items.all.end(), s) != items.all.end())
        return "Error: 項目（" + s + "）が重複しています";
      items.all.push_back(s);
      ++items.counts[j];
    }
    // Page fields (column 2) may be left out; row, column and data fields need at least one item
    // each.
    if (j != 2 && items.counts[j] == 0) {
      const std::string header = grid.cells.empty() ? std::string() : trimmed(grid.cells[0][j]);
      return "Error:「" + header + "」に１件も選択されていません";
    }
  }
  return "";
}

PivotSettings settingsOf(const std::string& workbook, const PivotGrid& grid, bool openWorkbook) {
  PivotSettings s;
  s.workbook = workbook;
  s.openWorkbook = openWorkbook;
  for (int32_t i = 1; i <= grid.itemRows(); ++i) {
    // Blank cells are skipped, which closes gaps: A, blank, B is stored as A, B and comes back in
    // item rows 1 and 2.
    for (int j = 0; j < 3; ++j)
      if (std::string k = trimmed(grid.cells[i][j]); !k.empty()) s.keys[j].push_back(k);
    if (std::string d = trimmed(grid.cells[i][3]); !d.empty()) {
      s.dataPairs.push_back(d);
      // Added even when blank, because the list is read back in twos and a missing aggregate would
      // shift the pairs behind it.
      s.dataPairs.push_back(trimmed(grid.cells[i][4]));
    }
  }
  return s;
}

bool fillGrid(PivotGrid& grid, const PivotSettings& settings) {
  // Only cells that receive a setting are written. Others keep their text, so the item rows should
  // be blank before the call.
  const auto rows = static_cast<size_t>(grid.itemRows());
  for (int j = 0; j < 3; ++j) {
    if (settings.keys[j].size() > rows) {
      clearGrid(grid);
      return false;
    }
    for (size_t i = 0; i < settings.keys[j].size(); ++i) grid.cells[i + 1][j] = settings.keys[j][i];
  }
  // Each item row takes two entries, so three rows hold up to six. Entry p goes to row p / 2 + 1
  // and column 3 + p % 2: p = 3 lands in row 2, column 4.
  if (2 * rows < settings.dataPairs.size()) {
    clearGrid(grid);
    return false;
  }
  // A hand-made odd count leaves the last item without its aggregate.
  for (size_t p = 0; p < settings.dataPairs.size(); ++p) grid.cells[p / 2 + 1][3 + p % 2] = settings.dataPairs[p];
  return true;
}

bool writePivotInfo(const std::string& path, const PivotSettings& s, const std::string& inputFile, int32_t memory) {
  auto reader = infoReader();
  int16_t fn = 0;
  try {
    fn = automation::call(reader, "open_output_info_file", Args{Variant(path)}).toInt();
    auto line = [&](const std::string& name, const std::string& value) {
      automation::call(reader, "print_one_line", Args{Variant(fn), Variant(name), Variant(value)});
    };
    automation::call(reader, "print_message", Args{Variant(fn), Variant("## Make Pivot Table")});
    automation::call(reader, "print_info_header_message", Args{Variant(fn), Variant()});
    // readPivotInfo finds the entries by these labels, so a label changed here must change there
    // too.
    line("ExcelPath", s.workbook);
    line("行", joinedEntryItems(s.keys[0]));
    line("列", joinedEntryItems(s.keys[1]));
    line("Page", joinedEntryItems(s.keys[2]));
    line("データアイテム", joinedEntryItems(s.dataPairs));
    line("Excelを立ち上げる", s.openWorkbook ? "Yes" : "No");
    line("input_qdt_file", inputFile);
    line("max_memory", std::to_string(memory));
    line("input", "");
    automation::call(reader, "close_info_file", Args{Variant(fn)});
  } catch (...) {
    // fn is still 0 when the open itself failed, and then there is nothing to close.
    if (fn) automation::tryCall(reader, "close_info_file", Args{Variant(fn)});
    return false;
  }
  return true;
}

bool readPivotInfo(const std::string& path, PivotSettings& s) {
  auto reader = infoReader();
  if (!automation::call(reader, "read_info_file", Args{Variant(path)}).toBool()) return false;
  // The path is fetched as one string, while the entries below come as lists of parts.
  s.workbook = automation::call(reader, "get_full_content_by_name", Args{Variant("ExcelPath")}).toString();
  s.keys[0] = contentsOf(reader, "行");
  s.keys[1] = contentsOf(reader, "列");
  s.keys[2] = contentsOf(reader, "Page");
  s.dataPairs = contentsOf(reader, "データアイテム");
  const auto open = contentsOf(reader, "Excelを立ち上げる");
  // Only "yes", in any letter case, switches this on; a missing entry gives false.
  s.openWorkbook = !open.empty() && platform::lowerAscii(open[0]) == "yes";
  return true;
}

}  // namespace sheetbridge::pivot
