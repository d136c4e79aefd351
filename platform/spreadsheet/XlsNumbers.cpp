/*
 * Words the Japanese message about cells whose values changed on saving, capped so that a large
 * workbook still gives a readable text.
 */
#include "platform/spreadsheet/XlsNumbers.h"

#include <filesystem>

#include "platform/RealText.h"
#include "platform/TextCase.h"

namespace spreadsheet {

std::string formChangeNote(const std::string& file, const std::vector<ChangedCell>& cells) {
  if (cells.empty()) return {};
  constexpr size_t kListed = 20;
  // Lowercased, so "Book.XLS" is reported as ".xls".
  const std::string form = platform::lowerAscii(std::filesystem::path(file).extension().string());
  std::string note = "ワークブック(" + file + ")を " + form + " 形式で保存したため、次のセルの値が変わりました：";
  for (size_t i = 0; i < cells.size() && i < kListed; ++i) {
    if (i) note += "、";
    note += cells[i].sheet + "!" + cells[i].cell + " " + platform::realText(cells[i].value) + "→" +
            platform::realText(cells[i].stored);
  }
  // With 23 changed cells, 20 are listed and this adds a remainder of 3.
  if (cells.size() > kListed) note += " …（ほか " + std::to_string(cells.size() - kListed) + " セル）";
  return note;
}

}  // namespace spreadsheet
