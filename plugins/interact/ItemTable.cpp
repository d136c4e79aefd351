/*
 * Finds or creates the single item for a column and value through a chained hash table that owns
 * both links and items. Growth moves links between buckets but never the items, so the item
 * pointers held as parents or row items stay valid. It does change the bucket order, and with it
 * the order of equally rated rules.
 */
#include "plugins/interact/ItemTable.h"

#include <cmath>
#include <cstdlib>

namespace interact {

Hashtable::Hashtable(int exponent) {
  size_t size = size_t{1} << (exponent > 1 ? exponent - 1 : 0);
  buckets_.assign(size * 2, nullptr);
}

Hashtable::~Hashtable() {
  for (VItemChain* head : buckets_)
    while (head) {
      VItemChain* next = head->next;
      delete head;
      head = next;
    }
}

size_t Hashtable::bucket_of(const std::string& value, int column, size_t buckets) {
  double h = static_cast<double>(column) * 100 + static_cast<double>(value.size());
  // Column 2 with value "5" starts at 201, becomes 201 x 10 + 5 = 2015, and times the factor is
  // 1229.8349; the fraction picks bucket 6839 of 8,192.
  for (char ch : value) h = h * 10 + (std::abs(static_cast<int>(static_cast<signed char>(ch))) - 48);
  h *= 0.610339887;
  // Long values run the number beyond the range of a double: such values keep
  // no fraction and share bucket 0, as the very large finite ones do.
  if (!std::isfinite(h)) return 0;
  const auto bucket = static_cast<size_t>((h - std::floor(h)) * static_cast<double>(buckets));
  return bucket < buckets ? bucket : buckets - 1;
}

VItem* Hashtable::find(const std::string& value, int column) const {
  for (VItemChain* e = buckets_[bucket_of(value, column, buckets_.size())]; e; e = e->next)
    if (e->item->column == column && e->item->value == value) return e->item.get();
  return nullptr;
}

VItem* Hashtable::find_or_insert(const std::string& value, int column) {
  if (VItem* found = find(value, column)) return found;
  auto* entry = new VItemChain;
  entry->item = std::make_unique<VItem>(column, value);
  VItem* item = entry->item.get();
  // head refers into buckets_, so the entry is linked before grow replaces that vector. With 8,192
  // buckets the 6,145th entry triggers growth.
  VItemChain*& head = buckets_[bucket_of(value, column, buckets_.size())];
  entry->next = head;
  head = entry;
  ++entries_;
  if (static_cast<double>(entries_) > kLoadFactor * static_cast<double>(buckets_.size())) grow();
  return item;
}

void Hashtable::grow() {
  std::vector<VItemChain*> larger(buckets_.size() * 2, nullptr);
  for (VItemChain* head : buckets_)
    for (VItemChain* e = head; e;) {
      VItemChain* next = e->next;
      // The new size is passed explicitly because buckets_ keeps the old one until the swap.
      VItemChain*& to = larger[bucket_of(e->item->value, e->item->column, larger.size())];
      e->next = to;
      to = e;
      e = next;
    }
  buckets_.swap(larger);
}

std::vector<VItem*> Hashtable::in_bucket_order() const {
  std::vector<VItem*> items;
  items.reserve(entries_);
  for (VItemChain* head : buckets_)
    for (VItemChain* e = head; e; e = e->next) items.push_back(e->item.get());
  return items;
}

}  // namespace interact
