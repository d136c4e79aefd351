// The exports of kbxHashPlug: one hash table per process for outside callers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/MsgBox.h"
#include "plugins/dslib/CellRead.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/hash/HashTablePure.h"

using hashplug::HashTablePure;
using hashplug::Object;

#define HASH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The single table that all exports work on. The pointers handed to callers refer to this same
// object, so they become invalid once another table is made or the table is closed.
HashTablePure* g_table = nullptr;

// Deletes the previous table and takes ownership of the new one. The argument is built before the
// call, so the old table still exists while the new one is being constructed.
HashTablePure* replaceTable(HashTablePure* table) {
  delete g_table;
  g_table = table;
  return table;
}

// A caller may pass no contents at all; each key then gets content 0. Otherwise the array needs
// one element per key.
int32_t contentAt(const int32_t* contents, int64_t i) { return contents ? contents[i] : 0; }

// Clears the n flags; sets the flag and the content of every key found.
template <typename Key>
void search(const Key* keys, int32_t n, uint8_t* flags, int32_t* contents) {
  // Without a table the flags aren't even cleared, so callers must not take them as an answer
  // unless a table has been made.
  if (!g_table) return;
  for (int32_t i = 0; i < n; ++i) flags[i] = 0;
  // The contents of keys that aren't found are left as the caller set them; the flag tells whether
  // a content is valid. The 0 in the probe object is never copied out.
  for (int32_t i = 0; i < n; ++i)
    if (const Object* e = g_table->find(Object(0, keys[i]))) {
      flags[i] = 1;
      if (contents) contents[i] = e->content;
    }
}

}  // namespace

HASH_EXPORT void* makeHashTableStrList(const char** keys, int32_t n, const int32_t* contents) {
  // A negative count is treated as 0 and leaves an empty table in place of the old one.
  auto* table = replaceTable(new HashTablePure(n < 0 ? 0 : n));
  for (int32_t i = 0; i < n; ++i) table->insert(new Object(contentAt(contents, i), keys[i]));
  return table;
}

HASH_EXPORT void* makeHashTableStr(const char* text, const int32_t* contents) {
  // Every comma separates: "a,,b" gives a, "" and b; an empty text one empty key.
  std::vector<std::string> keys(1);
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == ',') keys.emplace_back();
    else keys.back() += *p;
  }
  // The pointers are collected after the splitting is complete, because growing the vector moves
  // the strings and would invalidate earlier ones. contents needs one element per piece, so "a,,b"
  // takes three.
  std::vector<const char*> pointers;
  for (const auto& k : keys) pointers.push_back(k.c_str());
  return makeHashTableStrList(pointers.data(), static_cast<int32_t>(pointers.size()), contents);
}

HASH_EXPORT void* makeHashTableLng(const int32_t* keys, int32_t n, const int32_t* contents) {
  auto* table = replaceTable(new HashTablePure(n < 0 ? 0 : n));
  for (int32_t i = 0; i < n; ++i) table->insert(new Object(contentAt(contents, i), keys[i]));
  return table;
}

namespace {

// A key of the sheet that cannot be read ends the process, as a damaged
// restart file does: a table without it would answer wrongly.
[[noreturn]] void unreadKey(const std::string& why) {
  platform::msgBox(why, platform::vbOKOnly, "HashTablePure");
  std::exit(1);
}

const char kSource[] = "HashTable:データシート";

}  // namespace

HASH_EXPORT void* makeHashTableDs(dslib::DataSheet* sheet, int32_t column, const int32_t* contents) {
  // Without a sheet the current table is still replaced, by an empty one. A column outside the
  // sheet, or one of neither type handled below, ends the same way.
  if (!sheet) return replaceTable(new HashTablePure(0));
  sheet->reopen();
  auto* table = replaceTable(new HashTablePure(sheet->row_count()));
  if (column < 0 || column >= sheet->column_count()) return table;
  if (sheet->column_type(column) == dslib::kIntegerColumn) {
    // An integer column gives one key per row, so contents is indexed by row.
    for (int r = 0; r < sheet->row_count(); ++r) {
      int32_t v = 0;
      if (!sheet->get_int_cell(r, column, &v)) unreadKey(dslib::cellReadFailure(kSource, *sheet, r, column));
      table->insert(new Object(contentAt(contents, r), v));
    }
  } else if (sheet->column_type(column) == dslib::kStringColumn) {
    // A string column gives one key per entry of its text list rather than per row, so contents
    // must follow the order of that list.
    for (int i = 0; i < sheet->string_count(column); ++i) {
      const std::optional<std::string> text = dslib::readListText(*sheet, column, i);
      if (!text) unreadKey(dslib::listTextFailure(kSource, *sheet, column, i));
      table->insert(new Object(contentAt(contents, i), text->c_str()));
    }
  }
  return table;
}

HASH_EXPORT void* makeHashTableFromBinFile(const char* path) {
  bool missing = false;
  // load returns null for both kinds of failure, and missing tells them apart for the message. The
  // current table stays in place until loading has succeeded.
  HashTablePure* table = HashTablePure::load(path ? path : "", missing);
  if (!table) {
    // A damaged restart file cannot be used any more than a missing one.
    char text[2048];
    // snprintf cuts a path that is too long for the buffer instead of writing past its end.
    std::snprintf(text, sizeof text,
                  missing ? "HashTable:binFileName=%s が見つかりません"
                          : "HashTable:binFileName=%s が壊れています",
                  path ? path : "");
    platform::msgBox(text, platform::vbOKOnly, "HashTablePure");
    std::exit(1);
  }
  return replaceTable(table);
}

HASH_EXPORT void* addOneStr(const char* key, int32_t content) {
  // The entry is created only when a table exists, so a call without one allocates nothing and
  // returns null.
  return g_table ? g_table->addOne(new Object(content, key)) : nullptr;
}

HASH_EXPORT void* addOneLng(int32_t key, int32_t content) {
  return g_table ? g_table->addOne(new Object(content, key)) : nullptr;
}

HASH_EXPORT void* setContentStr(const char* key, int32_t content) {
  return g_table ? g_table->setContent(new Object(content, key)) : nullptr;
}

HASH_EXPORT void* setContentLng(int32_t key, int32_t content) {
  return g_table ? g_table->setContent(new Object(content, key)) : nullptr;
}

HASH_EXPORT void removeOneStr(const char* key, int32_t* content) {
  // The temporary object serves as the key to look for; its content of 0 is a placeholder. Without
  // a table, content isn't written.
  if (g_table) g_table->removeOne(Object(0, key), content);
}

HASH_EXPORT void removeOneLng(int32_t key, int32_t* content) {
  if (g_table) g_table->removeOne(Object(0, key), content);
}

HASH_EXPORT void searchStrList(const char** keys, int32_t n, uint8_t* flags, int32_t* contents) {
  search(keys, n, flags, contents);
}

HASH_EXPORT void searchLng(const int32_t* keys, int32_t n, uint8_t* flags, int32_t* contents) {
  search(keys, n, flags, contents);
}

// The arrays are made with malloc (the texts with strdup): the caller frees them.
HASH_EXPORT void getAllValidContents(int32_t* count, int32_t** contents) {
  // Without a table neither output is written, so the caller must set count and contents
  // beforehand to notice this case.
  if (!g_table) return;
  const auto entries = g_table->all();
  // The number of entries collected is checked against the table before its own count is given to
  // the caller. The array gets one spare element, so an empty table doesn't ask malloc for zero
  // bytes.
  g_table->checkCount(static_cast<int32_t>(entries.size()));
  *count = g_table->entries();
  *contents = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (entries.size() + 1)));
  for (size_t i = 0; i < entries.size(); ++i) (*contents)[i] = entries[i]->content;
}

HASH_EXPORT void getAllValidFullContents(int32_t* count, int32_t** contents, char*** textKeys,
                                         int32_t** intKeys) {
  if (!g_table) return;
  const auto entries = g_table->all();
  g_table->checkCount(static_cast<int32_t>(entries.size()));
  const size_t n = entries.size();
  *count = g_table->entries();
  *contents = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n + 1)));
  *textKeys = static_cast<char**>(std::malloc(sizeof(char*) * (n + 1)));
  *intKeys = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n + 1)));
  // The three arrays run in parallel: index i describes the same entry in each. An integer key has
  // a null text and a text key has 0 as its integer, so the null text marks the kind of key. Each
  // non-null text is a separate allocation.
  for (size_t i = 0; i < n; ++i) {
    const Object* e = entries[i];
    (*contents)[i] = e->content;
    (*textKeys)[i] = e->isInt ? nullptr : ::strdup(e->textKey.c_str());
    (*intKeys)[i] = e->isInt ? e->intKey : 0;
  }
}

HASH_EXPORT void dumpToRestartFile(const char* path) {
  // Does nothing, and gives the caller no sign of it, when there is no table or the path is null.
  if (g_table && path) g_table->dump(path);
}

// Exported as "close" (the system's close(2) is declared in this unit too).
HASH_EXPORT void closeTable() __asm__("close");
// Deletes the table and leaves none. Closing twice does no harm, since deleting a null pointer has
// no effect, and later searches return at once.
HASH_EXPORT void closeTable() { replaceTable(nullptr); }
