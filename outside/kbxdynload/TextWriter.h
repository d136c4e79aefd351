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

// 0 on success; 1 when the format is refused; 2 when the sheet cannot be
// read; kWriteFailureBase + errno when the disk refuses the file.  A file
// not written whole is removed.
int writeSheetText(dslib::DataSheet& sheet, const std::string& path, const std::string& format);

// The sheet for a reader that takes numbers as they are held (R's readBin):
// its title row as writeSheetText writes it into titlePath, and its cells
// into columnsPath, in the machine's byte order: the row count (4 bytes),
// then column by column an integer column's 4-byte integers, a real
// column's 8-byte doubles (every NaN as the one quiet NaN), a text column's
// count m of texts (4 bytes), its m texts each ended by a NUL and the 4-byte
// place of each row's text among them, counted from 1 as R counts.  0 on success; 2 when a file cannot
// be written; 3 when an integer cell holds -2^31, which R reads as missing.
int writeSheetColumns(dslib::DataSheet& sheet, const std::string& titlePath, const std::string& columnsPath);

}  // namespace kbxdynload
