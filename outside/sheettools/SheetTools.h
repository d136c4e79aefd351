#pragma once
// Page files of the data-sheet window: a table text file is cut into pages
// (header line first, then at most a given count of rows), columns are put
// into or taken out of every page, and the pages are joined into one table.
// The four command-folder programs (sheetCut, colSplice, colDrop, fileDup)
// and the window itself run these routines.
//
// Table text: comma-separated records as platform/CsvText.h reads and writes
// them (quoted fields may hold commas, quotes and line ends).  A page holds
// the table's records as the table has them, so that the pages of an
// unchanged table join into the same bytes.  Page files are written in UTF-8;
// a source page that is not valid UTF-8 is taken as CP932.
#include <cstdint>
#include <string>
#include <vector>

namespace sheettools {

class MappedTable;

// Fields of one line of a file of the programs' own (parameters, answers,
// layouts), split at every ",".
std::vector<std::string> splitCells(const std::string& line);
// The cells of a row brought to n cells: missing cells empty, extra ones
// dropped.
void fitCells(std::vector<std::string>& cells, size_t n);

struct CutAnswer {
  int status = 1;       // 0: page written
  int64_t next = -1;    // byte offset of the next row in the source; -1: none
  int64_t lines = 0;    // lines written, header line included
};

// Writes the page that starts at byte offset `resume` of the source (0: the
// first data row) into pageFile: the header record, then the next rows (at
// least one, at most `rows`), each brought to the header's cell count.
// Empty lines at the end of the source are no rows.
CutAnswer cutPage(const std::string& source, int64_t rows, int64_t resume, const std::string& pageFile);
// The same on a table already mapped; a table cut short while it was read
// is refused (no page answered), told with its name.
CutAnswer cutPage(const MappedTable& table, int64_t rows, int64_t resume, const std::string& pageFile);

// The program forms: the parameter file (source, rows, resume, page file)
// in, the answer line "sheetCut,<status>,<next>,<lines>" out.  The window
// runs it once for every page "<base>.<n>" in order: the run of page 1
// cuts every page at once and notes them in "<base>.index", and a later
// run answers from that note while the table and its page file are as
// noted (otherwise it cuts its page).
int runSheetCut(const std::string& parFile, const std::string& ansFile);
int runSheetCut(const char* parFile, const char* ansFile);

// Inserts an empty column named `name` at the 0-based position `pos` (-1 or
// past the end: after the last column) of every page file.  False when a
// page could not be rewritten (the others are done).
bool spliceColumn(const std::string& name, int64_t pos, const std::string& tempFile,
                  const std::vector<std::string>& pages);
// Removes the columns from 0-based `first` up to, not including, `end`
// (-1: to the last column) of every page file.
bool dropColumns(int64_t first, int64_t end, const std::string& tempFile, const std::vector<std::string>& pages);
// Writes the pages into one table: the first page whole, the later ones
// without their header record, each page's bytes as they stand.  The file is written beside dest and renamed
// over it, so a failed join leaves dest as it was.  With cp932 the table is
// written in CP932; a text CP932 cannot hold exactly fails the join (dest
// kept) and is given in `unwritable` when asked for.
bool joinPages(const std::string& dest, const std::vector<std::string>& pages, bool cp932 = false,
               std::string* unwritable = nullptr);
// True when the joined pages hold the same records as the file (line ends
// and quoting aside); false when a file cannot be read.
bool sameAsJoined(const std::string& file, const std::vector<std::string>& pages);

// The page files of a program's command line, in order: an argument names a
// page file, or, beginning with "@", a list file holding page file paths one
// a line (long page lists do not fit a command line).  False when a list file
// cannot be read.
bool pageArguments(const std::vector<std::string>& args, std::vector<std::string>& pages);

// Integer argument of the programs: blanks around it allowed; false when it
// is no integer.
bool parseInteger(const std::string& text, int64_t& value);

}  // namespace sheettools
