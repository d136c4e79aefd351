// Edits the network cannot hold are refused and change nothing: names and
// labels a network file cannot hold, a state or link that would pass the
// table budget; a network with a table not filled gives no beliefs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bnengine/com/ParamSmpM.h"
#include "tests/bnengine/com/NetworkTestSupport.h"

using namespace cvapi;
using namespace cvapi::test;
using automation::Variant;

TEST(EditRefusal, NamesAndLabelsAFileCannotHoldAreRefusedNamingTheNode) {
  auto net = newNetwork("net");
  std::shared_ptr<CNode> a;
  ASSERT_EQ(net->AddNode("a", 0, 0, &a), S_OK);
  const struct {
    const char* what;
    std::function<HRESULT()> edit;
    std::string text;  // the refusal
  } cases[] = {
      {"node name with U+0001", [&] { return a->put_Name("bad\x01name"); },
       "Node \"a\": the text \"bad<U+0001>name\" holds U+0001, which a network file cannot hold."},
      {"node name with CR", [&] { return a->put_Name("x\ry"); },
       "Node \"a\": the text \"x<U+000D>y\" holds U+000D, which a network file cannot hold."},
      {"label with LF", [&] { return a->put_StateLabel(0, "x\ny"); },
       "Node \"a\": the text \"x<U+000A>y\" holds U+000A, which a network file cannot hold."},
      {"added state with a tab", [&] { return a->AddState("t\tab"); },
       "Node \"a\": the text \"t<U+0009>ab\" holds U+0009, which a network file cannot hold."},
      {"added state of bytes that are not UTF-8", [&] { return a->AddState("\xff"); },
       "Node \"a\": the text \"<0xFF>\" holds byte 0xFF, which a network file cannot hold."},
      {"new node with U+0085", [&] { return net->AddNode("n\xc2\x85", 0, 0, nullptr); },
       "Node \"n<U+0085>\": the text \"n<U+0085>\" holds U+0085, which a network file cannot hold."},
      {"network name with U+FFFF", [&] { return net->put_Name("n\xef\xbf\xbf"); },
       "Network \"net\": the text \"n<U+FFFF>\" holds U+FFFF, which a network file cannot hold."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.edit(), E_INVALIDARG);
    EXPECT_EQ(errorText(), c.text);
    EXPECT_EQ(nodeNames(*net), std::vector<std::string>{"a"});
    EXPECT_EQ(stateLabels(*a).size(), 2u);
    std::string name;
    net->get_Name(&name);
    EXPECT_EQ(name, "net");
  }
  // Japanese text, blanks and markup characters are kept as they are.
  for (const char* fine : {"喫煙 歴", " <a&b> ", "\xe2\x91\xa0"}) {
    EXPECT_EQ(a->put_Name(fine), S_OK) << fine;
    EXPECT_EQ(a->put_StateLabel(1, fine), S_OK) << fine;
  }
}

TEST(EditRefusal, AStateOrLinkBeyondTheBudgetLeavesEveryTableAsItWas) {
  // c has a and 27 two-state parents more: 2^29 cells, the most a table may
  // hold (never laid out here).  d is a's small child.
  auto net = newNetwork("net");
  std::shared_ptr<CNode> a, c, d, e;
  net->AddNode("a", 0, 0, &a);
  net->AddNode("c", 0, 0, &c);
  net->AddNode("d", 0, 0, &d);
  net->AddNode("e", 0, 0, &e);
  ASSERT_EQ(net->ConnectNodes(a, c), S_OK);
  ASSERT_EQ(net->ConnectNodes(a, d), S_OK);
  for (int i = 0; i < 27; ++i) {
    std::shared_ptr<CNode> p;
    net->AddNode("p" + std::to_string(i), 0, 0, &p);
    ASSERT_EQ(net->ConnectNodes(p, c), S_OK);
  }
  ASSERT_EQ(putArrayData(*a, {0.3, 0.7}), S_OK);
  ASSERT_EQ(putArrayData(*d, {0.1, 0.9, 0.6, 0.4}), S_OK);

  EXPECT_EQ(a->AddState("third"), E_INVALIDARG);
  EXPECT_EQ(errorText(), "Node \"c\"'s CPT table would hold more than 536870912 cells, beyond the memory budget of a table.");
  EXPECT_EQ(net->ConnectNodes(e, c), E_INVALIDARG);
  EXPECT_EQ(errorText(), "Node \"c\"'s CPT table would hold more than 536870912 cells, beyond the memory budget of a table.");

  EXPECT_EQ(stateLabels(*a).size(), 2u);
  EXPECT_EQ(arrayData(*a), (std::vector<double>{0.3, 0.7}));
  EXPECT_EQ(arrayData(*d), (std::vector<double>{0.1, 0.9, 0.6, 0.4}));
}

TEST(EditRefusal, ATableNotFilledGivesNoBeliefsByAnyMethod) {
  // b's table was set, then a link laid it out afresh, every cell unset.
  auto net = newNetwork("net");
  std::shared_ptr<CNode> a, b;
  net->AddNode("a", 0, 0, &a);
  net->AddNode("b", 0, 0, &b);
  ASSERT_EQ(putArrayData(*a, {0.5, 0.5}), S_OK);
  ASSERT_EQ(putArrayData(*b, {0.2, 0.8}), S_OK);
  ASSERT_EQ(net->ConnectNodes(a, b), S_OK);

  std::shared_ptr<CParamSmpM> sampling;
  makeObject(&sampling);
  sampling->put_ApproxType(eInferenceApproxTypeCount);
  sampling->put_Value(1000);
  for (int32_t method : {eInferenceMethodTypeMSSM, eInferenceMethodTypeLoopyBP, eInferenceMethodTypeMCMC}) {
    SCOPED_TRACE(method);
    const Variant param = method == eInferenceMethodTypeLoopyBP ? Variant() : Variant(sampling);
    EXPECT_EQ(net->Propagate(method, param), E_FAIL);
    EXPECT_EQ(errorText(), "Node \"b\"'s CPT table has cells that are not set (row 1).");
  }
  // Filled, the same network propagates.
  ASSERT_EQ(putArrayData(*b, {0.2, 0.8, 0.6, 0.4}), S_OK);
  EXPECT_EQ(net->Propagate(eInferenceMethodTypeLoopyBP, Variant()), S_OK);
  EXPECT_NEAR(beliefs(*b)[0], 0.4, 1e-9);
}
