// The binary COPY stream of a query's result on a PostgreSQL source, as
// libpq hands its messages over, and the cells made of its rows.  The head
// names the result's server types (oids, comma-separated); the body is the
// stream's messages, each after its length (4 bytes, big-endian; a length
// past the input takes what is left).
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "outside/importkit/PgCells.h"
#include "platform/ByteReader.h"
#include "platform/odbc/CopyStream.h"
#include "platform/odbc/Odbc.h"

KBX_FUZZ_TARGET(pg_copy) {
  const kbxfuzz::Split input = kbxfuzz::splitInput(data, size);
  std::vector<uint32_t> types;
  for (size_t at = 0; at < input.head.size() && types.size() < 64;) {
    uint32_t oid = 0;
    const auto [end, error] = std::from_chars(input.head.data() + at, input.head.data() + input.head.size(), oid);
    if (error == std::errc()) types.push_back(oid);
    at = static_cast<size_t>(end - input.head.data()) + 1;
  }
  using Kind = platform::odbc::RowBlocks::Kind;
  std::vector<std::optional<importkit::PgCell>> cells;
  for (size_t c = 0; c < types.size(); ++c) {
    const Kind kinds[] = {Kind::Integer, Kind::Real, Kind::Text};
    cells.push_back(importkit::pgCellOf(types[c], kinds[c % 3]));
    if (!cells.back()) cells.back() = importkit::pgCellOf(types[c], Kind::Text);
  }
  platform::odbc::CopyStream stream("SELECT fuzz", types);
  std::vector<platform::odbc::CopyField> fields;
  std::string out;
  std::string_view body = input.body;
  try {
    while (body.size() >= 4) {
      const size_t length = std::min<size_t>(platform::bigAt<uint32_t>(body, 0), body.size() - 4);
      const std::string message(body.substr(4, length));  // libpq's copy of the message
      body.remove_prefix(4 + length);
      if (!stream.read(message.data(), message.size(), fields)) continue;
      for (size_t f = 0; f < fields.size(); ++f) {
        out.clear();
        if (!cells[f] || !importkit::appendPgCell(out, *cells[f], fields[f].data, fields[f].length)) continue;
        if (*cells[f] == importkit::PgCell::Date && out.size() > 5) (void)importkit::sheetDateText(out.substr(5));
      }
    }
  } catch (const platform::odbc::Error& e) {
    kbxfuzz::refused(e);
  }
  return 0;
}
