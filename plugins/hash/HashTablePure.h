#pragma once
// HashTablePure: a chained hash table from keys (texts or 32-bit integers) to
// 32-bit contents, with a binary restart file that keeps the number of buckets
// and every entry's bucket and chain position.
#include <cstdint>
#include <string>
#include <vector>

namespace hashplug {

class Object {
 public:
  Object(int32_t content, int32_t intKey) : content(content), isInt(true), intKey(intKey) {}
  Object(int32_t content, const char* text)
      : content(content), isInt(false), hasText(text != nullptr), textKey(text ? text : "") {}
  virtual ~Object() = default;

  bool sameKey(const Object& other) const;

  int32_t content;
  bool isInt;
  bool hasText = false;  // a text entry made from a null text has none
  int32_t intKey = 0;
  std::string textKey;
  Object* next = nullptr;
};

class HashTablePure {
 public:
  static constexpr double kLoadFactor = 0.75;

  // A table sized for n keys: 2 x floor(1.5 x (n + 1)) buckets.
  explicit HashTablePure(int64_t expectedKeys);
  virtual ~HashTablePure();
  HashTablePure(const HashTablePure&) = delete;
  HashTablePure& operator=(const HashTablePure&) = delete;

  static int32_t bucketOfInt(int32_t key, int32_t buckets);
  static int32_t bucketOfText(const char* text, int32_t buckets);

  // Inserts at the head of the key's chain (a key may be present twice).
  Object* insert(Object* entry);
  // The first entry with the same kind and an equal key, or null.
  Object* find(const Object& probe) const;
  // Inserts when absent; a present key keeps its content.
  Object* addOne(Object* entry);
  // Sets the content of the key, inserting it when absent.
  Object* setContent(Object* entry);
  // Removes the first entry of the key whose content equals *content (the
  // first entry of the key when content is null); *content then receives the
  // removed content, else the content of the last entry of the key met, else 0.
  void removeOne(const Object& probe, int32_t* content);

  int32_t buckets() const { return static_cast<int32_t>(table_.size()); }
  int32_t entries() const { return count_; }
  // The entries bucket by bucket, each chain from its head.
  std::vector<const Object*> all() const;
  // The bucket index and chain position of every entry, in the order of all().
  std::vector<std::pair<int32_t, int32_t>> positions() const;

  // Writes the restart file; false when it cannot be created.  A count that
  // differs from the entries found ends the process (message, exit 1).
  bool dump(const std::string& path) const;
  // Reads a restart file; null when it is missing, short or inconsistent.
  static HashTablePure* load(const std::string& path, bool& missing);

  // Message box titled "HashTablePure" and exit(1) when the entries met do not
  // match the count.
  void checkCount(int32_t met) const;

 private:
  HashTablePure() = default;
  int32_t bucketOf(const Object& entry) const;
  void grow();

  std::vector<Object*> table_;
  int32_t count_ = 0;
};

}  // namespace hashplug
