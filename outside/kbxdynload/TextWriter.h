#pragma once
// A data sheet as comma-separated text: the title row, then one line per row;
// integers in decimal, reals in the caller's number format (by default the
// shortest text that reads back as the same double), texts as they are.
// A field holding a comma, a double quote or a line end is put in double
// quotes (quotes doubled).
#include <string>

namespace dslib {
class DataSheet;
}

namespace kbxdynload {

// True for the formats of platform::RealFormat: "" (the shortest text that
// reads back as the same double), "%a" (C's hexadecimal form) and %.Nf, %.Ne,
// %.Ng with N from 0 to 17.
bool isAcceptedNumberFormat(const std::string& format);

// 0 on success; 1 when the format is refused; 2 when the file cannot be written.
int writeSheetText(dslib::DataSheet& sheet, const std::string& path, const std::string& format);

}  // namespace kbxdynload
