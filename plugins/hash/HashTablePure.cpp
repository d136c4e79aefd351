/*
 * Keeps owned entries in singly linked chains under a vector of buckets; a key's number times the
 * golden-ratio fraction, cut to what follows the point, picks the bucket. Adding and updating go
 * through find and then insert, which doubles the table past the load factor. Growth relinks the
 * same entries, so pointers to them stay valid while chain order changes. Because that order
 * depends on history, dump writes each chain as it stands and load rebuilds it link by link
 * instead of inserting again.
 */
#include "plugins/hash/HashTablePure.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/MsgBox.h"

namespace hashplug {

namespace {
const double kPhi = (std::sqrt(5.0) - 1.0) / 2.0;
// More buckets than this cannot come from a table of 32-bit counts in use.
constexpr int64_t kMaxBuckets = int64_t(1) << 28;

// Subtracting the floor gives negative keys a fraction in [0, 1) too. With 6 buckets, key 1 gives
// 0.618 and bucket 3, key -1 gives 0.382 and bucket 2. The clamp covers a product that rounds up
// to the bucket count.
int32_t scaled(double h, int32_t buckets) {
  double x = h * kPhi;
  double frac = x - std::floor(x);
  auto b = static_cast<int32_t>(frac * buckets);
  return b >= buckets ? buckets - 1 : b;
}

template <typename T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A cursor over the restart file's bytes that refuses to read past its end.
struct Reader {
  const std::string& bytes;
  size_t pos = 0;
  bool i32(int32_t& v) {
    if (bytes.size() - pos < 4) return false;
    std::memcpy(&v, bytes.data() + pos, 4);
    pos += 4;
    return true;
  }
  bool u8(uint8_t& v) {
    if (pos >= bytes.size()) return false;
    v = static_cast<uint8_t>(bytes[pos++]);
    return true;
  }
  bool text(std::string& v) {
    const void* end = std::memchr(bytes.data() + pos, '\0', bytes.size() - pos);
    if (!end) return false;
    size_t n = static_cast<const char*>(end) - (bytes.data() + pos);
    v.assign(bytes.data() + pos, n);
    pos += n + 1;
    return true;
  }
};
}  // namespace

// Integer 65 and text "65" are different keys, and so are a null text and an empty one.
bool Object::sameKey(const Object& o) const {
  if (isInt != o.isInt) return false;
  if (isInt) return intKey == o.intKey;
  return hasText == o.hasText && textKey == o.textKey;
}

HashTablePure::HashTablePure(int64_t expectedKeys) {
  // 10 expected keys give 2 x floor(16.5) = 32 buckets, which double only at the 25th entry.
  int64_t b = 2 * static_cast<int64_t>(std::floor(1.5 * static_cast<double>(expectedKeys + 1)));
  if (b < 2) b = 2;
  if (b > kMaxBuckets) b = kMaxBuckets;
  table_.assign(static_cast<size_t>(b), nullptr);
}

HashTablePure::~HashTablePure() {
  for (Object* head : table_)
    while (head) {
      Object* next = head->next;
      delete head;
      head = next;
    }
}

int32_t HashTablePure::bucketOfInt(int32_t key, int32_t buckets) {
  return scaled(static_cast<double>(key), buckets);
}

int32_t HashTablePure::bucketOfText(const char* text, int32_t buckets) {
  if (!text) return scaled(0, buckets);
  const size_t length = std::strlen(text);
  double h = 0;
  // Blanks are left out, so "ab" and "a b" share a bucket and only sameKey tells them apart; "ab"
  // gives 98 + 1.3 x 97 = 224.1.
  auto add = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < length; ++i) {
      auto c = static_cast<signed char>(text[i]);
      if (c == ' ') continue;
      h = std::abs(static_cast<int>(c)) + 1.3 * h;
    }
  };
  if (length <= 30) {
    add(0, length);
  } else {
    // Long texts: the first ten bytes, ten from the middle and the last ten.
    add(0, 10);
    // For 31 bytes m is 10, so bytes 10-19 and 21-30 follow the first ten; the three windows never
    // overlap.
    size_t m = std::max<size_t>(static_cast<size_t>(std::floor((length - 10) * 0.5)), 10);
    add(m, m + 10);
    add(std::max(length - 10, m + 10), length);
  }
  return scaled(h, buckets);
}

int32_t HashTablePure::bucketOf(const Object& e) const {
  return e.isInt ? bucketOfInt(e.intKey, buckets())
                 : bucketOfText(e.hasText ? e.textKey.c_str() : nullptr, buckets());
}

Object* HashTablePure::insert(Object* entry) {
  int32_t b = bucketOf(*entry);
  entry->next = table_[b];
  table_[b] = entry;
  ++count_;
  if (count_ > buckets() * kLoadFactor && static_cast<int64_t>(buckets()) * 2 <= kMaxBuckets) grow();
  return entry;
}

void HashTablePure::grow() {
  std::vector<Object*> old(table_.size() * 2, nullptr);
  // The swap comes first because bucketOf reads the size of table_, which must already be doubled.
  // Relinking at the head reverses entries that stay together: A, B becomes B, A.
  old.swap(table_);
  for (Object* head : old)
    while (head) {
      Object* next = head->next;
      int32_t b = bucketOf(*head);
      head->next = table_[b];
      table_[b] = head;
      head = next;
    }
}

Object* HashTablePure::find(const Object& probe) const {
  for (Object* e = table_[bucketOf(probe)]; e; e = e->next)
    if (e->sameKey(probe)) return e;
  return nullptr;
}

// The table takes over the entry in either case, linking it in or deleting it, so callers must go
// on with the returned pointer.
Object* HashTablePure::addOne(Object* entry) {
  if (Object* present = find(*entry)) {
    delete entry;
    return present;
  }
  return insert(entry);
}

Object* HashTablePure::setContent(Object* entry) {
  if (Object* present = find(*entry)) {
    present->content = entry->content;
    delete entry;
    return present;
  }
  return insert(entry);
}

void HashTablePure::removeOne(const Object& probe, int32_t* content) {
  // link addresses the pointer that leads to the current entry, so head and inner entries are
  // unlinked alike. With contents 5 and 7 under the key, a request for 9 removes nothing and hands
  // back 7.
  Object** link = &table_[bucketOf(probe)];
  bool met = false;
  int32_t last = 0;
  for (; *link; link = &(*link)->next) {
    Object* e = *link;
    if (!e->sameKey(probe)) continue;
    met = true;
    last = e->content;
    if (!content || e->content == *content) {
      *link = e->next;
      if (content) *content = e->content;
      delete e;
      --count_;
      return;
    }
  }
  if (content) *content = met ? last : 0;
}

std::vector<const Object*> HashTablePure::all() const {
  std::vector<const Object*> list;
  list.reserve(static_cast<size_t>(count_));
  for (Object* head : table_)
    for (Object* e = head; e; e = e->next) list.push_back(e);
  return list;
}

std::vector<std::pair<int32_t, int32_t>> HashTablePure::positions() const {
  std::vector<std::pair<int32_t, int32_t>> list;
  for (int32_t b = 0; b < buckets(); ++b) {
    int32_t i = 0;
    for (Object* e = table_[b]; e; e = e->next) list.emplace_back(b, i++);
  }
  return list;
}

void HashTablePure::checkCount(int32_t met) const {
  if (met == count_) return;
  char text[128];
  std::snprintf(text, sizeof text, "dump_to_restart: counter(%d)!=実際数(%d)", count_, met);
  platform::msgBox(text, platform::vbOKOnly, "HashTablePure");
  std::exit(1);
}

bool HashTablePure::dump(const std::string& path) const {
  std::string out;
  put(out, buckets());
  put(out, count_);
  int32_t met = 0;
  for (int32_t b = 0; b < buckets(); ++b) {
    if (!table_[b]) continue;
    int32_t length = 0;
    for (Object* e = table_[b]; e; e = e->next) ++length;
    put(out, b);
    put(out, length);
    for (Object* e = table_[b]; e; e = e->next, ++met) {
      put(out, e->content);
      put(out, static_cast<uint8_t>(e->isInt ? 1 : 0));
      // A null text is written as one blank, which reloads as a text but still belongs to bucket
      // 0, since blanks add nothing to the hash.
      if (e->isInt) put(out, e->intKey);
      else if (e->hasText) out.append(e->textKey.c_str(), e->textKey.size() + 1);
      else out.append(" ", 2);
    }
  }
  // Checked before the file is opened, so a wrong count ends the process with an earlier restart
  // file untouched.
  checkCount(met);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

HashTablePure* HashTablePure::load(const std::string& path, bool& missing) {
  std::ifstream file(path, std::ios::binary);
  missing = !file;
  if (missing) return nullptr;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Reader in{bytes};
  int32_t buckets = 0, count = 0;
  // Two successful reads prove at least 8 bytes, so the subtraction below cannot wrap; a 20-byte
  // file allows at most 2 entries.
  if (!in.i32(buckets) || !in.i32(count)) return nullptr;
  // Every entry takes at least six bytes of the file.
  if (buckets <= 0 || buckets > kMaxBuckets || count < 0 ||
      static_cast<size_t>(count) > (bytes.size() - 8) / 6)
    return nullptr;
  auto* table = new HashTablePure();
  table->table_.assign(static_cast<size_t>(buckets), nullptr);
  bool ok = true;
  while (ok && table->count_ < count) {
    int32_t b = 0, length = 0;
    // Each bucket's chain comes once, whole (as dump writes it).
    ok = in.i32(b) && in.i32(length) && b >= 0 && b < buckets && length > 0 &&
         length <= count - table->count_ && !table->table_[b];
    // Entries are appended at the tail to keep the file's order; insert would reverse the chain
    // and might grow the table.
    Object* tail = nullptr;
    for (int32_t i = 0; ok && i < length; ++i) {
      int32_t content = 0, key = 0;
      uint8_t kind = 0;
      std::string text;
      ok = in.i32(content) && in.u8(kind) && kind <= 1 && (kind == 1 ? in.i32(key) : in.text(text));
      if (!ok) break;
      Object* e = kind == 1 ? new Object(content, key) : new Object(content, text.c_str());
      if (tail) tail->next = e;
      else table->table_[b] = e;
      tail = e;
      ++table->count_;
    }
  }
  if (!ok) {
    // Each entry is linked as soon as it is made, so the destructor also frees a half-read table.
    delete table;
    return nullptr;
  }
  return table;
}

}  // namespace hashplug
