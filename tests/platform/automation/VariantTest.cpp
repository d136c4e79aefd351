/*
 * Pins down the values that automation calls carry: how a Variant converts between kinds, which
 * error number a refused conversion raises, and how a SafeArray counts from its own lower bound.
 * Each test builds its values in place and shares no state with the others, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/automation/Object.h"

using namespace automation;

TEST(Variant, BooleanIsStoredAsVisualBasicDoes) {
  Variant t(true), f(false);
  EXPECT_EQ(t.type(), VarType::Bool);
  EXPECT_EQ(t.toInt(), -1);
  EXPECT_EQ(t.toLong(), -1);
  EXPECT_EQ(t.toDouble(), -1.0);
  EXPECT_EQ(t.toString(), "True");
  EXPECT_EQ(f.toInt(), 0);
  EXPECT_EQ(f.toString(), "False");
  EXPECT_TRUE(Variant(int16_t(-1)).toBool());
  EXPECT_FALSE(Variant().toBool());
  EXPECT_TRUE(Variant("True").toBool());
  EXPECT_NE(Variant(true), Variant(int16_t(-1)));  // same number, other kind
}

TEST(Variant, ConversionsFollowBasic) {
  struct Case {
    Variant v;
    int32_t asLong;
    std::string asString;
  };
  const Case cases[] = {
      {Variant(), 0, ""},
      {Variant(int16_t(7)), 7, "7"},
      {Variant(int32_t(-70000)), -70000, "-70000"},
      {Variant(2.5), 2, "2.5"},    // half to even
      {Variant(3.5), 4, "3.5"},
      {Variant(-2.5), -2, "-2.5"},
      {Variant(0.1), 0, "0.1"},
      {Variant(" 12 "), 12, " 12 "},
      {Variant("1e3"), 1000, "1e3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asString);
    EXPECT_EQ(c.v.toLong(), c.asLong);
    EXPECT_EQ(c.v.toString(), c.asString);
  }
  EXPECT_EQ(Variant(1e20).toString(), "1E+20");
  EXPECT_EQ(Variant(1.0 / 3).toString(), "0.333333333333333");
  EXPECT_EQ(Variant(100.0).toString(), "100");
}

TEST(Variant, FailedConversionsRaiseBasicErrors) {
  // Runs f and gives the number of the Error it raised, or 0 when it returned normally, so a
  // conversion that wrongly succeeds shows up as 0 against the expected number.
  auto number = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Error& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(number([] { Variant("abc").toDouble(); }), kTypeMismatch);
  EXPECT_EQ(number([] { Variant("").toLong(); }), kTypeMismatch);
  // 40000 is above 32767, the 16-bit top, and 3e9 below is above 2147483647, the 32-bit top: both
  // are refused, not wrapped.
  EXPECT_EQ(number([] { Variant(40000).toInt(); }), kOverflow);
  EXPECT_EQ(number([] { Variant(3e9).toLong(); }), kOverflow);
  EXPECT_EQ(number([] { Variant(1.0).array(); }), kTypeMismatch);
  EXPECT_EQ(number([] { Variant(SafeArray(2)).toString(); }), kTypeMismatch);
  EXPECT_EQ(number([] { Variant("x").toObject(); }), kObjectRequired);
  EXPECT_EQ(Variant().toObject(), nullptr);
}

TEST(Variant, ArraysKeepTheirLowerBound) {
  // Three elements from 1 give an upper bound of 1 + 3 - 1 = 3, so at(3) is the last element and
  // at(1) is items[0].
  SafeArray a = makeArray(std::vector<double>{1.5, 2.5, 3.5}, 1);
  EXPECT_EQ(a.lbound(), 1);
  EXPECT_EQ(a.ubound(), 3);
  EXPECT_EQ(a.at(3).toDouble(), 3.5);
  a.at(1) = Variant("x");
  EXPECT_EQ(a.items[0].toString(), "x");
  try {
    a.at(0);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), kSubscriptOutOfRange);
  }
  SafeArray b = a;
  EXPECT_EQ(a, b);
  b.lower = 0;
  EXPECT_NE(Variant(a), Variant(b));
  SafeArray empty(0, 1);
  EXPECT_EQ(empty.ubound(), 0);  // (1 To 0): no elements
}
