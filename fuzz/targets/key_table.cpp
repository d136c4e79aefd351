// The key table with the keys of a data sheet's key columns: the first byte
// picks the key width, the rest are the keys.  A small memory area sends most
// keys into the key file and makes the table grow.
#include <cstring>
#include <map>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "plugins/dslib/KeyTable.h"

KBX_FUZZ_TARGET(key_table) {
  if (size < 1) return 0;
  const int width = 1 + data[0] % 12;
  const size_t keyBytes = 4u * width;
  const size_t count = std::min<size_t>((size - 1) / keyBytes, 4096);
  dslib::KeyTable table(80 + data[0] / 12 * 4, width);
  std::map<std::vector<int32_t>, int32_t> expected;
  std::vector<int32_t> key(width);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(key.data(), data + 1 + i * keyBytes, keyBytes);
    const int32_t entry = table.insert_key(key.data());
    if (entry < 0) return 0;  // neither the area nor the key file takes it
    const auto it = expected.emplace(key, static_cast<int32_t>(expected.size())).first;
    // Equal keys share their entry; a new key gets the next number.
    if (it->second != entry) __builtin_trap();
  }
  for (const auto& [k, entry] : expected)
    if (table.find_key(k.data()) != entry) __builtin_trap();
  return 0;
}
