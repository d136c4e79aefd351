// Search and replace in script text without windows: the search start, the
// search over several texts with its wrap, the one-text search with its
// question, and replace-all replacing each match there was exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/ScriptTextSearch.h"

namespace sts = scripttextsearch;

namespace {

std::u16string u(const char* s) {
  std::u16string out;
  for (const char* p = s; *p; ++p) out += static_cast<char16_t>(*p);
  return out;
}

// A text with a selection, as a text box keeps it.
class FakeView : public sts::TextView {
 public:
  std::u16string body;
  int start = 0, length = 0;
  int selects = 0;
  std::u16string text() const override { return body; }
  int selStart() const override { return start; }
  int selLength() const override { return length; }
  void select(int s, int n) override {
    start = s;
    length = n;
    ++selects;
  }
  void replaceSelection(const std::u16string& t) override {
    body.replace(static_cast<size_t>(start), static_cast<size_t>(length), t);
    start += static_cast<int>(t.size());
    length = 0;
  }
};

// Texts shown one at a time; showing one puts the caret at its start and
// keeps the text the shown one was changed to.
class FakeSet : public sts::TextSet {
 public:
  explicit FakeSet(std::vector<std::u16string> texts) : texts_(std::move(texts)) {}
  int count() const override { return static_cast<int>(texts_.size()); }
  int shown() const override { return shown_; }
  void show(int idx) override {
    if (shown_ > 0) texts_[shown_ - 1] = view_.body;
    shown_ = idx;
    view_.body = texts_[idx - 1];
    view_.start = view_.length = 0;
    shownOrder.push_back(idx);
  }
  sts::TextView& view() override { return view_; }
  FakeView& shownView() { return view_; }
  std::vector<std::u16string> texts() {
    if (shown_ > 0) texts_[shown_ - 1] = view_.body;
    return texts_;
  }
  std::vector<int> shownOrder;

 private:
  std::vector<std::u16string> texts_;
  FakeView view_;
  int shown_ = 0;
};

std::u16string selected(const FakeView& v) { return v.body.substr(v.start, v.length); }

}  // namespace

TEST(ScriptTextSearch, TheSearchStartsOnePastTheCaretUnlessNothingIsSelectedAtTheStart) {
  struct Case {
    int start, length, expected;
  } cases[] = {{0, 0, 0}, {0, 2, 1}, {3, 0, 4}, {3, 2, 4}};
  for (const Case& c : cases) {
    FakeView v;
    v.body = u("abcdefgh");
    v.start = c.start;
    v.length = c.length;
    EXPECT_EQ(sts::searchStart(v), c.expected) << c.start << "," << c.length;
  }
  // So a selected match is passed over and the next one is found.
  FakeView v;
  v.body = u("ab ab");
  v.length = 2;
  ASSERT_TRUE(sts::selectNext(v, u("ab"), sts::searchStart(v)));
  EXPECT_EQ(v.start, 3);
}

TEST(ScriptTextSearch, SearchOverTextsGoesToTheLaterThenTheEarlierTextsAndBackWhenNothingIsFound) {
  FakeSet set({u("x"), u("find"), u("y"), u("here find")});
  set.show(2);
  set.shownView().start = 1;  // past the match of the shown text
  set.shownOrder.clear();
  ASSERT_TRUE(sts::searchNext(set, u("find")));
  EXPECT_EQ(set.shown(), 4);
  EXPECT_EQ(set.shownView().start, 5);
  EXPECT_EQ(selected(set.shownView()), u("find"));
  EXPECT_EQ(set.shownOrder, (std::vector<int>{3, 4}));

  // From the last text the search wraps to the first ones.
  set.shownOrder.clear();
  ASSERT_TRUE(sts::searchNext(set, u("find")));
  EXPECT_EQ(set.shown(), 2);
  EXPECT_EQ(set.shownOrder, (std::vector<int>{1, 2}));

  // Nothing: every other text is tried, then the first one is shown again.
  set.shownOrder.clear();
  EXPECT_FALSE(sts::searchNext(set, u("none")));
  EXPECT_EQ(set.shownOrder, (std::vector<int>{3, 4, 1, 2}));
  EXPECT_EQ(set.shown(), 2);
  // An empty text and a set without a shown text find nothing.
  EXPECT_FALSE(sts::searchNext(set, u("")));
  FakeSet empty({});
  EXPECT_FALSE(sts::searchNext(empty, u("x")));
  EXPECT_FALSE(sts::replaceAll(empty, u("x"), u("y")));
}

TEST(ScriptTextSearch, ReplaceNextReplacesTheSelectedMatchAndSelectsTheNextOne) {
  FakeSet set({u("a.a"), u("b.a")});
  set.show(1);
  // Nothing selected: the first call only finds.
  ASSERT_TRUE(sts::replaceNext(set, u("a"), u("A")));
  EXPECT_EQ(set.shownView().body, u("a.a"));
  EXPECT_EQ(set.shownView().start, 0);
  ASSERT_TRUE(sts::replaceNext(set, u("a"), u("A")));
  EXPECT_EQ(set.shownView().body, u("A.a"));
  EXPECT_EQ(set.shownView().start, 2);
  ASSERT_TRUE(sts::replaceNext(set, u("a"), u("A")));
  EXPECT_EQ(set.shown(), 2);
  EXPECT_EQ(set.texts()[0], u("A.A"));
  // A replacement that holds the searched text is not found again at once.
  FakeSet same({u("a")});
  same.show(1);
  same.shownView().length = 1;
  EXPECT_FALSE(sts::replaceNext(same, u("a"), u("a")));
}

TEST(ScriptTextSearch, ReplaceAllDoublesEachOriginalMatchOnceWhereverItStarts) {
  struct Case {
    const char* name;
    int shownText, caret, selection;
  } cases[] = {
      {"first text, at the start", 1, 0, 0},
      {"middle text, caret inside", 2, 2, 0},
      {"middle text, a match selected", 2, 1, 1},
      {"last text, at its end", 3, 5, 0},
  };
  for (const Case& c : cases) {
    FakeSet set({u("a-b-a"), u("xa ab"), u("aaaaa")});
    set.show(c.shownText);
    set.shownView().start = c.caret;
    set.shownView().length = c.selection;
    EXPECT_TRUE(sts::replaceAll(set, u("a"), u("aa"))) << c.name;
    EXPECT_EQ(set.texts(), (std::vector<std::u16string>{u("aa-b-aa"), u("xaa aab"), u("aaaaaaaaaa")})) << c.name;
    EXPECT_EQ(set.shown(), c.shownText) << c.name;
  }
}

TEST(ScriptTextSearch, ReplaceAllEndsWhenTheReplacementHoldsTheSearchedText) {
  // Same text, a longer one holding it, and a match crossing where the
  // search began: each original match once.
  struct Case {
    const char* from;
    int caret;
    const char* s;
    const char* r;
    const char* expected;
  } cases[] = {
      {"a", 0, "a", "a", "a"},
      {"ab ab", 0, "ab", "xab", "xab xab"},
      {"xab yab", 2, "ab", "abab", "xabab yabab"},  // the first match holds the caret
      {"aaa", 0, "aa", "b", "ba"},
  };
  for (const Case& c : cases) {
    FakeSet set({u(c.from)});
    set.show(1);
    set.shownView().start = c.caret;
    sts::replaceAll(set, u(c.s), u(c.r));
    EXPECT_EQ(set.texts()[0], u(c.expected)) << c.from << " / " << c.s;
  }
}

TEST(ScriptTextSearch, OneTextAsksBeforeSearchingFromTheStartAgain) {
  int asked = 0;
  bool answer = false;
  auto ask = [&] {
    ++asked;
    return answer;
  };
  FakeView v;
  v.body = u("ab cd ab");
  v.start = 7;  // inside the last match
  EXPECT_FALSE(sts::searchNext(v, u("ab"), ask));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(v.start, 7);
  answer = true;
  ASSERT_TRUE(sts::searchNext(v, u("ab"), ask));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(v.start, 0);
  EXPECT_EQ(v.length, 2);
  // Begun at the start: no question.
  v.start = v.length = 0;
  EXPECT_FALSE(sts::searchNext(v, u("zz"), ask));
  EXPECT_EQ(asked, 2);
  // Yes and still nothing.
  v.start = 3;
  EXPECT_FALSE(sts::searchNext(v, u("zz"), ask));
  EXPECT_EQ(asked, 3);
}

TEST(ScriptTextSearch, OneTextReplaceAllAsksOnceAndNeverMeetsItsOwnReplacements) {
  for (bool yes : {false, true}) {
    int asked = 0;
    FakeView v;
    v.body = u("a b a b a");
    v.start = 3;  // between the first and the second "a"
    EXPECT_TRUE(sts::replaceAll(v, u("a"), u("aa"), [&] {
      ++asked;
      return yes;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(v.body, yes ? u("aa b aa b aa") : u("a b aa b aa"));
  }
  // No match and No: false, so the dialog says so.
  FakeView v;
  v.body = u("a");
  v.start = 1;
  EXPECT_FALSE(sts::replaceAll(v, u("a"), u("b"), [] { return false; }));
  EXPECT_EQ(v.body, u("a"));
}

TEST(ScriptTextSearch, PositionsCountUtf16UnitsOfJapaneseText) {
  FakeView v;
  v.body = u"入力=表;\n出力=入力;";
  ASSERT_TRUE(sts::selectNext(v, u"入力", 1));
  EXPECT_EQ(v.start, 9);
  EXPECT_EQ(v.length, 2);
  v.start = v.length = 0;
  EXPECT_TRUE(sts::replaceAll(v, u"入力", u"入力データ", nullptr));
  EXPECT_EQ(v.body, u"入力データ=表;\n出力=入力データ;");
}
