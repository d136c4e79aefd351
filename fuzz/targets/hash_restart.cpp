// The hash table plug-in's restart file (bucket count, entry count, then each
// chain: bucket, length and its entries), loaded, searched and written back
// as a restarted run does.  A file it cannot take loads as no table.
#include <cstring>
#include <memory>

#include "fuzz/FuzzTarget.h"
#include "plugins/hash/HashTablePure.h"

KBX_FUZZ_TARGET(hash_restart) {
  // The bucket count is the table's own size, which a user may ask for up to
  // 2^28 buckets (2 GB); past 2^22 the run would only measure that memory.
  int32_t buckets = 0;
  if (size >= 4) std::memcpy(&buckets, data, 4);
  if (buckets > (1 << 22)) return 0;
  const std::string path = kbxfuzz::writeInput("hash.bin", {reinterpret_cast<const char*>(data), size});
  bool missing = false;
  std::unique_ptr<hashplug::HashTablePure> table(hashplug::HashTablePure::load(path, missing));
  if (!table) return 0;
  if (static_cast<int32_t>(table->all().size()) != table->entries()) __builtin_trap();
  for (const hashplug::Object* e : table->all()) (void)table->find(*e);
  table->addOne(new hashplug::Object(1, 7));
  table->addOne(new hashplug::Object(2, "key"));
  (void)table->dump(kbxfuzz::scratch() + "/hash.out");
  return 0;
}
