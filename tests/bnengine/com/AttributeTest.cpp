// Attributes, and the attribute members of their owners in both modes: on an
// engine object's map (Network, Node, CPTable) and on the System's own map.
#include <gtest/gtest.h>

#include <string>

#include "bnengine/com/AttributeCollection.h"
#include "bnengine/com/AttributeOwner.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/core/BayesianNet.h"
#include "platform/automation/Automation.h"

using namespace cvapi;
using automation::Variant;
using Map = AttributeOwner::AttributeMap;

namespace {

// The map comes in from outside, so one class serves both modes and a test can look into the map
// behind the members' backs. The pointer is not owned: the map must outlive the owner, and nullptr
// makes an owner whose attribute members have no map to work on.
class TestOwner : public ComObject, public AttributeOwner {
 public:
  // The mode picks the class identity as well, which decides the source named in reported errors.
  // ComObject has to stay the first base, because comClass() is called while AttributeOwner, the
  // second base, is being initialised.
  TestOwner(AttributeMode mode, Map* map)
      : ComObject(mode == AttributeMode::System ? kSystemClass : kNetworkClass),
        AttributeOwner(comClass(), mode),
        map_(map) {
    // The late-bound cases below reach Attribute, Attributes and RemoveAttribute by name, so the
    // members have to be registered on this object first.
    addAttributeMembers(*this);
  }
  Map* attributeMap() override { return map_; }
  Map* map_;
};

std::shared_ptr<CAttribute> attribute(const std::string& k, const std::string& v) {
  auto a = std::make_shared<CAttribute>();
  a->Init(k, v);
  return a;
}

// Items stay in the order given, repeated keys included, so a test can hand over the same key
// twice and see which value wins.
std::shared_ptr<CAttributeCollection> collection(std::initializer_list<std::shared_ptr<CAttribute>> items) {
  auto c = std::make_shared<CAttributeCollection>();
  for (const auto& a : items) c->Add(a);
  return c;
}

}  // namespace

TEST(Attribute, StartsEmptyAndKeepsEveryCharacter) {
  CAttribute a;
  // Both strings start non-empty, so reading "" proves that the getters wrote to them.
  std::string k = "x", v = "x";
  a.get_Key(&k);
  a.get_Value(&v);
  EXPECT_EQ(k, "");
  EXPECT_EQ(v, "");
  EXPECT_EQ(a.Init("説明～①", "値 \t\"<&>\""), S_OK);
  a.get_Key(&k);
  a.get_Value(&v);
  EXPECT_EQ(k, "説明～①");
  EXPECT_EQ(v, "値 \t\"<&>\"");

  auto late = std::make_shared<CAttribute>();
  automation::put(late, "key", "位置");
  // The named arguments come value first and in mixed case, yet each lands in its own place. Init
  // also replaces the key put a line earlier.
  automation::call(late, "Init", automation::Args{}.add("val", "(1, 2)").add("Key", "position"));
  EXPECT_EQ(automation::get(late, "Key").toString(), "position");
  EXPECT_EQ(automation::get(late, "VALUE").toString(), "(1, 2)");
}

// Each test on this fixture runs once per mode, against the map that the mode uses.
class OwnerModes : public ::testing::TestWithParam<AttributeMode> {
 protected:
  bool system() const { return GetParam() == AttributeMode::System; }
  bn::BayesianNet net{"net"};
  Map own;
  // The initialiser takes the address of own or of the net's map, so both must be declared above
  // it. Members are destroyed in reverse order, so the fixture lets go of the owner before the map
  // it points to.
  std::shared_ptr<TestOwner> owner =
      std::make_shared<TestOwner>(GetParam(), system() ? &own : &net.attributeMap());
  // This is the very map the owner works on, which lets a test seed or check entries without going
  // through the members under test.
  Map& map() { return system() ? own : net.attributeMap(); }
  std::string source() const { return system() ? "CVAPI.System.1" : "CVAPI.Network.1"; }
};

INSTANTIATE_TEST_SUITE_P(Modes, OwnerModes, ::testing::Values(AttributeMode::Engine, AttributeMode::System),
                         [](const auto& info) {
                           return info.param == AttributeMode::System ? "System" : "Engine";
                         });

TEST_P(OwnerModes, AttributePutAndGet) {
  EXPECT_EQ(owner->put_Attribute("k", "1"), S_OK);
  EXPECT_EQ(owner->put_Attribute("k", "2"), S_OK);
  // An empty key gives S_OK in both modes, even where nothing is stored, so the result code alone
  // does not tell whether the entry was kept.
  EXPECT_EQ(owner->put_Attribute("", "v"), S_OK);
  std::string v = "stale";
  EXPECT_EQ(owner->get_Attribute("k", &v), S_OK);
  EXPECT_EQ(v, "2");
  // An absent key is no error: v, still "2" from the read before, is overwritten with an empty
  // string.
  EXPECT_EQ(owner->get_Attribute("absent", &v), S_OK);
  EXPECT_EQ(v, "");
  // An empty key is stored by the System only.
  EXPECT_EQ(map().count(""), system() ? 1u : 0u);
  if (!system()) {
    EXPECT_EQ(net.attribute("k"), "2");  // the engine object's own map
  }

  // Late-bound: Attribute(Key) = value.
  automation::Args put{"pos", "(1, 2)"};
  // For a property put the new value is the last argument, after the key.
  owner->invoke("attribute", automation::CallKind::PropertyPut, put);
  EXPECT_EQ(automation::get(owner, "Attribute", {"pos"}).toString(), "(1, 2)");
}

TEST_P(OwnerModes, AttributesPutReplacesTheMapOnceEveryItemIsRead) {
  // Seeded directly in the map, so that its absence later shows a replacement and not a merge.
  map()["old"] = "gone";
  // Of the two items with key "k" the later one wins, leaving "2". The empty key is stored in both
  // modes here, unlike with put_Attribute on an engine object.
  EXPECT_EQ(owner->put_Attributes(collection({attribute("k", "1"), attribute("k", "2"), attribute("", "e")})),
            S_OK);
  EXPECT_EQ(map(), (Map{{"", "e"}, {"k", "2"}}));

  // A null collection, or one with a null item, changes nothing.
  EXPECT_EQ(owner->put_Attributes(nullptr), E_INVALIDARG);
  EXPECT_EQ(takeErrorInfo()->source, source());
  auto withNull = collection({attribute("n", "1")});
  withNull->Add(nullptr);
  // The good item "n" stands before the null one. A put that wrote while reading would already
  // have lost the old entries or gained "n" by the time it failed.
  EXPECT_EQ(owner->put_Attributes(withNull), E_INVALIDARG);
  EXPECT_EQ(map(), (Map{{"", "e"}, {"k", "2"}}));
}

TEST_P(OwnerModes, AttributesGetIsASnapshotInKeyOrder) {
  // Put in the order b, a, so that reading a first shows key order and not the order of the puts.
  owner->put_Attribute("b", "2");
  owner->put_Attribute("a", "1");
  std::shared_ptr<CAttributeCollection> got;
  ASSERT_EQ(owner->get_Attributes(&got), S_OK);
  ASSERT_EQ(got->items().size(), 2u);
  EXPECT_EQ(got->items()[0]->key(), "a");
  EXPECT_EQ(got->items()[1]->value(), "2");

  // Changes on either side stay there until the collection is given back.
  got->items()[0]->put_Value("changed");
  owner->put_Attribute("c", "3");
  EXPECT_EQ(got->items().size(), 2u);
  EXPECT_EQ(map().at("a"), "1");
  // Giving the collection back replaces the whole map: "a" takes the changed value, and "c", put
  // after the snapshot was taken, is lost.
  ASSERT_EQ(owner->put_Attributes(got), S_OK);
  EXPECT_EQ(map(), (Map{{"a", "changed"}, {"b", "2"}}));

  std::shared_ptr<CAttributeCollection> again;
  owner->get_Attributes(&again);
  // Each read builds a new collection with new attribute objects, even when the contents are
  // equal.
  EXPECT_NE(again, got);
  EXPECT_NE(again->items()[0], got->items()[0]);
}

TEST_P(OwnerModes, RemoveAttributeByKeyAllOrRefused) {
  owner->put_Attributes(collection({attribute("a", "1"), attribute("b", "2"), attribute("5", "n")}));
  // The map does hold a key "5", so the refusal shows that a number is not turned into text to
  // look for a key.
  EXPECT_EQ(owner->RemoveAttribute(int32_t{5}), E_INVALIDARG);
  std::optional<ErrorInfo> info = takeErrorInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->description, "argument type is invalid.");
  EXPECT_EQ(info->source, source());
  EXPECT_EQ(map().size(), 3u);

  // Removing an absent key succeeds and changes nothing; only the wrong argument type is an error.
  EXPECT_EQ(owner->RemoveAttribute("absent"), S_OK);
  EXPECT_EQ(owner->RemoveAttribute("a"), S_OK);
  EXPECT_EQ(map(), (Map{{"5", "n"}, {"b", "2"}}));
  // Without an argument the call empties the whole map.
  EXPECT_EQ(owner->RemoveAttribute(), S_OK);
  EXPECT_TRUE(map().empty());
}

TEST_P(OwnerModes, LateBoundFaceOfTheMembers) {
  automation::ObjectPtr obj = owner;
  automation::put(obj, "Attributes", Variant(collection({attribute("k", "1"), attribute("k", "2")})));
  EXPECT_EQ(automation::get(obj, "Attribute", {"k"}).toString(), "2");
  automation::ObjectPtr items = automation::get(obj, "Attributes").toObject();
  // Two attributes went in, but they share the key "k", so the map gives back one.
  EXPECT_EQ(automation::get(items, "Count").toLong(), 1);
  try {
    // Late-bound, a failing result code arrives as an exception carrying the code and the reported
    // text.
    automation::call(obj, "RemoveAttribute", {2.5});
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), E_INVALIDARG);
    EXPECT_STREQ(e.what(), "argument type is invalid.");
  }
  try {
    automation::put(obj, "Attributes", Variant(automation::ObjectPtr()));
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), E_INVALIDARG);
  }
  automation::call(obj, "RemoveAttribute");
  EXPECT_TRUE(map().empty());
}

TEST(AttributeOwner, WithoutAMapEveryMemberFails) {
  // The null map stands for an owner with nothing behind it. Each member has to notice that before
  // it reads or writes an entry.
  auto owner = std::make_shared<TestOwner>(AttributeMode::Engine, nullptr);
  std::string v;
  std::shared_ptr<CAttributeCollection> c;
  EXPECT_EQ(owner->get_Attribute("k", &v), E_FAIL);
  EXPECT_EQ(owner->put_Attribute("k", "v"), E_FAIL);
  EXPECT_EQ(owner->get_Attributes(&c), E_FAIL);
  // An empty collection is a valid argument, so the failure can only come from the absent map.
  EXPECT_EQ(owner->put_Attributes(collection({})), E_FAIL);
  EXPECT_EQ(owner->RemoveAttribute(), E_FAIL);
}
