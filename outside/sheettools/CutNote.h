#pragma once
// The note sheetCut keeps of a table cut whole ("<base>.index" beside its
// pages), so that the later runs of the window's order answer from it; and
// the small files of a run.  A run that answers from the note does little
// else, so that road reads through stack buffers alone: it is the whole of
// sheetCut, built without the C++ library (NoteAnswer.cpp), while writeNote
// (CutNote.cpp) is sheetCutWhole's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outside/sheettools/SheetTools.h"

namespace sheettools {

// The note's numbers are of fixed width, four to a page's record; the note
// is "<base>.index".
inline constexpr size_t kNoteNumberWidth = 20, kNoteRecordBytes = 4 * (kNoteNumberWidth + 1);
inline constexpr std::string_view kNoteEnd = ".index";

// What identifies a table's state: its size and change time.
struct TableStamp {
  int64_t size = -1, seconds = 0, nanoseconds = 0;
  bool operator==(const TableStamp&) const = default;
};
TableStamp stampOf(const char* path);

// "<base>.<n>": the page number n (0 when the name has no such end).
int64_t pageNumber(std::string_view pageFile, std::string_view& base);

// The note of a table cut whole: the table, its stamp and the page size,
// then a record of fixed width a page (its first row's offset, the next
// page's offset, the lines written and the page file's size), so that a
// run reads its own record only, however many pages there are.
struct CutNote {
  std::string source;
  TableStamp stamp;
  int64_t rows = 0;
  struct Page {
    int64_t start, next, lines, bytes;
  };
  std::vector<Page> pages;
};
bool writeNote(const std::string& base, const CutNote& note);

// The answer for page n > 1 of pageFile from the note, when the note is of
// this table cut into pages of `rows` (rows >= 1), the table is unchanged,
// the page begins at `resume` and its file is as written; false otherwise.
bool noteAnswer(std::string_view source, int64_t rows, int64_t resume, std::string_view pageFile, CutAnswer& answer);

// The bytes of a file into `into` (at most `capacity`); false when it cannot
// be read or holds more.
bool readSmallFile(const char* path, char* into, size_t capacity, size_t& size);
// The bytes as the whole new content of the file, replaced whole; false when
// any step failed.
bool writeSmallFile(const char* path, std::string_view bytes);

// The answer line "sheetCut,<status>,<next>,<lines>" written to the file in
// place of what it held.
bool writeAnswer(const char* path, const CutAnswer& answer);

// A later run of the window's order answered from the note: the parameter
// file (UTF-8, its numbers plain as the window writes them) read into a
// stack buffer and the answer written.  NotNoted when the note does not
// answer it (nothing written: the page is to be cut).
enum class NoteRun { Answered, AnswerUnwritten, NotNoted };
NoteRun answerFromNote(const char* parFile, const char* ansFile);

}  // namespace sheettools
