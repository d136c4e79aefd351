#pragma once
// The data import and cleaning dialog without its window: the reading of a
// text file's head (line reader, row limit, type guess), the column-settings
// rows, the checks, the parameter file of each mode, the restore of saved
// settings and the script parameter list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class qelNode;

namespace cleaning {

// The selection mark of the settings grid.
inline constexpr const char* kSelMark = "      Ⅹ    ";
inline constexpr int32_t kMaxColumns = 30000;

enum Mode : int16_t { kTextImport = 1, kCleaning = 2, kDbImport = 3, kDbSelect = 4 };

// Choices of the in-place editors.
extern const std::vector<std::string> kTypeTexts;        // "整数", "実数", "文字列"
extern const std::vector<std::string> kNumDetections;    // "なし", "標準偏差", "平均偏差", "ユーザ指定"
extern const std::vector<std::string> kCharDetections;   // "なし", "出現率", "ユーザ指定"
extern const std::vector<std::string> kNumCompletions;   // "除外", "平均値", ... "ユーザ指定"
extern const std::vector<std::string> kCharCompletions;  // "除外", "最頻値", "ユーザ指定"
extern const std::vector<std::string> kRowChoices;       // "全件選択", "先頭から", "一定間隔", "ランダム", "SQL"
extern const std::vector<std::string> kDelimiterNames;   // "カンマ", "タブ", "セミコロン", "スペース"
extern const std::string kDelimiters;                    // ",", tab, ";", " "

// The type text of a code and back (1 "文字列", 2 "整数", 3 "実数").
std::string typeText(int16_t code);
int16_t typeCode(const std::string& text);

// One row of the settings grid: grid columns 0 to 5 and the selected flag.
struct GridRow {
  std::string name, type, detect, criterion, complete, user;
  bool taken = true;
};

// The initial row of a column (mode decides the user value of columns 3, 4).
GridRow initialRow(const std::string& name, int16_t code, int16_t mode);

// ---- text head

// Row limit of a text load: 180000 / columns (halves to even), or the
// requested limit (at least 160) when that is smaller.
int32_t rowLimitFor(int32_t columns, int32_t requested);
// The guessed type after one more field of the column.
int16_t guessType(int16_t current, const std::string& field);

struct TextHead {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;  // preview rows after the header
  std::vector<int16_t> types;
  int32_t rowLimit = 0;
  bool tooManyColumns = false;
  bool empty = false;  // no record at all
};
// Reads the head of a text file as the import reads it (platform/CsvText.h:
// quoted fields, empty lines skipped); the column names as the import takes
// them (platform::importNames).  False when the file cannot be read, holds
// no record (empty) or has more than kMaxColumns fields (tooManyColumns),
// which is found before any work per column.
bool readTextHead(const std::string& path, char delimiter, int32_t requested, TextHead& out);

// ---- the dialog's settings

struct Settings {
  int16_t mode = kTextImport;
  std::string source, initialFile, infoPath;
  std::string masked, table;  // database modes
  char delimiter = ',';
  bool delimiterMarked = true;  // a delimiter box is marked
  bool firstRow = true;         // mode 1: first row as names; database: "REMARKS" marked
  bool remarksAvailable = false;
  std::vector<std::string> names;  // the column-names list
  std::vector<std::string> remarks;
  std::vector<GridRow> rows;
  std::string rowChoice = "全件選択", count, option;
};

// The grid's column titles (its header row).
inline constexpr const char* kGridTitles[] = {"列名", "属性", "欠損値検出", "欠損値基準", "欠損値補完", "ユーザ指定", "選択"};
// The title of the row selection's option field for a choice ("先頭から":
// "開始位置", ...; "" for "全件選択").
std::string optionTitle(const std::string& rowChoice);

// A failed check: the grid row (from 1) and column of the failing cell, or
// row 0 for a failure outside the grid; field names what was refused, as the
// message after "パラメータが正しく入力されていません。" names it.
struct CheckFailure {
  int row = 0;
  int column = 0;
  std::string field;
};
std::optional<CheckFailure> check(const Settings& s);

// The first line of the parameter file of a mode.
std::string firstLine(int16_t mode);
// Writes the parameter file (mode 3 with a row selection other than
// "全件選択" writes as mode 4; the mode is returned).  Throws
// std::runtime_error when the file cannot be written.
int16_t writeParameterFile(const Settings& s, const qelNode* node);

// The outcome of a restore.
struct RestoreResult {
  bool ok = true;                 // false: an entry matched no column
  std::optional<char> rereadWith;  // mode 1: the saved delimiter differs
};
// Restores saved settings from the parameter file into s; `readDelimiter`
// is the delimiter the file was read with.
RestoreResult restore(Settings& s, const std::string& path);

// The script parameter list of an older positional file; false on a read
// error (a "##" file among them).
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace cleaning
