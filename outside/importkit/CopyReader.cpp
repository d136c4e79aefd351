#include "outside/importkit/CopyReader.h"

#include <algorithm>
#include <vector>

#include "platform/odbc/Odbc.h"
#include "platform/odbc/PgCopy.h"

namespace importkit {

CopyReader::CopyReader(platform::odbc::PgCopy& copy, size_t columns)
    : thread_("copy reader", [this, &copy, columns] { run(copy, columns); }) {}

CopyReader::~CopyReader() {
  ready_.stop();
  thread_.join();
}

void CopyReader::run(platform::odbc::PgCopy& copy, size_t columns) {
  std::vector<platform::odbc::CopyField> fields;
  handOverAll(ready_, kBufferBytes, [&](CopyRows& buffer) {
    if (!copy.next(fields)) return false;
    // Every field takes at least its length's 4 bytes: a buffer's lengths
    // are never more than a quarter of its bytes.
    if (buffer.lengths.empty()) buffer.lengths.reserve(kBufferBytes / 4 + columns);
    if (fields.size() != columns)
      throw platform::odbc::Error("COPY", {{"HY000", 0, "a row of another number of columns"}});
    // The fields lie one after another in the message, each after its
    // length: they are kept as they came, in one copy.
    if (!fields.empty()) {
      const char* from = fields.front().data - 4;
      const char* to = fields.back().data + std::max<int32_t>(fields.back().length, 0);
      buffer.bytes.append(from, static_cast<size_t>(to - from));
    }
    for (const platform::odbc::CopyField& f : fields) buffer.lengths.push_back(f.length);
    ++buffer.rows;
    return true;
  });
}

bool CopyReader::next(CopyRows& rows) { return ready_.take(rows); }

}  // namespace importkit
