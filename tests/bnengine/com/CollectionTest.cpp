// The attribute collection and the node list: the same cases run on both.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bnengine/com/AttributeCollection.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/NodeCollection.h"
#include "platform/automation/Automation.h"
#include "tests/bnengine/com/StandInNode.h"

using namespace cvapi;
using automation::Variant;

namespace {

// Tells the shared fixture what differs between the two lists: the classes, how to make a named
// item, how to read its name and which source its errors carry. NodeList offers the same members,
// and a further list would need them too.
struct AttributeList {
  using Collection = CAttributeCollection;
  using Item = CAttribute;
  static constexpr const char* source = "CVAPI.AttributeCollection.1";
  static std::shared_ptr<Item> make(const std::string& name) {
    auto a = std::make_shared<CAttribute>();
    a->Init(name, "v");
    return a;
  }
  // A null entry reads as "null", so that entries() can show where it stands.
  static std::string name(const std::shared_ptr<Item>& a) { return a ? a->key() : "null"; }
};

struct NodeList {
  using Collection = CNodeCollection;
  using Item = INode;
  static constexpr const char* source = "CVAPI.NodeCollection.1";
  static std::shared_ptr<Item> make(const std::string& name) { return std::make_shared<test::StandInNode>(name); }
  static std::string name(const std::shared_ptr<Item>& n) {
    std::string s = "null";
    if (n) n->get_Name(&s);
    return s;
  }
};

enum class Op { Item, Add, Remove };

// One call on the collection [x, y, z].  The index is a value, or the
// item named by `object` ("q" is an object the collection does not hold).
struct Case {
  const char* what;
  Op op;
  Variant index;
  const char* object;
  const char* after;  // the entries afterwards, or nullptr when it fails
  const char* error;  // the error text when it fails
};

// Both lists run the same tests through L. Names from this base depend on the template parameter,
// so the test bodies must write this-> or TestFixture:: to reach them.
template <class L>
class Collections : public ::testing::Test {
 protected:
  using ItemPtr = std::shared_ptr<typename L::Item>;

  // The list starts as [x, y, z]. "a" is the item the cases add, and "q" is a stranger that never
  // enters the list.
  void SetUp() override {
    for (const char* n : {"x", "y", "z"}) {
      items[n] = L::make(n);
      list->Add(items[n]);
    }
    items["a"] = L::make("a");
    items["q"] = L::make("q");
  }

  // Joins the names with commas, as in "x,y,z", so one comparison checks both the contents and
  // their order.
  std::string entries() const {
    std::string s;
    for (const ItemPtr& i : list->items()) s += (s.empty() ? "" : ",") + L::name(i);
    return s;
  }

  std::shared_ptr<typename L::Collection> list = std::make_shared<typename L::Collection>();
  // Holds a second reference to each item, so the same objects can be put back after Clear and
  // compared by identity.
  std::map<std::string, ItemPtr> items;
};

using Lists = ::testing::Types<AttributeList, NodeList>;
TYPED_TEST_SUITE(Collections, Lists);

}  // namespace

TYPED_TEST(Collections, PositionsAndIndexKinds) {
  // Positions count from 1, and Add inserts before the position given: "a" at 2 makes x,a,y,z.
  // Count + 1 is refused even for Add; appending means leaving the index out. An index of another
  // kind, such as text, a double or a Boolean, or an object that is not found, is reported as -1.
  const Case cases[] = {
      {"item 0", Op::Item, int32_t{0}, nullptr, nullptr, "index 0 is out of bounds."},
      {"item count + 1", Op::Item, int32_t{4}, nullptr, nullptr, "index 4 is out of bounds."},
      {"item 3", Op::Item, int32_t{3}, nullptr, "x,y,z", nullptr},
      {"append", Op::Add, Variant(), nullptr, "x,y,z,a", nullptr},
      {"add at 1", Op::Add, int16_t{1}, nullptr, "a,x,y,z", nullptr},
      {"add at 2 (32-bit)", Op::Add, int32_t{2}, nullptr, "x,a,y,z", nullptr},
      {"add at 2 (16-bit)", Op::Add, int16_t{2}, nullptr, "x,a,y,z", nullptr},
      {"add at 3", Op::Add, int32_t{3}, nullptr, "x,y,a,z", nullptr},
      {"add at count + 1", Op::Add, int16_t{4}, nullptr, nullptr, "index 4 is out of bounds."},
      {"add at 0", Op::Add, int32_t{0}, nullptr, nullptr, "index 0 is out of bounds."},
      {"add at -2", Op::Add, int32_t{-2}, nullptr, nullptr, "index -2 is out of bounds."},
      {"add before object", Op::Add, Variant(), "z", "x,y,a,z", nullptr},
      {"add before a stranger", Op::Add, Variant(), "q", nullptr, "index -1 is out of bounds."},
      {"add at text", Op::Add, "2", nullptr, nullptr, "index -1 is out of bounds."},
      {"add at double", Op::Add, 2.0, nullptr, nullptr, "index -1 is out of bounds."},
      {"add at Boolean", Op::Add, true, nullptr, nullptr, "index -1 is out of bounds."},
      {"remove last", Op::Remove, Variant(), nullptr, "x,y", nullptr},
      {"remove 1", Op::Remove, int16_t{1}, nullptr, "y,z", nullptr},
      {"remove 3", Op::Remove, int32_t{3}, nullptr, "x,y", nullptr},
      {"remove 4", Op::Remove, int32_t{4}, nullptr, nullptr, "index 4 is out of bounds."},
      {"remove 0", Op::Remove, int16_t{0}, nullptr, nullptr, "index 0 is out of bounds."},
      {"remove by text", Op::Remove, "x", nullptr, nullptr, "index -1 is out of bounds."},
      {"remove by double", Op::Remove, 1.0, nullptr, nullptr, "index -1 is out of bounds."},
      {"remove object", Op::Remove, Variant(), "y", "x,z", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& list = this->list;
    // Earlier cases may have changed the list, so each one starts again from the same three
    // objects.
    list->Clear();
    for (const char* n : {"x", "y", "z"}) list->Add(this->items[n]);
    clearErrorInfo();
    // A named object takes precedence over the value column. In rows with neither, the empty
    // Variant acts like an index left out.
    Variant index = c.object ? Variant(automation::ObjectPtr(this->items[c.object])) : c.index;
    HRESULT hr = S_OK;
    switch (c.op) {
      case Op::Item: {
        typename TestFixture::ItemPtr got;
        // Item takes a plain integer and not a Variant, so its rows must hold a number.
        hr = list->Item(c.index.toLong(), &got);
        // Position 3 is the one Item row that succeeds, hence the fixed "z". A new succeeding row
        // for another position would need its own expected item.
        if (c.after) {
          EXPECT_EQ(got, this->items["z"]);
        }
        break;
      }
      case Op::Add: hr = list->Add(this->items["a"], index); break;
      case Op::Remove: hr = list->Remove(index); break;
    }
    // The information is gone once taken, so it is read once here for both branches.
    std::optional<ErrorInfo> info = takeErrorInfo();
    if (c.after) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(this->entries(), c.after);
      EXPECT_FALSE(info.has_value());
    } else {
      EXPECT_EQ(hr, E_INVALIDARG);
      // A refused call must leave the list as it was.
      EXPECT_EQ(this->entries(), "x,y,z");
      // A failed ASSERT leaves the whole test, so the rows after it would not run; the next lines
      // read info and need it to be set.
      ASSERT_TRUE(info.has_value());
      EXPECT_EQ(info->description, c.error);
      EXPECT_EQ(info->source, TypeParam::source);
    }
  }
}

TYPED_TEST(Collections, ItemsAreSharedAndNullsAreKept) {
  typename TestFixture::ItemPtr got;
  ASSERT_EQ(this->list->Item(2, &got), S_OK);
  EXPECT_EQ(got, this->items["y"]);  // the very object, not a copy

  // A null entry is kept, counts as the same as a null index object, and
  // leaves the enumerator nothing to give.
  EXPECT_EQ(this->list->Add(nullptr, int32_t{2}), S_OK);
  EXPECT_EQ(this->entries(), "x,null,y,z");
  // A null object is not the same as no index: it is searched for like any other object, finds the
  // null entry at position 2, and "a" goes in before it instead of at the end.
  EXPECT_EQ(this->list->Add(this->items["a"], Variant(automation::ObjectPtr())), S_OK);
  EXPECT_EQ(this->entries(), "x,a,null,y,z");
  std::shared_ptr<automation::EnumVariant> e;
  // One null entry is enough for no enumerator to be given at all, although x, a, y and z could be
  // listed.
  EXPECT_EQ(this->list->get__NewEnum(&e), E_NOINTERFACE);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(takeErrorInfo()->description, "QueryInterface operation failed.");
}

TYPED_TEST(Collections, EnumeratorKeepsTheEntriesOfItsTime) {
  std::shared_ptr<automation::EnumVariant> e;
  ASSERT_EQ(this->list->get__NewEnum(&e), S_OK);
  // The enumerator was made before the list is emptied and must still give all three entries, so
  // it cannot be reading from the list itself.
  EXPECT_EQ(this->list->Clear(), S_OK);
  int32_t count = -1;
  this->list->get_Count(&count);
  EXPECT_EQ(count, 0);

  std::vector<Variant> got;
  // next appends to the vector: two entries here and the last one from the call below make three.
  EXPECT_TRUE(e->next(2, got));
  // Asking for more than remains returns false but still hands over what is left.
  EXPECT_FALSE(e->next(5, got));  // only one left
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(got[i].toObject(), automation::ObjectPtr(this->items[std::string(1, "xyz"[i])]));
  e->reset();
  std::vector<Variant> again;
  // After the reset, skipping x and y leaves z as the next entry, which is got[2] from the first
  // pass.
  EXPECT_TRUE(e->skip(2));
  EXPECT_TRUE(e->next(1, again));
  EXPECT_EQ(again[0], got[2]);
}

TYPED_TEST(Collections, RemoveWithoutIndexOnAnEmptyListChangesNothing) {
  this->list->Clear();
  // On a filled list the same call takes off the last entry; with none left it is a successful
  // no-op and reports nothing.
  EXPECT_EQ(this->list->Remove(), S_OK);
  EXPECT_EQ(this->entries(), "");
  EXPECT_FALSE(takeErrorInfo().has_value());
}

TYPED_TEST(Collections, LateBoundFaceRaisesTheResultCode) {
  automation::ObjectPtr obj = this->list;
  EXPECT_EQ(automation::get(obj, "count").toLong(), 3);
  // A 16-bit index is accepted late-bound as well, and the result is the entry itself.
  EXPECT_EQ(automation::call(obj, "Item", {int16_t{2}}).toObject(), automation::ObjectPtr(this->items["y"]));
  automation::call(obj, "Add", {Variant(automation::ObjectPtr(this->items["a"])), int16_t{1}});
  EXPECT_EQ(this->entries(), "a,x,y,z");
  try {
    automation::call(obj, "Remove", {int32_t{9}});
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    // This is E_INVALIDARG, 0x80070057, read as a signed 32-bit number.
    EXPECT_EQ(e.number(), -2147024809);
    EXPECT_STREQ(e.what(), "index 9 is out of bounds.");
  }
  EXPECT_FALSE(takeErrorInfo().has_value());  // taken by the call

  // "For Each": the enumerator's Next gives the entries in order.
  automation::ObjectPtr e = automation::get(obj, "_NewEnum").toObject();
  Variant first = automation::call(e, "Next", {int32_t{2}});
  ASSERT_EQ(first.array().size(), 2u);
  // The array counts from 0, unlike the list's positions. The list is now a,x,y,z, so Next(2)
  // gives a and x, and element 1 is x.
  EXPECT_EQ(first.array().at(1).toObject(), automation::ObjectPtr(this->items["x"]));

  // An object of another class is not an entry.
  auto stranger = std::make_shared<CAttributeCollection>();
  try {
    automation::call(obj, "Add", {Variant(stranger)});
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    // An object of the wrong class gives a type mismatch, not the E_INVALIDARG of a bad index, and
    // the list stays unchanged.
    EXPECT_EQ(e.number(), automation::kTypeMismatch);
  }
  EXPECT_EQ(this->entries(), "a,x,y,z");
}

TEST(AttributeCollection, RemoveByObjectRemovesEveryEqualAttribute) {
  auto list = std::make_shared<CAttributeCollection>();
  auto make = [](const char* k, const char* v) {
    auto a = std::make_shared<CAttribute>();
    a->Init(k, v);
    return a;
  };
  auto k1 = make("k", "1"), other = make("k", "2"), k1again = make("k", "1"), j1 = make("j", "1");
  for (auto& a : {k1, other, k1again, j1}) list->Add(a);
  // A separate object with the same key and value, so a match can only come from comparing
  // contents. "other" shares the key alone and j1 the value alone, and both must stay.
  auto equal = make("k", "1");  // neither item itself
  EXPECT_EQ(list->Remove(Variant(equal)), S_OK);
  ASSERT_EQ(list->items().size(), 2u);
  EXPECT_EQ(list->items()[0], other);
  EXPECT_EQ(list->items()[1], j1);
  // The node list treats this differently: there an object that is not found is an error with
  // index -1.
  EXPECT_EQ(list->Remove(Variant(make("none", "x"))), S_OK);  // none matching is no error
  EXPECT_EQ(list->items().size(), 2u);
}

TEST(NodeCollection, RemoveByObjectRemovesOnlyTheFirstSameNode) {
  auto list = std::make_shared<CNodeCollection>();
  auto y = std::make_shared<test::StandInNode>("y");
  // Stands before y in the list, so a comparison by name would remove it first.
  auto twin = std::make_shared<test::StandInNode>("y");  // equal name, another object
  auto x = std::make_shared<test::StandInNode>("x");
  // y is in the list twice. Removing it takes the entry at position 2 and leaves twin, x, y.
  for (auto& n : std::vector<std::shared_ptr<INode>>{twin, y, x, y}) list->Add(n);
  EXPECT_EQ(list->Remove(Variant(automation::ObjectPtr(y))), S_OK);
  ASSERT_EQ(list->items().size(), 3u);
  EXPECT_EQ(list->items()[0], twin);
  EXPECT_EQ(list->items()[1], x);
  EXPECT_EQ(list->items()[2], y);
  auto stranger = std::make_shared<test::StandInNode>("s");
  // A node the list does not hold is refused, whereas the attribute list accepts an object that
  // matches nothing.
  EXPECT_EQ(list->Remove(Variant(automation::ObjectPtr(stranger))), E_INVALIDARG);
  EXPECT_EQ(takeErrorInfo()->description, "index -1 is out of bounds.");
  EXPECT_EQ(list->items().size(), 3u);
}
