#pragma once
// The numbers an .xls (BIFF8) file that Calc writes gives back.  Calc stores
// a number cell as a compressed "RK" number when the value is a whole number
// of 30 bits, or when its hundredfold is one: the file then holds that whole
// number over 100.  Calc tests only that the hundredfold has no fraction, not
// that the whole number over 100 is the value again, so 0.7000000000000001
// (whose hundredfold rounds to 70) comes back as 0.7; and -0 comes back as 0.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace spreadsheet {

// The value a number cell holds after a round through Calc's .xls form.
inline double xlsStoredValue(double value) {
  // The range of the 30-bit whole number an RK number holds.
  constexpr double kLowest = -536870912.0, kHighest = 536870911.0;
  double whole = 0;
  if (std::modf(value, &whole) == 0 && whole >= kLowest && whole <= kHighest)
    return static_cast<double>(static_cast<int32_t>(whole));
  if (std::modf(value * 100.0, &whole) == 0 && whole >= kLowest && whole <= kHighest)
    return static_cast<double>(static_cast<int32_t>(whole)) / 100.0;
  return value;
}

// True when the .xls form gives back another double (bits compared, so -0
// against 0 counts).
inline bool xlsChangesValue(double value) {
  return std::bit_cast<uint64_t>(xlsStoredValue(value)) != std::bit_cast<uint64_t>(value);
}

// A number cell whose value a workbook form changes: the value the book
// held and the one its file holds.
struct ChangedCell {
  std::string sheet;
  std::string cell;  // "B3"
  double value;
  double stored;
};

// The note telling the user which cells of the workbook saved as `file`
// changed in the form of its extension (".xls", ".xlsx", ".ods"): each as
// "<sheet>!<cell> <value>→<stored value>" (shortest exact texts), the first
// 20 of them and the count of the rest.  Empty when no cell changed.
std::string formChangeNote(const std::string& file, const std::vector<ChangedCell>& cells);

}  // namespace spreadsheet
