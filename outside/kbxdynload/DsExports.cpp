// The data-store exports of kbxDynLoad.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

#include "outside/kbxdynload/DataStore.h"
#include "outside/kbxdynload/KbxDynLoadApi.h"
#include "outside/kbxdynload/TextWriter.h"
#include "platform/FileWrite.h"
#include "plugins/dslib/DataSheet.h"

// Answers queries about data sheets and moves sheets between the store and named files, through
// plain C functions. A query gets its sheet from resolve, which also takes the store's lock, and
// hands texts back through ItemPacker. The functions that copy, adopt or delete store files take
// the same lock themselves, since DataStore leaves locking to its callers. That mutex is not
// recursive, so nothing here may call resolve while it already holds the lock. In the queries and
// read_from_binary_file 0 means nothing was found or read; in the writers, delete_ds and
// set_max_work_memory_size 0 means success.
#define KBX_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;
using dslib::DataSheet;
using kbxdynload::DataStore;

namespace {

// The sheet a query names: the handle's sheet, or with handle 0 the file's,
// loaded for this query only.
struct SheetRef {
  // Declared first so that it is destroyed last: a sheet in own is gone before another thread can
  // enter the store.
  std::unique_lock<std::mutex> lock;
  std::unique_ptr<DataSheet> own;
  // Borrowed from the store or from own, and valid only while this SheetRef lives; null when
  // nothing could be loaded.
  DataSheet* sheet = nullptr;
};

// A handle other than 0 wins over the name, and an unknown handle does not fall back to the file.
// The lock travels out in the result, so the caller keeps the store to itself until its SheetRef
// goes out of scope.
SheetRef resolve(const char* name, int32_t ds) {
  auto& store = DataStore::instance();
  SheetRef ref;
  ref.lock = std::unique_lock(store.mutex());
  if (ds != 0) {
    ref.sheet = store.sheet(ds);
  } else if (name && *name) {
    ref.own = store.load(name);
    ref.sheet = ref.own.get();
  }
  return ref;
}

// Packs items, each ended by a NUL, into the buffer of `size` bytes; an item
// that does not fit is cut, never inside a UTF-8 character.  Gives the number
// of items written whole or cut.
class ItemPacker {
 public:
  // A null buffer counts as size 0, so later adds do nothing and count stays 0.
  ItemPacker(char* buffer, int32_t size) : p_(buffer), left_(buffer ? size : 0) {
    if (p_ && left_ > 0) std::memset(p_, 0, static_cast<size_t>(left_));
  }
  // With 6 bytes, "ab" takes 3, "cdef" is cut to "cd" and its NUL, and further items are dropped:
  // count is 2.
  void add(const std::string& item) {
    if (left_ <= 0) return;
    size_t n = std::min<size_t>(item.size(), static_cast<size_t>(left_ - 1));
    // item[n] is the first byte left out; while it is a continuation byte the cut would split a
    // character, so it moves back. "aé" (3 bytes) in a buffer of 3 starts at n = 2 and ends at 1,
    // leaving "a".
    if (n < item.size())
      while (n > 0 && (static_cast<unsigned char>(item[n]) & 0xC0) == 0x80) --n;
    std::memcpy(p_, item.data(), n);
    p_[n] = '\0';
    p_ += n + 1;
    left_ -= static_cast<int32_t>(n + 1);
    ++count_;
  }
  int32_t count() const { return count_; }

 private:
  char* p_;
  int32_t left_;
  int32_t count_ = 0;
};

std::string cellText(DataSheet& s, int row, int col) { return s.string_cell(row, col); }

}  // namespace

KBX_EXPORT int32_t getDataSheetNumCols(const char* name, int32_t ds) {
  SheetRef ref = resolve(name, ds);
  return ref.sheet ? ref.sheet->column_count() : 0;
}

// Gives the full column count even when types or titles were too short for it, so a caller can
// compare it with typesLen. rowCol, when given, must have room for two values.
KBX_EXPORT int32_t getDataSheetInfos(const char* name, int32_t ds, int16_t* types,
                                     int32_t typesLen, int32_t* rowCol, char* titles,
                                     int32_t titlesSize) {
  SheetRef ref = resolve(name, ds);
  if (!ref.sheet || ref.sheet->column_count() <= 0) return 0;
  DataSheet& s = *ref.sheet;
  const int n = s.column_count();
  for (int c = 0; c < n && types && c < typesLen; ++c) types[c] = static_cast<int16_t>(s.column_type(c));
  if (rowCol) {
    rowCol[0] = s.row_count();
    rowCol[1] = n;
  }
  ItemPacker pack(titles, titlesSize);
  for (int c = 0; c < n; ++c) pack.add(s.column_name(c));
  return n;
}

KBX_EXPORT int32_t getColStringsNum(const char* name, int32_t ds, int32_t col) {
  SheetRef ref = resolve(name, ds);
  return ref.sheet ? ref.sheet->string_count(col) : 0;
}

KBX_EXPORT int32_t getColStrings(const char* name, int32_t ds, int32_t col, char* buffer,
                                 int32_t bufferSize) {
  SheetRef ref = resolve(name, ds);
  if (!ref.sheet) return 0;
  const int n = ref.sheet->string_count(col);
  ItemPacker pack(buffer, bufferSize);
  char scratch[1024];
  for (int i = 0; i < n; ++i) {
    const char* t = ref.sheet->get_column_string(col, i, scratch);
    pack.add(t ? t : "");
  }
  // The number packed, not the number in the column: a smaller value than getColStringsNum gives
  // means the buffer ran out.
  return pack.count();
}

// lData and dData are both indexed by column, and only the one matching the column's type is
// written. For a row "x", 7, 2.5 the buffer gets "x" and two empty items, lData[1] is 7 and
// dData[2] is 2.5.
KBX_EXPORT int32_t getOneRow(const char* name, int32_t ds, int32_t row, int32_t* lData,
                             double* dData, int32_t dataLen, char* buffer, int32_t bufferSize) {
  SheetRef ref = resolve(name, ds);
  if (!ref.sheet) return 0;
  DataSheet& s = *ref.sheet;
  const int n = s.column_count();
  if (n <= 0 || row < 0 || row >= s.row_count()) return 0;
  ItemPacker pack(buffer, bufferSize);
  for (int c = 0; c < n; ++c) {
    std::string text;
    if (s.column_type(c) == dslib::kStringColumn) {
      text = cellText(s, row, c);
    } else if (c < dataLen) {
      if (s.column_type(c) == dslib::kIntegerColumn) {
        int32_t v = 0;
        s.get_int_cell(row, c, &v);
        if (lData) lData[c] = v;
      } else {
        double v = 0;
        s.get_real_cell(row, c, &v);
        if (dData) dData[c] = v;
      }
    }
    // A number column packs an empty item, so that item c in the buffer belongs to column c.
    pack.add(text);
  }
  return n;
}

KBX_EXPORT int32_t getOneCell(const char* name, int32_t ds, int32_t row, int32_t col,
                              int16_t* cellType, int32_t* lData, double* dData, char* sData,
                              int32_t sDataSize) {
  SheetRef ref = resolve(name, ds);
  if (!ref.sheet) return 0;
  DataSheet& s = *ref.sheet;
  if (row < 0 || row >= s.row_count() || col < 0 || col >= s.column_count()) return 0;
  const int type = s.column_type(col);
  // Set before the cell is read, so the type is known even when a number's read then gives 0.
  if (cellType) *cellType = static_cast<int16_t>(type);
  if (type == dslib::kStringColumn) {
    ItemPacker pack(sData, sDataSize);
    pack.add(cellText(s, row, col));
  } else if (type == dslib::kIntegerColumn) {
    int32_t v = 0;
    if (!s.get_int_cell(row, col, &v)) return 0;
    if (lData) *lData = v;
  } else {
    double v = 0;
    if (!s.get_real_cell(row, col, &v)) return 0;
    if (dData) *dData = v;
  }
  return 1;
}

// Copies the store's own file of the sheet, so the sheet need not be loaded.
KBX_EXPORT int32_t write_to_binary_file(int32_t ds, const char* name) {
  auto& store = DataStore::instance();
  std::lock_guard lock(store.mutex());
  const std::string* from = store.pathOf(ds);
  if (!from || !name || !*name) return 1;
  std::error_code ec;
  // When the target is already the store's file there is nothing to copy. A target that does not
  // exist yet sets ec and gives false, and the copy goes ahead.
  if (fs::equivalent(*from, name, ec)) return 0;
  // The file is replaced only by a whole copy: one the disk refused leaves
  // an older file as it was; the answer carries the reason (1000 + errno).
  if (const int error =
          platform::replaceWithCopy(*from, name, 0644, platform::FileReplacement::Durability::Synced))
    return kWriteFailureBase + error;
  return 0;
}

// The file is loaded first, so an unreadable one never gets a handle. The store then keeps a copy
// of its own, which later changes to the named file do not touch and which delete_ds can remove.
// Since adopt never hands out 0, 0 is free to mean failure.
KBX_EXPORT int32_t read_from_binary_file(const char* name) {
  auto& store = DataStore::instance();
  std::lock_guard lock(store.mutex());
  if (!name || !*name) return 0;
  auto sheet = store.load(name);
  if (!sheet) return 0;
  std::string copy = store.newSheetPath();
  std::error_code ec;
  fs::copy_file(name, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    // A copy the disk refused goes: it would hold the room the disk lacks.
    std::error_code ignored;
    fs::remove(copy, ignored);
    return 0;
  }
  return store.adopt(copy, std::move(sheet));
}

KBX_EXPORT int32_t write_to_text_file(int32_t ds, const char* name, const char* format) {
  // Without a name, handle 0 finds no sheet and gives 1. The lock is held until the text is
  // written.
  SheetRef ref = resolve(nullptr, ds);
  if (!ref.sheet || !name || !*name) return 1;
  return kbxdynload::writeSheetText(*ref.sheet, name, format ? format : "");
}

KBX_EXPORT int32_t write_to_column_files(int32_t ds, const char* titleName, const char* columnsName) {
  SheetRef ref = resolve(nullptr, ds);
  if (!ref.sheet || !titleName || !*titleName || !columnsName || !*columnsName) return 1;
  return kbxdynload::writeSheetColumns(*ref.sheet, titleName, columnsName);
}

// Removes the store's file along with the loaded sheet; an unknown handle gives 1.
KBX_EXPORT int32_t delete_ds(int32_t ds) {
  auto& store = DataStore::instance();
  std::lock_guard lock(store.mutex());
  return store.remove(ds) ? 0 : 1;
}

KBX_EXPORT int32_t getDataSheetVersion(const char* name, int32_t ds, char* buffer,
                                       int32_t bufferSize) {
  SheetRef ref = resolve(name, ds);
  // Made before the sheet is checked, so the buffer is cleared even when the answer is 0.
  ItemPacker pack(buffer, bufferSize);
  if (!ref.sheet) return 0;
  pack.add("kbxDynLoad DataSheet 1.0");
  return 1;
}

KBX_EXPORT int32_t set_max_work_memory_size(int32_t size) {
  auto& store = DataStore::instance();
  std::lock_guard lock(store.mutex());
  // Reaches sheets loaded from now on, as load passes the budget when it builds a sheet; 0 or less
  // counts as 500.
  store.setBudget(size);
  DataStore::ensureWorkRoot();
  return 0;
}
