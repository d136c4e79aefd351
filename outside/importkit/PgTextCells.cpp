/*
 * Turns one field of a PostgreSQL text result into a tagged cell appended to a byte buffer.
 * pgTextCellOf picks the cell form from the column's kind and server type, and appendPgTextCell
 * then parses or rewrites each field by that form. Neither keeps state, and a field that fails its
 * check leaves the buffer as it was.
 */
#include "outside/importkit/PgTextCells.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "outside/importkit/FetchThread.h"
#include "platform/Encoding.h"
#include "platform/odbc/PgTypes.h"

namespace importkit {
namespace pgtype = platform::odbc::pgtype;

std::optional<PgTextCell> pgTextCellOf(uint32_t type, platform::odbc::RowBlocks::Kind kind) {
  using Kind = platform::odbc::RowBlocks::Kind;
  switch (kind) {
    case Kind::Integer:
      if (type == pgtype::kInt2 || type == pgtype::kInt4 || type == pgtype::kInt8 || type == pgtype::kOid ||
          type == pgtype::kXid)
        return PgTextCell::Integer;
      break;
    case Kind::Real:
      if (type == pgtype::kFloat4 || type == pgtype::kFloat8) return PgTextCell::Real;
      break;
    case Kind::Text:
      switch (type) {
        case pgtype::kBool: return PgTextCell::Bool;
        case pgtype::kUuid: return PgTextCell::Uuid;
        case pgtype::kBytea: return PgTextCell::Bytea;
        // Leaves only the inner switch; the break after it leads to the nullopt at the end.
        case pgtype::kMoney: break;
        default: return PgTextCell::Text;
      }
      break;
  }
  return std::nullopt;
}

bool appendPgTextCell(std::string& out, PgTextCell cell, const char* data, int32_t length) {
  // Tested before the cast below, which would turn -1 into a huge size.
  if (length < 0) {
    appendNull(out);
    return true;
  }
  const std::string_view text(data, static_cast<size_t>(length));
  switch (cell) {
    case PgTextCell::Integer: {
      int64_t v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // Both tests are needed: empty or overflowing text sets ec, while "12a" parses as 12 and
      // only stops short of the end.
      if (ec != std::errc() || end != text.data() + text.size()) return false;
      append(out, QueryRows::kInteger, v);
      return true;
    }
    case PgTextCell::Real: {
      // As the driver reads it: strtod of the server's text (a libpq value
      // ends with a NUL).
      char* end = nullptr;
      const double v = std::strtod(data, &end);
      // For an empty text strtod returns end equal to data, which the first test alone would
      // accept as 0.
      if (end != data + length || length == 0) return false;
      append(out, QueryRows::kReal, v);
      return true;
    }
    case PgTextCell::Bool:
      if (text != "t" && text != "f") return false;
      appendText(out, text == "t" ? "1" : "0");
      return true;
    case PgTextCell::Bytea:
      // The driver's hex without the server's "\\x" (the session prints
      // bytea in hex, PgTextRows).
      if (text.size() < 2 || text[0] != '\\' || text[1] != 'x') return false;
      appendText(out, text.substr(2));
      return true;
    case PgTextCell::Uuid: {
      std::string upper(text);
      // Only a to f change, so digits and hyphens stay: "3f-a0" becomes "3F-A0".
      for (char& c : upper)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
      appendText(out, upper);
      return true;
    }
    case PgTextCell::Text:
      if (platform::isValidUtf8(text)) appendText(out, text);
      else appendText(out, platform::cp932ToUtf8(text));
      return true;
  }
  return false;
}

}  // namespace importkit
