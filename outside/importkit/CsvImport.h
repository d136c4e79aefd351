#pragma once
// The import of a delimited text file into a data sheet under the column
// rules of its parameter file (ImportSettings.h).  Both layouts read quoted
// fields (platform/CsvText.h); the positional layout takes a short record's
// missing fields as empty, the import dialog's layout refuses a file whose
// records differ in field count.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/importkit/ImportSettings.h"

namespace dslib {
class DataSheet;
class KbxRunStatus;
}

namespace importkit {

// 0, 103 source unreadable, 104 source content wrong (no title line, or
// lines of differing field counts), 9900 a column entry names no column of
// the file, 109 the sheet cannot be written (why: the file and the reason,
// when known).  With a run status the share of the file read so far is
// reported as progress (which also tests the stop request).
int32_t importText(const ImportSettings& s, int64_t budgetBytes, std::unique_ptr<dslib::DataSheet>& sheet,
                   dslib::KbxRunStatus* status = nullptr, std::string* why = nullptr);

}  // namespace importkit
