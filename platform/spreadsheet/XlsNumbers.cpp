#include "platform/spreadsheet/XlsNumbers.h"

#include "platform/RealText.h"

namespace spreadsheet {

std::string xlsChangeNote(const std::string& file, const std::vector<XlsChangedCell>& cells) {
  if (cells.empty()) return {};
  constexpr size_t kListed = 20;
  std::string note = "ワークブック(" + file + ")を .xls 形式で保存したため、次のセルの値が変わりました：";
  for (size_t i = 0; i < cells.size() && i < kListed; ++i) {
    if (i) note += "、";
    note += cells[i].sheet + "!" + cells[i].cell + " " + platform::realText(cells[i].value) + "→" +
            platform::realText(xlsStoredValue(cells[i].value));
  }
  if (cells.size() > kListed) note += " …（ほか " + std::to_string(cells.size() - kListed) + " セル）";
  return note;
}

}  // namespace spreadsheet
