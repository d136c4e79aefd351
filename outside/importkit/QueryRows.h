#pragma once
// The rows of a query's result, as the fetch thread hands them over
// (FetchThread.h), put into a data sheet: each value looked at for the type
// its column asks for (told through the import's notes), the rows going
// straight into a sheet of the types the result declares.  Through the
// driver a cell has its column's kind, so a column changes type only as an
// integer column whose values a number column cannot keep: the rows so far
// are then made again from the sheet, into one of the new types.  A SQLite
// file's cells may be of any kind in any column, and a decimal may be a
// whole number a real column does not keep: for those results a spill file
// keeps every row, for a sheet of other types.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outside/importkit/SheetRows.h"
#include "platform/odbc/RowBlocks.h"

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace platform {
class ImportNotes;
}

namespace importkit {

struct CellBatch;
class Spill;

// How a result column is fetched, and what its values asked for.
enum class Fetch { Integer, Real, Decimal, Text };

struct ColumnState {
  Fetch fetch = Fetch::Text;
  bool beyond32Bits = false;  // an integer outside the sheet's 32-bit integers
  bool fraction = false;      // a real in an integer column (SQLite keeps any value in any column)
  bool needsText = false;     // a value a number column would not give back
  bool serverTimes = false;   // PostgreSQL dates or timestamps in the server's text (PgCells.h)
  bool driverTimes = false;   // PostgreSQL dates or timestamps as the driver changes them (told)
  int32_t type() const;
};

// The kind a column's cells are fetched as.  A SQLite file's decimal cells
// come as SQLite holds them (a REAL as its double); a driver's as their
// texts.
platform::odbc::RowBlocks::Kind kindOf(Fetch fetch, bool fromSqlite = false);

class QueryRows {
 public:
  // The result's columns (names cleaned, their states); the sheet keeps
  // budgetBytes.  A SQLite file's result, or one with decimals, is spilled.
  // driverRounds: the driver's reals may have lost digits (told).
  QueryRows(const std::vector<std::string>& names, std::vector<ColumnState>& columns, platform::ImportNotes& notes,
            int64_t budgetBytes, bool fromSqlite, bool driverRounds);
  ~QueryRows();
  QueryRows(const QueryRows&) = delete;
  QueryRows& operator=(const QueryRows&) = delete;

  // False when the spill file cannot be made.
  bool ready() const;
  // The batch's rows into the sheet (progress, and the stop request, every
  // 10,000 rows); odbc::Error when the rows are too many.
  void take(const CellBatch& batch, dslib::KbxRunStatus* status);
  // The sheet of every row; null when it cannot be written.
  std::unique_ptr<dslib::DataSheet> finish();

 public:
  // A cell's tag in the batches and in the spill file.
  enum Tag : char { kNull = 0, kInteger = 1, kReal = 2, kText = 3 };

 private:
  // A row's cell, put into the sheet when the row is whole: a text where it
  // lies in the batch, or, made storable, in the cell.
  struct Cell {
    Tag tag = kNull;
    int64_t i = 0;
    double r = 0;
    std::string_view text;
    std::string made;
  };
  void readCell(const char*& at, const char*& kept, size_t c);
  void noteText(size_t c, std::string_view v, const char* cell, const char*& kept, const char* at,
                std::string_view& text, std::string& made);
  void keepMade(const std::string& made, const char* cell, const char*& kept, const char* at);
  void putRow();
  bool remake();
  void dropDirect();
  static void putCell(SheetRows& sheet, platform::ImportNotes& notes, size_t c, int32_t type, int row, Tag tag,
                      int64_t i, double r, std::string_view t);
  std::unique_ptr<dslib::DataSheet> fromSpill();

  const std::vector<std::string>& names_;
  std::vector<ColumnState>& columns_;
  platform::ImportNotes& notes_;
  const int64_t budgetBytes_;
  const bool driverRounds_;
  std::unique_ptr<Spill> spill_;
  std::optional<SheetRows> direct_;
  std::vector<int32_t> declared_;          // the types of the direct sheet's columns
  std::vector<std::vector<bool>> nulls_;   // the rows of NULLs of each integer column, for a sheet made again
  std::vector<Cell> row_;
  int rows_ = 0;
};

}  // namespace importkit
