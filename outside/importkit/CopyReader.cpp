#include "outside/importkit/CopyReader.h"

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
    for (const platform::odbc::CopyField& f : fields) {
      buffer.bytes.append(reinterpret_cast<const char*>(&f.length), 4);
      if (f.length > 0) buffer.bytes.append(f.data, static_cast<size_t>(f.length));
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
