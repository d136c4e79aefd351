#pragma once
// The shape the library's collections share: an ordered list of object
// references counted from 1, with Count, Item, Add, Remove, Clear and an
// enumerator over a snapshot of the entries.  Null entries are allowed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bnengine/com/ComObject.h"
#include "bnengine/com/MessageTable.h"
#include "platform/automation/EnumVariant.h"

namespace cvapi {

namespace detail {

// What an optional Index argument holds.
struct CollectionIndex {
  enum Kind { Omitted, Integer, Object, Other } kind = Omitted;
  int32_t number = 0;            // Integer: a 16- or 32-bit integer
  automation::ObjectPtr object;  // Object: the reference (may be null)
};
CollectionIndex classifyIndex(const automation::Variant& index);

// The object reference a late-bound argument holds (null for an omitted
// one); any other kind of value is the type-mismatch error.
automation::ObjectPtr objectArgument(const automation::Variant& v);
[[noreturn]] void wrongItemType();

// The object of class C a late-bound argument holds, or null; an object of
// another class is the type-mismatch error.
template <class C>
std::shared_ptr<C> typedObject(const automation::Variant& v) {
  automation::ObjectPtr obj = objectArgument(v);
  std::shared_ptr<C> typed = std::dynamic_pointer_cast<C>(obj);
  if (obj && !typed) wrongItemType();
  return typed;
}

}  // namespace detail

template <class T>
class ComCollection : public ComObject {
 public:
  using ItemPtr = std::shared_ptr<T>;

  HRESULT get_Count(int32_t* count) const {
    *count = static_cast<int32_t>(items_.size());
    return S_OK;
  }

  // Entry index (1 to Count).
  HRESULT Item(int32_t index, ItemPtr* item) const {
    if (index < 1 || index > static_cast<int32_t>(items_.size()))
      return outOfBounds(std::to_string(index));
    *item = items_[static_cast<size_t>(index - 1)];
    return S_OK;
  }

  // Appends item, or inserts it before entry n (a 16- or 32-bit integer
  // 1 to Count) or before the first entry that is the object Index.
  HRESULT Add(const ItemPtr& item, const automation::Variant& index = {}) {
    detail::CollectionIndex at = detail::classifyIndex(index);
    switch (at.kind) {
      case detail::CollectionIndex::Omitted:
        items_.push_back(item);
        return S_OK;
      case detail::CollectionIndex::Integer:
        if (at.number < 1 || at.number > static_cast<int32_t>(items_.size()))
          return outOfBounds(std::to_string(at.number));
        items_.insert(items_.begin() + (at.number - 1), item);
        return S_OK;
      case detail::CollectionIndex::Object:
        for (auto it = items_.begin(); it != items_.end(); ++it)
          if (identity(*it) == at.object.get()) {
            items_.insert(it, item);
            return S_OK;
          }
        return outOfBounds("-1");
      default:
        return outOfBounds("-1");
    }
  }

  // Removes the last entry (none on an empty collection), entry n, or the
  // entries the object Index stands for (removeObject).
  HRESULT Remove(const automation::Variant& index = {}) {
    detail::CollectionIndex at = detail::classifyIndex(index);
    switch (at.kind) {
      case detail::CollectionIndex::Omitted:
        if (!items_.empty()) items_.pop_back();
        return S_OK;
      case detail::CollectionIndex::Integer:
        if (at.number < 1 || at.number > static_cast<int32_t>(items_.size()))
          return outOfBounds(std::to_string(at.number));
        items_.erase(items_.begin() + (at.number - 1));
        return S_OK;
      case detail::CollectionIndex::Object:
        return removeObject(at.object);
      default:
        return outOfBounds("-1");
    }
  }

  HRESULT Clear() {
    items_.clear();
    return S_OK;
  }

  // A new enumerator over the entries as they are now; a null entry has no
  // object to give (error 107).
  HRESULT get__NewEnum(std::shared_ptr<automation::EnumVariant>* out) const {
    std::vector<automation::Variant> entries;
    entries.reserve(items_.size());
    for (const ItemPtr& item : items_) {
      if (!item) return fail(E_NOINTERFACE, kMsgQueryInterfaceFailed);
      entries.emplace_back(item);
    }
    *out = std::make_shared<automation::EnumVariant>(std::move(entries));
    return S_OK;
  }

  const std::vector<ItemPtr>& items() const { return items_; }

 protected:
  explicit ComCollection(const ComClass& cls) : ComObject(cls) {
    using automation::Args;
    using automation::Variant;
    property("Count", [this] { return Variant(static_cast<int32_t>(items_.size())); });
    method("Item", [this](Args& a) {
      ItemPtr item;
      check(Item(a[0].toLong(), &item));
      return Variant(item);
    }, {"lIndex"});
    method("Add", [this](Args& a) {
      check(Add(detail::typedObject<T>(a[0]), a[1]));
      return Variant();
    }, {"pItem", "Index"});
    method("Remove", [this](Args& a) {
      check(Remove(a[0]));
      return Variant();
    }, {"Index"});
    method("Clear", [this](Args&) {
      check(Clear());
      return Variant();
    });
    property("_NewEnum", [this] {
      std::shared_ptr<automation::EnumVariant> e;
      check(get__NewEnum(&e));
      return Variant(e);
    });
  }

  // Remove with an object as Index.
  virtual HRESULT removeObject(const automation::ObjectPtr& object) = 0;

  HRESULT outOfBounds(std::string_view index) const {
    return fail(E_INVALIDARG, kMsgIndexOutOfBounds, {index});
  }
  static const automation::Object* identity(const ItemPtr& p) { return p.get(); }

  std::vector<ItemPtr> items_;
};

}  // namespace cvapi
