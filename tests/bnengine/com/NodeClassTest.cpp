// The Node and CPTable classes: states, evidence, beliefs, placement,
// relations and the table in cells and as an array.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "bnengine/com/NodeCollection.h"
#include "tests/bnengine/com/NetworkTestSupport.h"

using namespace cvapi;
using namespace cvapi::test;
using automation::Variant;

namespace {

// Puts a node and its table through their get and put calls on a two-node network, built afresh
// for each test: parent x with states x, y, z linked to child n with states a, b. The tests
// compare the returned HRESULT and then read the thread's error description with errorText(),
// which also takes it away, so one check's text does not leak into the next. Several refusals are
// followed by a read showing that the stored states, evidence or cells stayed as they were. Later
// steps in a test often build on values that earlier steps left behind.
class NodeClass : public ::testing::Test {
 protected:
  void SetUp() override {
    net->AddNode("x", 0, 0, &parent);
    // A new node already has two states, so this one lands at index 2; naming indexes 0 and 1
    // afterwards gives the order x, y, z.
    parent->AddState("z");
    parent->put_StateLabel(0, "x");
    parent->put_StateLabel(1, "y");
    net->AddNode("n", 0, 0, &child);
    child->put_StateLabel(0, "a");
    child->put_StateLabel(1, "b");
    // The link gives the child's table one column per parent state, three here, which the cell
    // tests rely on.
    net->ConnectNodes(parent, child);
    child->get_CPT(&table);
  }

  std::vector<std::string> labels(CNode& n) {
    int32_t count = 0;
    n.get_NumberOfStates(&count);
    std::vector<std::string> out(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) n.get_StateLabel(i, &out[static_cast<size_t>(i)]);
    return out;
  }

  std::shared_ptr<CNetwork> net = newNetwork("net");
  std::shared_ptr<CNode> parent, child;
  std::shared_ptr<CCPTable> table;
};

}  // namespace

TEST_F(NodeClass, StatesBeliefsAndTheirRefusals) {
  const std::vector<double> none3{-1.0, -1.0, -1.0};
  EXPECT_EQ(beliefs(*parent), none3) << "every belief not computed at binding";
  // Leaves a mark on state z, so that the refused AddState below can be seen to reset nothing.
  parent->put_Belief(2, 0.5);
  double belief = 0;
  EXPECT_EQ(parent->get_Belief(3, &belief), E_INVALIDARG);
  EXPECT_EQ(errorText(), "index 3 is out of bounds.");
  EXPECT_EQ(parent->AddState("y"), E_INVALIDARG);
  EXPECT_EQ(errorText(), "state name y is duplicate.");
  EXPECT_EQ(labels(*parent), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(beliefs(*parent), (std::vector<double>{-1.0, -1.0, 0.5})) << "a refused state changes no belief";
  EXPECT_EQ(parent->RemoveState(5), E_INVALIDARG);
  EXPECT_EQ(errorText(), "index 5 is out of bounds.");
  EXPECT_EQ(parent->ClearBelief(), S_OK);
  EXPECT_EQ(beliefs(*parent), none3);

  // Index 0 survives the removal of index 1, so its 0.5 would still show if the beliefs were only
  // shifted. Both read -1 afterwards: a successful removal resets every belief.
  parent->put_Belief(0, 0.5);
  EXPECT_EQ(parent->RemoveState(1), S_OK);
  EXPECT_EQ(labels(*parent), (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(beliefs(*parent), (std::vector<double>{-1.0, -1.0}));
  parent->RemoveState(1);
  EXPECT_EQ(parent->RemoveState(0), E_INVALIDARG);
  EXPECT_EQ(errorText(), "can't remove state x. node has at least 2 states.");

  int32_t index = 0;
  EXPECT_EQ(child->get_StateIndex("b", &index), S_OK);
  EXPECT_EQ(index, 1);
  // An unknown label is no error: the call succeeds and gives -1, so callers must test the index
  // and not the HRESULT.
  EXPECT_EQ(child->get_StateIndex("nothing", &index), S_OK);
  EXPECT_EQ(index, -1);
  std::string label;
  EXPECT_EQ(child->get_StateLabel(-1, &label), E_INVALIDARG);
  EXPECT_EQ(errorText(), "index -1 is out of bounds.");
  int32_t type = 0;
  child->put_Type(9);
  child->get_Type(&type);
  EXPECT_EQ(type, 9) << "stored without a range test";
}

TEST_F(NodeClass, Evidence) {
  int32_t state = 0;
  // Starts as true so that the false expected below can only come from the getter.
  bool evidence = true;
  child->get_EvidenceState(&state);
  child->get_IsEvidence(&evidence);
  EXPECT_EQ(state, -1);
  EXPECT_FALSE(evidence);
  EXPECT_EQ(child->put_EvidenceState(1), S_OK);
  child->get_EvidenceState(&state);
  child->get_IsEvidence(&evidence);
  EXPECT_EQ(state, 1);
  EXPECT_TRUE(evidence);
  // The child has two states, so 2 is the first index past the end; the refusal keeps the evidence
  // on state 1.
  EXPECT_EQ(child->put_EvidenceState(2), E_INVALIDARG);
  EXPECT_EQ(errorText(), "index 2 is out of bounds.");
  child->get_EvidenceState(&state);
  EXPECT_EQ(state, 1);
  child->ClearEvidence();
  child->get_IsEvidence(&evidence);
  EXPECT_FALSE(evidence);
}

TEST_F(NodeClass, PositionAndSizeInTheirAttributes) {
  // Each case makes one put call on one half of a pair and expects the whole text, so the half not
  // written is checked too.
  struct Case {
    const char* what;
    const char* before;  // the attribute's text, nullptr: absent
    std::function<HRESULT(CNode&)> call;
    const char* key;
    const char* after;
  };
  // A put keeps the other half when the old text can be read: "(100, 200)" with PosY 30 becomes
  // "(100, 30)". With no attribute, or a text such as "centre", the other half counts as 0.
  const Case cases[] = {
      {"PosY put", "(100, 200)", [](CNode& n) { return n.put_PosY(30); }, "position", "(100, 30)"},
      {"PosX put", "(100, 200)", [](CNode& n) { return n.put_PosX(-5); }, "position", "(-5, 200)"},
      {"PosX put on none", nullptr, [](CNode& n) { return n.put_PosX(7); }, "position", "(7, 0)"},
      {"PosY put on text", "centre", [](CNode& n) { return n.put_PosY(8); }, "position", "(0, 8)"},
      {"SizeW put", "(60, 40)", [](CNode& n) { return n.put_SizeW(80); }, "size", "(80, 40)"},
      {"SizeH put on none", nullptr, [](CNode& n) { return n.put_SizeH(9); }, "size", "(0, 9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops what the case before left. Otherwise "PosX put on none" would start from "(-5, 200)"
    // and keep 200 instead of giving "(7, 0)".
    child->RemoveAttribute();
    if (c.before) child->put_Attribute(c.key, c.before);
    EXPECT_EQ(c.call(*child), S_OK);
    std::string text;
    child->get_Attribute(c.key, &text);
    EXPECT_EQ(text, c.after);
  }

  struct Read {
    const char* position;
    int32_t x, y;
  };
  // Reading accepts a pair without the space that the put calls write after the comma; text that
  // is no pair reads as 0, 0 without failing.
  for (const Read& r : {Read{"(100, 200)", 100, 200}, Read{"centre", 0, 0}, Read{"", 0, 0}, Read{"(12,34)", 12, 34}}) {
    SCOPED_TRACE(r.position);
    child->put_Attribute("position", r.position);
    int32_t x = -1, y = -1;
    child->get_PosX(&x);
    child->get_PosY(&y);
    EXPECT_EQ(x, r.x);
    EXPECT_EQ(y, r.y);
  }
}

TEST_F(NodeClass, ParentsAndChildren) {
  std::shared_ptr<CNode> other;
  net->AddNode("w", 0, 0, &other);
  // Linked after x, so w must come second in the list of parents: the order is that of linking.
  net->ConnectNodes(other, child);
  std::shared_ptr<CNodeCollection> list;
  ASSERT_EQ(child->get_Parents(&list), S_OK);
  ASSERT_EQ(list->items().size(), 2u);
  EXPECT_EQ(list->items()[0].get(), parent.get());
  EXPECT_EQ(list->items()[1].get(), other.get());
  // A node without parents gives an empty collection, not a null one.
  ASSERT_EQ(parent->get_Parents(&list), S_OK);
  EXPECT_TRUE(list->items().empty());
  ASSERT_EQ(parent->get_Children(&list), S_OK);
  ASSERT_EQ(list->items().size(), 1u);
  EXPECT_EQ(list->items()[0].get(), child.get());
  // The table object was fetched before w was linked and still reports both parents, so it follows
  // the node rather than a copy from that time.
  ASSERT_EQ(table->get_Parents(&list), S_OK);
  EXPECT_EQ(list->items().size(), 2u);
}

TEST_F(NodeClass, TableCellsAndArray) {
  // P(a|x) .1, P(b|x) .9, P(a|y) .2, P(b|y) .8, P(a|z) .3, P(b|z) .7
  const std::vector<double> cells{0.1, 0.9, 0.2, 0.8, 0.3, 0.7};
  ASSERT_EQ(putArrayData(*child, cells), S_OK);
  int32_t rows = 0, cols = 0;
  table->get_RowSize(&rows);
  table->get_ColSize(&cols);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(arrayData(*child), cells);
  double v = 0;
  // Columns are parent states and rows are the child's own; the array runs down one column after
  // another. Cell (1, 2) is item 2 * 2 + 1 = 5, which is 0.7, and (0, 1) is item 1 * 2 + 0 = 2,
  // which is 0.2.
  table->get_Data(1, 2, &v);
  EXPECT_EQ(v, 0.7);
  table->get_Data(0, 1, &v);
  EXPECT_EQ(v, 0.2);

  // Reads and writes differ outside the table: a read succeeds and gives -1, while a write is
  // refused with the offending index in its text.
  struct Outside {
    int32_t row, col;
    const char* text;  // of the write
  };
  for (const Outside& o : {Outside{0, 3, "index 3 is out of bounds."}, Outside{0, -1, "index -1 is out of bounds."},
                           Outside{2, 0, "index 2 is out of bounds."}, Outside{-1, 0, "index -1 is out of bounds."}}) {
    SCOPED_TRACE(std::to_string(o.row) + "," + std::to_string(o.col));
    EXPECT_EQ(table->get_Data(o.row, o.col, &v), S_OK);
    EXPECT_EQ(v, -1.0);
    EXPECT_EQ(table->put_Data(o.row, o.col, 0.5), E_INVALIDARG);
    EXPECT_EQ(errorText(), o.text);
  }
  // Column x now holds 0.1 and 0.4, a sum of 0.5, which the Normalize step further down depends
  // on.
  EXPECT_EQ(table->put_Data(1, 0, 0.4), S_OK);
  table->get_Data(1, 0, &v);
  EXPECT_EQ(v, 0.4);

  // Five values for six cells, then six strings, six integers and a lone number. Integers are
  // refused even though 0 and 1 would be valid probabilities: the array must hold doubles.
  const Variant refused[] = {Variant(automation::makeArray(std::vector<double>{1, 2, 3, 4, 5})),
                             Variant(automation::makeArray(std::vector<std::string>{"a", "b", "c", "d", "e", "f"})),
                             Variant(automation::makeArray(std::vector<int32_t>{1, 0, 1, 0, 1, 0})),
                             Variant(0.5)};
  for (size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(i);
    // Cleared first, so that an empty text shows the refusal itself set none; only the wrong size
    // comes with a description.
    clearErrorInfo();
    EXPECT_EQ(table->put_ArrayData(refused[i]), E_INVALIDARG);
    EXPECT_EQ(errorText(), i == 0 ? "data size is not equal to table size." : "");
  }
  EXPECT_EQ(arrayData(*child), (std::vector<double>{0.1, 0.4, 0.2, 0.8, 0.3, 0.7}));

  // Each column is scaled to a sum of 1: for x, 0.1 / (0.1 + 0.4) = 0.2.
  EXPECT_EQ(table->Normalize(), S_OK);
  table->get_Data(0, 0, &v);
  EXPECT_DOUBLE_EQ(v, 0.2);

  // Without parents the table has a single column, with one row for each of the three states.
  std::shared_ptr<CCPTable> prior;
  parent->get_CPT(&prior);
  prior->get_ColSize(&cols);
  prior->get_RowSize(&rows);
  EXPECT_EQ(cols, 1);
  EXPECT_EQ(rows, 3);
  std::shared_ptr<CNode> owner;
  prior->get_Owner(&owner);
  EXPECT_EQ(owner.get(), parent.get());

  // Written through one table object and read through another, so the attribute belongs to the
  // node's table and not to the object handed out.
  table->put_Attribute("info_aic", "12.5");
  std::shared_ptr<CCPTable> again;
  child->get_CPT(&again);
  EXPECT_NE(again.get(), table.get()) << "a new object on each read";
  std::string text;
  again->get_Attribute("info_aic", &text);
  EXPECT_EQ(text, "12.5");
}

TEST_F(NodeClass, TableSettersRefuseWhatNoProbabilityIs) {
  const std::vector<double> cells{0.1, 0.9, 0.2, 0.8, 0.3, 0.7};
  ASSERT_EQ(putArrayData(*child, cells), S_OK);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;  // empty: taken
  } cases[] = {
      {-0.5, "value -0.5 is not a probability."}, {1.5, "value 1.5 is not a probability."},
      {NAN, "value nan is not a probability."},   {inf, "value inf is not a probability."},
      {-inf, "value -inf is not a probability."}, {-1.0, "value -1 is not a probability."},
      {0.0, ""},
      {1.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Restores the cells, since the case before may have stored its value.
    ASSERT_EQ(putArrayData(*child, cells), S_OK);
    clearErrorInfo();
    EXPECT_EQ(table->put_Data(1, 2, c.value), *c.text ? E_INVALIDARG : S_OK);
    EXPECT_EQ(errorText(), c.text);
    double v = 0;
    table->get_Data(1, 2, &v);
    // A refused value, NaN included, leaves the 0.7 of cell (1, 2) in place, so NaN is never
    // compared with itself here.
    EXPECT_EQ(v, *c.text ? 0.7 : c.value);
    // A single cell may leave its row off 1 for a while: the sum is the
    // save's to check.
    std::vector<double> array = cells;
    // Item 3 is row 1 of column 1. The value -1 is the one case where the two setters part:
    // put_Data refuses it, the array form takes it as unset.
    array[3] = c.value;
    clearErrorInfo();
    EXPECT_EQ(putArrayData(*child, array), *c.text && c.value != -1.0 ? E_INVALIDARG : S_OK);
  }
  // The array form takes back the unset mark it gives for cells not filled.
  EXPECT_EQ(putArrayData(*child, {-1, -1, 0.2, 0.8, 0.3, 0.7}), S_OK);
  // The bad value comes fourth, after items that differ from the stored -1, -1. These are still
  // there afterwards, so a refused array is not written in part.
  EXPECT_EQ(putArrayData(*child, {0.1, 0.9, 0.2, 1.5, 0.3, 0.7}), E_INVALIDARG);
  EXPECT_EQ(errorText(), "value 1.5 is not a probability.");
  EXPECT_EQ(arrayData(*child), (std::vector<double>{-1, -1, 0.2, 0.8, 0.3, 0.7}));
}
