#pragma once
// The calls of the node-run loader and data store (kbxDynLoad.so in the command
// folder) and of the environment library (kbxEnvTest.so), as the node-run
// server makes them.  Strings are NUL-terminated 8-bit texts.  Every buffer
// and array the caller hands over comes with its size: the library writes no
// further.  Text lists come back as items each ended by a NUL, so that an
// item may hold any other character (a column title with a comma stays whole).
#include <cstdint>

#include "plugins/dslib/KbxRunStatus.h"

extern "C" {

enum { kWriteFailureBase = 1000 };

// The current library call, less its three arrays.
struct LoaderCallRecord {
  const char* funName;  // export name of the routine
  const char* dllPath;  // library path; "X.dll" names X.so
  int16_t intLen;       // elements of the 16-bit argument array in use
  int16_t dblLen;
  int16_t lngLen;
  const char* strArg1;
  const char* strArg2;
};

// Called by the loader after it has written message lines into the share file.
typedef void KbxMessageCallback();

// Runs the routine funName of dllPath in a process of its own and returns when
// it has ended: the routine's result code (0 success), 9991 when the library
// cannot be loaded, 9992 when the export is missing, 9993 when the arguments
// are unusable, 1 when the routine's process ended without a result.  The
// arrays hold intLen, dblLen and lngLen elements and receive the routine's
// output; data-store handles in lngArgs are handed to the routine as sheets
// and the sheets it leaves there come back as new handles.  Every failure
// writes "<funName>,<code>" into the answer file and 101 into the status file.
typedef int32_t KbxDynLoadDllFn(LoaderCallRecord* record, int16_t* intArgs, double* dblArgs,
                                int32_t* lngArgs, const char* strArg1, const char* strArg2,
                                const char* statusFile, const char* answerFile,
                                const char* stopFile, const char* shareFile,
                                KbxMessageCallback* callback, int32_t maxMemory);

// The process is ending: a run under way (and any later one) ends at once as
// a stopped run (its routine's process is ended).
typedef void KbxDynLoadAbandonFn();

// Why the last kbxDynLoadDll call of this thread failed where its answer
// file cannot say it (a result sheet or the answer file that could not be
// written, messages the share file could not take): lines for the user,
// empty when there is nothing to add.  Copies up to size - 1 bytes and a NUL;
// returns the whole text's length.
typedef int32_t KbxDynLoadFailureTextFn(char* buffer, int32_t size);

// The errno of the first write the disk refused in the last kbxDynLoadDll
// call of this thread (its result sheet, its answer, status or message
// files), 0 when none was: the reason a caller gives with the user's own
// file in place of the failure text, which names the run's files.
typedef int32_t KbxDynLoadRefusalFn();

// Data store.  A sheet is named by a handle (not 0) or, with handle 0, by the
// path of a data-sheet file.  Queries on an unknown handle answer 0.
typedef int32_t GetDataSheetNumColsFn(const char* name, int32_t ds);
// types: typesLen codes; rowCol: nRow, nCol; titles: one item per column.
// Result: the column count, 0 on failure.
typedef int32_t GetDataSheetInfosFn(const char* name, int32_t ds, int16_t* types,
                                    int32_t typesLen, int32_t* rowCol, char* titles,
                                    int32_t titlesSize);
typedef int32_t GetColStringsNumFn(const char* name, int32_t ds, int32_t col);
// Result: the number of strings written, 0 on failure.
typedef int32_t GetColStringsFn(const char* name, int32_t ds, int32_t col, char* buffer,
                                int32_t bufferSize);
// Integer cells into lData, real cells into dData, string cells (and "" for the
// numeric columns) into the buffer, one item per column.  Result: the column
// count, 0 on failure.
typedef int32_t GetOneRowFn(const char* name, int32_t ds, int32_t row, int32_t* lData,
                            double* dData, int32_t dataLen, char* buffer, int32_t bufferSize);
// Result 1 on success with the type code (1 string, 2 integer, 3 real).
typedef int32_t GetOneCellFn(const char* name, int32_t ds, int32_t row, int32_t col,
                             int16_t* cellType, int32_t* lData, double* dData, char* sData,
                             int32_t sDataSize);
// 0 on success; a copy the disk refused is removed and answers
// kWriteFailureBase + its errno (any other failure 1).
typedef int32_t WriteToBinaryFileFn(int32_t ds, const char* name);
// The new handle, 0 when the file cannot be read.
typedef int32_t ReadFromBinaryFileFn(const char* name);
// 0 on success; the number format must be %.Nf, %.Ne or %.Ng (N 0 to 15) or
// empty (the default form).  A text the disk refused is removed and answers
// kWriteFailureBase + its errno.
typedef int32_t WriteToTextFileFn(int32_t ds, const char* name, const char* format);
// The title row as text and the cells column by column in binary, for R's
// readBin (kbxdynload::writeSheetColumns); 0 on success, 3 when R could not
// hold an integer cell.
typedef int32_t WriteToColumnFilesFn(int32_t ds, const char* titleName, const char* columnsName);
typedef int32_t DeleteDsFn(int32_t ds);
typedef int32_t GetDataSheetVersionFn(const char* name, int32_t ds, char* buffer,
                                      int32_t bufferSize);
typedef int32_t SetMaxWorkMemorySizeFn(int32_t size);
// A comma-separated file (header line of column names, then one row per
// record; fields may be quoted) written as a data-sheet file; types holds one
// letter per column (S string, I integer, R real), its last letter standing
// for the remaining columns.  0 on success.
typedef int32_t CopyCsvToQdtFn(const char* qdtPath, const char* types, const char* csvPath);
// The same from the cells as R's writeBin writes them, one column per type
// letter (S string, I integer, R real), in the machine's byte order: the row
// count (4 bytes), the column names (each ended by a NUL), then column by
// column the rows' NUL-ended texts, 4-byte integers or 8-byte doubles.
// 0 on success.
typedef int32_t CopyColumnsToQdtFn(const char* qdtPath, const char* types, const char* columnsPath);

// kbxEnvTest: sets the variable in the calling process; 0 on success.
typedef int32_t SetEnvVariableFn(const char* name, const char* value);
}

namespace kbxdynload {

// Result codes of the loader.
enum LoaderResult : int32_t {
  kForcedEnd = dslib::kResultForcedEnd,  // the routine's process ended without a result
  kStopped = dslib::kResultStopped,
  kLibraryLoad = dslib::kResultLibraryLoad,
  kExportMissing = 9992,
  kBadArguments = 9993,
};

}  // namespace kbxdynload
