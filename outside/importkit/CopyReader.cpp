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
  handOverAll(ready_, kBufferBytes, [&](Buffer& buffer) {
    if (!copy.next(fields)) return false;
    if (fields.size() != columns)
      throw platform::odbc::Error("COPY", {{"HY000", 0, "a row of another number of columns"}});
    // The fields lie one after another in the message, each after its
    // length: they are kept as they came, in one copy.
    if (!fields.empty()) {
      const char* from = fields.front().data - 4;
      const char* to = fields.back().data + std::max<int32_t>(fields.back().length, 0);
      buffer.bytes.append(from, static_cast<size_t>(to - from));
    }
    ++buffer.rows;
    return true;
  });
}

bool CopyReader::next(std::string& rows, int& count) {
  Buffer buffer;
  if (!ready_.take(buffer)) return false;
  rows = std::move(buffer.bytes);
  count = buffer.rows;
  return true;
}

}  // namespace importkit
