#pragma once
// KeyTable: numbers the distinct key tuples of a data sheet.  A key is a fixed
// number of 32-bit integers; the first distinct key gets entry 0, the next 1,
// and the same key always the same number.  Keys live in a memory area of
// fixed size and, beyond it, in a temporary ".bdt" file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dslib {

class VMEM;

class KeyTable {
 public:
  KeyTable(int64_t memorySize, int keyWidth);
  virtual ~KeyTable();
  KeyTable(const KeyTable&) = delete;
  KeyTable& operator=(const KeyTable&) = delete;

  // The key's entry number; a new key gets the next number.  -1 when a new key
  // can be stored neither in the memory area nor in a key file.
  int32_t insert_key(const int32_t* key);
  int32_t find_key(const int32_t* key);
  int32_t key_count() const { return entries_; }

  int64_t table_size() const { return tableSize_; }
  int64_t primary_slot(const int32_t* key) const;
  int64_t probe_step(const int32_t* key) const;
  const std::string& key_file_path() const { return keyFilePath_; }

 private:
  int64_t walk_step(const int32_t* key) const;
  const int32_t* stored_key(int32_t entry);
  bool store_key(int32_t entry, const int32_t* key);
  bool equal(int32_t entry, const int32_t* key);
  void rebuild();

  int keyWidth_;
  int64_t memorySize_;
  int64_t areaKeys_;  // keys that fit wholly into the memory area
  std::vector<int32_t> area_;
  int64_t tableSize_;
  std::vector<int32_t> slots_;
  int32_t entries_ = 0;
  std::unique_ptr<VMEM> keyFile_;
  std::string keyFilePath_;
  std::vector<int32_t> scratch_;
};

}  // namespace dslib
