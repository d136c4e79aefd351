#pragma once
// The counted items of an interactive-rule run: one VItem per (column, value)
// in a chained hash table whose bucket order is the order in which rules of
// equal rank are written.
#include <memory>
#include <string>
#include <vector>

namespace interact {

struct VItem {
  VItem(int column, std::string value) : column(column), value(std::move(value)) {}
  virtual ~VItem() = default;

  int column;  // 0-based
  std::string value;
  int count = 0;     // transactions where the premise holds and the item occurs
  int hitCount = 0;  // of those, where the conclusion holds too
  VItem* parent = nullptr;
  int lastTransaction = -1;
  double conviction = 0, lift = 0, confidence = 0, support = 0;
  bool inRule = false;
  bool excluded = false;
};

struct VItemChain {
  virtual ~VItemChain() = default;
  std::unique_ptr<VItem> item;
  VItemChain* next = nullptr;
};

class Hashtable {
 public:
  static constexpr double kLoadFactor = 0.75;

  // 2^(exponent - 1) buckets, doubled once: 8,192 for the exponent 13.
  explicit Hashtable(int exponent = 13);
  virtual ~Hashtable();
  Hashtable(const Hashtable&) = delete;
  Hashtable& operator=(const Hashtable&) = delete;

  // The bucket of a value in a column for a table of `buckets` buckets.
  static size_t bucket_of(const std::string& value, int column, size_t buckets);

  VItem* find(const std::string& value, int column) const;
  // The item, inserted at the head of its bucket when it is new.
  VItem* find_or_insert(const std::string& value, int column);

  size_t entries() const { return entries_; }
  size_t bucket_count() const { return buckets_.size(); }
  // Every item: buckets in order, each chain from its head.
  std::vector<VItem*> in_bucket_order() const;

 private:
  void grow();

  std::vector<VItemChain*> buckets_;
  size_t entries_ = 0;
};

}  // namespace interact
