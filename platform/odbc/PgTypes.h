#pragma once
// The PostgreSQL server types (their oids, fixed in the server's catalog)
// whose binary or text form the import reads or checks.
#include <cstdint>

namespace platform::odbc::pgtype {

enum : uint32_t {
  kBool = 16,
  kBytea = 17,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kXid = 28,
  kFloat4 = 700,
  kFloat8 = 701,
  kMoney = 790,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kTimeTz = 1266,
  kNumeric = 1700,
  kUuid = 2950,
};

}  // namespace platform::odbc::pgtype
