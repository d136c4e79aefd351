/*
 * Numbers key tuples through an open-addressing hash table whose slots hold entry numbers, with -1
 * for a free slot. The keys themselves are stored by entry number, first in the memory area and
 * then in the key file, so a rebuild of the slots leaves the numbers unchanged. Lookup and
 * insertion walk the same path, from primary_slot onward by walk_step, and compare the stored key
 * at each used slot. Both values depend on the table size, so a change of size means placing each
 * entry anew.
 */
#include "plugins/dslib/KeyTable.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/ProgramFolders.h"
#include "platform/TempName.h"
#include "plugins/dslib/Fatal.h"
#include "plugins/dslib/Primes.h"
#include "plugins/dslib/Vmem.h"

namespace dslib {

namespace {
constexpr double kKeyFactor = 0.610339887;
}

KeyTable::KeyTable(int64_t memorySize, int keyWidth)
    : keyWidth_(keyWidth < 1 ? 1 : keyWidth), memorySize_(memorySize < 0 ? 0 : memorySize) {
  // The key file is optional: without a root folder or an opened file, the table holds only what
  // fits into the memory area.
  if (const std::string root = platform::programRoot(); !root.empty()) {
    std::string name = platform::getTempFileName(root + "/temp/ds", "bdt");
    if (!name.empty()) {
      ::unlink(name.c_str());
      keyFilePath_ = name + ".bdt";
      keyFile_ = std::make_unique<VMEM>(keyFilePath_);
      if (!keyFile_->open("w+b")) {
        keyFile_.reset();
        keyFilePath_.clear();
      }
    }
  }
  const int64_t keyBytes = 4LL * keyWidth_;
  // Only whole keys count: 100 bytes at width 3 (12 bytes a key) hold 8 keys, and entry 8 goes to
  // file offset 0.
  areaKeys_ = memorySize_ / keyBytes;
  try {
    area_.resize(static_cast<size_t>(memorySize_ / 4));
    tableSize_ = next_prime(memorySize_ / 4);
    slots_.assign(static_cast<size_t>(tableSize_), -1);
  } catch (const std::bad_alloc&) {
    outOfMemoryExit("メモリ確保に失敗しました.");
  }
  scratch_.resize(keyWidth_);
}

KeyTable::~KeyTable() {
  if (keyFile_) {
    keyFile_->close();
    ::unlink(keyFilePath_.c_str());
  }
}

int64_t KeyTable::primary_slot(const int32_t* key) const {
  double s = 0;
  // The key is folded like decimal digits, and the fraction of its product with the factor picks
  // the slot. Key {1, 2} gives 12, then 7.324; in a table of 101 slots 0.324 * 101 = 32.7 gives
  // slot 32.
  for (int i = 0; i < keyWidth_; ++i) s = s * 10 + key[i];
  if (keyWidth_ > 10) s /= std::pow(10.0, keyWidth_ - 5);
  s *= kKeyFactor;
  int64_t slot = static_cast<int64_t>(std::fabs(s - std::floor(s)) * tableSize_);
  // The fraction can round up to 1, which would index one past the last slot.
  return slot < tableSize_ ? slot : tableSize_ - 1;
}

int64_t KeyTable::probe_step(const int32_t* key) const {
  int64_t sum = keyWidth_ > 1 ? static_cast<int64_t>(key[0]) + key[1] : key[0];
  int64_t a = sum % 256;  // keeps the sign of the sum
  // The remainder lies between -255 and 255, so the step lies between 1 and 511. Key {300, 5} has
  // the sum 305, remainder 49 and step 207.
  int64_t step = 256 - a;
  if (step == tableSize_) step = 255 - a;
  return step;
}

// The probe step reduced to the table: a step that is a multiple of the table
// size would never leave its slot.
int64_t KeyTable::walk_step(const int32_t* key) const {
  int64_t step = probe_step(key) % tableSize_;
  if (step < 0) step += tableSize_;
  return step == 0 ? 1 : step;
}

const int32_t* KeyTable::stored_key(int32_t entry) {
  if (entry < areaKeys_) return area_.data() + static_cast<int64_t>(entry) * keyWidth_;
  const int64_t keyBytes = 4LL * keyWidth_;
  if (!keyFile_ || keyFile_->read_at(scratch_.data(), (entry - areaKeys_) * keyBytes, keyBytes) != keyBytes)
    return nullptr;
  // This buffer is shared: the next key read from the file overwrites what the returned pointer
  // shows.
  return scratch_.data();
}

bool KeyTable::store_key(int32_t entry, const int32_t* key) {
  const int64_t keyBytes = 4LL * keyWidth_;
  if (entry < areaKeys_) {
    std::memcpy(area_.data() + static_cast<int64_t>(entry) * keyWidth_, key, keyBytes);
    return true;
  }
  return keyFile_ && keyFile_->write_at(key, (entry - areaKeys_) * keyBytes, keyBytes);
}

bool KeyTable::equal(int32_t entry, const int32_t* key) {
  const int32_t* have = stored_key(entry);
  return have && std::memcmp(have, key, 4LL * keyWidth_) == 0;
}

int32_t KeyTable::find_key(const int32_t* key) {
  int64_t slot = primary_slot(key);
  int64_t step = walk_step(key);
  for (int64_t tries = 0; tries < tableSize_; ++tries) {
    int32_t e = slots_[slot];
    // Keys are not removed one by one, so a free slot on the path proves that the key is absent.
    if (e == -1) return -1;
    if (equal(e, key)) return e;
    slot = (slot + step) % tableSize_;
  }
  return -1;
}

int32_t KeyTable::insert_key(const int32_t* key) {
  int64_t slot = primary_slot(key);
  int64_t step = walk_step(key);
  while (slots_[slot] != -1) {
    if (equal(slots_[slot], key)) return slots_[slot];
    slot = (slot + step) % tableSize_;
  }
  const int32_t entry = entries_;
  // The slot and the count change only after the key is stored; a failed write leaves the table as
  // it was.
  if (!store_key(entry, key)) return -1;
  slots_[slot] = entry;
  ++entries_;
  // Growing here keeps a free slot for the unbounded loop above. With 101 slots the limit is 80.8,
  // so the 81st key triggers the rebuild.
  if (entries_ > 0.8 * tableSize_) rebuild();
  return entry;
}

void KeyTable::rebuild() {
  try {
    tableSize_ = next_prime(tableSize_ * 2);
    slots_.assign(static_cast<size_t>(tableSize_), -1);
  } catch (const std::bad_alloc&) {
    outOfMemoryExit("メモリ確保に失敗しました.");
  }
  for (int32_t e = 0; e < entries_; ++e) {
    const int32_t* k = stored_key(e);
    if (!k) continue;
    std::vector<int32_t> copy(k, k + keyWidth_);
    int64_t slot = primary_slot(copy.data());
    int64_t step = walk_step(copy.data());
    while (slots_[slot] != -1) slot = (slot + step) % tableSize_;
    // Stored keys are distinct, so the first free slot will do without a comparison.
    slots_[slot] = e;
  }
}

}  // namespace dslib
