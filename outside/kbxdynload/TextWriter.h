#pragma once
// A data sheet as comma-separated text: the title row, then one line per row;
// integers in decimal, reals in the caller's number format, texts as they are.
// A field holding a comma, a double quote or a line end is put in double
// quotes (quotes doubled).
#include <string>

namespace dslib {
class DataSheet;
}

namespace kbxdynload {

// True for "" and for %.Nf, %.Ne, %.Ng with N from 0 to 15: the only number
// formats the writer hands to the formatter.
bool isAcceptedNumberFormat(const std::string& format);

// 0 on success; 1 when the format is refused; 2 when the file cannot be written.
int writeSheetText(dslib::DataSheet& sheet, const std::string& path, const std::string& format);

}  // namespace kbxdynload
