#pragma once
// The post-processing of the load module's result files before they become
// node outputs: the status table (value fields joined, rows padded, the
// title line added), the titles of a result table and the blank row of a
// table that holds its title line only.  Every routine rewrites the file in
// place; lines are split at "," as the system's tables are (an empty last
// field is dropped).
#include <string>

namespace zelto {

// Every line with more than two fields becomes its first field, ",", and the
// other fields joined by "，".  A missing file: the message window's
// "ファイル <path> が存在しません。" and false.
bool joinStatusValueFields(const std::string& path);
// Keeps the lines up to the first empty line, each followed by as many ","
// as it has fields fewer than the widest; a missing file as above.
bool padCsvRows(const std::string& path);
// A two-column table gets the title line "ZELTO状態名,ZELTO状態値"; false for
// any other file.
bool makeStatusTable(const std::string& path);
// Every occurrence of part in the titles (row 1) replaced; the table is saved
// in its plain form.  A file that does not read as a table stays; a failed
// save shows the internal-error box.
void replaceColNamePart(const std::string& csvPath, const std::string& part, const std::string& replacement);
// A table of its title row only gets a second row of one blank per column;
// true when it was rewritten.
bool padTitleOnlyTable(const std::string& path);

}  // namespace zelto
