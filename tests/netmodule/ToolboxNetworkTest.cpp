// Range tables of networks, the checks of a network against a table and of
// its probability tables, and the CSV exports.
#include <filesystem>

#include "bnengine/com/NodeCollection.h"
#include "tests/netmodule/ToolboxFixture.h"

using namespace cvmodule;
using namespace toolboxtest;
namespace fs = std::filesystem;

namespace {

// Node "x" discretised into two bins and an "inf" row, node "c" with
// category states.
std::shared_ptr<cvapi::CNetwork> rangedNetwork() {
  // Node x carries a bound for each of its states plus three other attributes; c has just a
  // description, so nothing marks it as discretised.
  auto net = newNetwork();
  auto x = addNode(*net, "x", {"001", "002", "inf"});
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"001", "0"}, {"002", "10"}, {"inf", "20"}, {"description", "d"}, {"position", "1,2"}, {"Size", "s"}})
    x->put_Attribute(key, value);
  auto c = addNode(*net, "c", {"a", "b"});
  c->put_Attribute("description", "a category");
  return net;
}

void setColumn(cvapi::CNode& node, int32_t col, const std::vector<double>& values) {
  // A row is a state of the node and a column one configuration of its parents; a node without
  // parents has column 0 alone.
  auto cpt = cptOf(node);
  for (size_t r = 0; r < values.size(); ++r) cpt->put_Data(static_cast<int32_t>(r), col, values[r]);
}

}  // namespace

TEST_F(Toolbox, RangeTablesOfDiscretisedAndCategoryNodes) {
  auto net = rangedNetwork();
  // Each row holds node, key, a flag and a value. Attributes of x come out with flag 0 and their
  // text, ordered by key, so "Size" precedes "inf" although it was put later. The reserved names
  // description and position are dropped, but "Size" stays because the comparison minds case. As c
  // has no other attributes, its states are listed with flag 1 and -1.
  EXPECT_EQ(modKBXUtil::getNodeRanges(*net), (RangeTable{{"x", "001", "0", "0"},
                                                         {"x", "002", "0", "10"},
                                                         {"x", "Size", "0", "s"},
                                                         {"x", "inf", "0", "20"},
                                                         {"c", "a", "1", "-1"},
                                                         {"c", "b", "1", "-1"}}));
}

TEST_F(Toolbox, InputColumnsMustHaveTheNodesKinds) {
  auto net = rangedNetwork();
  const std::string model = root_ + "/model.xml";
  // The check takes the model as a path, so the network has to be on disk first.
  ASSERT_EQ(net->SaveToFile(0, automation::Variant(model)), cvapi::S_OK);
  struct Case {
    const char* csv;
    std::string error;
  } cases[] = {
      {"x,c\r\n1,a\r\n", ""},
      {"c\r\na\r\n", ""},  // a missing column is added later
      {"other,x\r\nq,2\r\n", ""},
      {"x,c\r\nbig,a\r\n", "xの列属性が異なります"},
      {"x,c\r\n1,2\r\n", "cの列属性が異なります"},
  };
  for (const Case& c : cases) {
    const std::string table = makeTable("in", c.csv);
    // x has ranges, so the text "big" makes its column the wrong kind, and c has categories, so a
    // column holding the number 2 is refused. The column "other", which the model doesn't know, is
    // ignored.
    EXPECT_EQ(modKBXUtil::checkInputColumns(table, model, record_), c.error.empty()) << c.csv;
    if (!c.error.empty()) {
      // A refusal comes back as false, with its reason left in modCVError rather than thrown.
      EXPECT_EQ(modCVError::lastDescription(), c.error);
    }
  }
  EXPECT_FALSE(modKBXUtil::checkInputColumns(root_ + "/none.qdt", model, record_));
  EXPECT_EQ(modCVError::lastDescription(), "入力データの列情報が取得できません");
  EXPECT_EQ(modCVError::lastLevel(), 3);
  const std::string table = makeTable("in", "x\r\n1\r\n");
  EXPECT_FALSE(modKBXUtil::checkInputColumns(table, root_ + "/none.xml", record_));
  EXPECT_FALSE(modCVError::lastDescription().empty()) << "the engine's error is pending";
}

TEST_F(Toolbox, UnnormalisedTablesAreFoundAndNormalised) {
  // The first value is 0.5 throughout. A sum of 0.9999999 is flagged, one short by 1e-12 is within
  // the tolerance, and the sum of 1.2 is not flagged.
  struct Case {
    double second;
    bool flagged;
  } cases[] = {{0.4999999, true}, {0.5 - 1e-12, false}, {0.5, false}, {0.7, false}};
  for (const Case& c : cases) {
    auto net = newNetwork();
    auto a = addNode(*net, "a", {"a1", "a2"});
    setColumn(*a, 0, {0.5, c.second});
    // With no question installed a flagged table counts as declined, so the result is false; an
    // unflagged one never gets that far and gives true.
    modKBXUtil::setNormalizeQuestion(nullptr);
    EXPECT_EQ(modKBXUtil::checkCPTNormalized(*net, "", true), !c.flagged) << c.second << " no question: declined";
  }

  auto net = newNetwork();
  auto a = addNode(*net, "a", {"a1", "a2"});
  auto b = addNode(*net, "b", {"b1", "b2"});
  auto n = addNode(*net, "n", {"n1", "n2"});
  // The link gives b a second column, one for each state of a, so it has to exist before column 1
  // is filled.
  net->ConnectNodes(a, b);
  setColumn(*a, 0, {0.5, 0.5});
  setColumn(*b, 0, {0.5, 0.5});
  setColumn(*b, 1, {0.2, 0.2});
  setColumn(*n, 0, {0.1, 0.1});
  std::string asked;
  modKBXUtil::setNormalizeQuestion([&](const std::string& list) {
    asked = list;
    return false;
  });
  EXPECT_FALSE(modKBXUtil::checkCPTNormalized(*net, root_ + "/saved.xml", true));
  // b is listed once for its second column although its first sums to 1, and a is left out.
  EXPECT_EQ(asked, "b\r\nn\r\n");
  double p = 0;
  cptOf(*b)->get_Data(0, 1, &p);
  EXPECT_DOUBLE_EQ(p, 0.2) << "declined: nothing changes";
  EXPECT_FALSE(fs::exists(root_ + "/saved.xml"));

  asked.clear();
  EXPECT_TRUE(modKBXUtil::checkCPTNormalized(*net, root_ + "/saved.xml", false));
  EXPECT_EQ(asked, "") << "no question without ask";
  cptOf(*b)->get_Data(0, 1, &p);
  // 0.2 / (0.2 + 0.2) = 0.5, and likewise 0.1 / 0.2 for n.
  EXPECT_DOUBLE_EQ(p, 0.5);
  cptOf(*n)->get_Data(1, 0, &p);
  EXPECT_DOUBLE_EQ(p, 0.5);
  EXPECT_NE(readFile(root_ + "/saved.xml").find("<NAME>n</NAME>"), std::string::npos);
  EXPECT_TRUE(modKBXUtil::checkCPTNormalized(*net, root_ + "/again.xml", true));
  EXPECT_FALSE(fs::exists(root_ + "/again.xml")) << "nothing to normalise: nothing saved";
  // The installed question refers to the local string asked, so it has to be removed before that
  // string goes out of scope.
  modKBXUtil::setNormalizeQuestion(nullptr);
}

TEST_F(Toolbox, CptCsvListsEveryParentConfiguration) {
  auto net = newNetwork();
  auto a = addNode(*net, "A", {"a1", "a2"});
  auto b = addNode(*net, "B", {"b1", "b2", "b3"});
  auto n = addNode(*net, "N", {"yes", "no"});
  net->ConnectNodes(a, n);
  net->ConnectNodes(b, n);
  setColumn(*a, 0, {0.25, 0.75});
  setColumn(*b, 0, {0.2, 0.3, 0.5});
  for (int32_t c = 0; c < 6; ++c) setColumn(*n, c, {c / 10.0, 1 - c / 10.0});
  // Replaces the last column with a value small enough to be printed with an exponent.
  setColumn(*n, 5, {0.00001, 0.99999});

  std::shared_ptr<cvapi::CNodeCollection> parents;
  n->get_Parents(&parents);
  // 2 states of A times 3 of B.
  EXPECT_EQ(modKBXUtil::countParentConfigs(*parents), 6);
  // The stride is how many columns one step of a parent's state covers. The last parent moves
  // fastest, so B has 1 and A has B's 3: a2+b3 is column 1 * 3 + 2 = 5.
  EXPECT_EQ(modKBXUtil::getParentStride(*parents, *a), 3);
  EXPECT_EQ(modKBXUtil::getParentStride(*parents, *b), 1);
  a->get_Parents(&parents);
  // Without parents the count is 0, not 1, although the table still has one column. Callers have
  // to treat such nodes apart, as the export does with "Nothing".
  EXPECT_EQ(modKBXUtil::countParentConfigs(*parents), 0);

  const std::string csv = root_ + "/cpt.csv";
  EXPECT_TRUE(modKBXUtil::writeCPTCsv(csv, *net));
  // The lines go node by node, then state by state, then through the parent configurations in
  // column order. The small value appears as 1e-05 here, while numberText writes 1E-05.
  EXPECT_EQ(readFile(csv),
            "ノード名,状態名,親ノード名,親状態名,条件付き確率\r\n"
            "A,a1,Nothing,Nothing,0.25\r\nA,a2,Nothing,Nothing,0.75\r\n"
            "B,b1,Nothing,Nothing,0.2\r\nB,b2,Nothing,Nothing,0.3\r\nB,b3,Nothing,Nothing,0.5\r\n"
            "N,yes,A+B,a1+b1,0\r\nN,yes,A+B,a1+b2,0.1\r\nN,yes,A+B,a1+b3,0.2\r\n"
            "N,yes,A+B,a2+b1,0.3\r\nN,yes,A+B,a2+b2,0.4\r\nN,yes,A+B,a2+b3,1e-05\r\n"
            "N,no,A+B,a1+b1,1\r\nN,no,A+B,a1+b2,0.9\r\nN,no,A+B,a1+b3,0.8\r\n"
            "N,no,A+B,a2+b1,0.7\r\nN,no,A+B,a2+b2,0.6\r\nN,no,A+B,a2+b3,0.99999\r\n");

  // A name holding "," is refused and no file is left.
  platform::ScriptedMsgBox boxes;
  // A comma inside a label would split the field in the CSV. The index starts at 0, so this
  // renames b2.
  b->put_StateLabel(1, "b,2");
  EXPECT_FALSE(modKBXUtil::writeCPTCsv(csv, *net));
  // The path still held the successful export from above, so the refusal also removes an earlier
  // file.
  EXPECT_FALSE(fs::exists(csv));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"b,2には使用できない文字が含まれています"}));
}

TEST_F(Toolbox, SummaryCsvOfANetwork) {
  auto empty = newNetwork("empty");
  // With no nodes to ask, the criterion's name comes from this network attribute.
  empty->put_Attribute("info_type", "bic");
  const std::string csv = root_ + "/summary.csv";
  EXPECT_TRUE(modKBXUtil::writeSummaryCsv(csv, *empty));
  EXPECT_EQ(readFile(csv),
            "Attribute,Value\r\nネットワーク名,empty\r\nノード総数,0\r\nリンク総数,0\r\n情報量規準関数,BIC\r\n"
            "モデルの良さ,0\r\n");

  auto net = newNetwork("learned");
  net->put_Attribute("info_type", "bic");
  auto a = addNode(*net, "A", {"a1", "a2"});
  auto b = addNode(*net, "B", {"b1", "b2"});
  auto c = addNode(*net, "C", {"c1", "c2"});
  net->ConnectNodes(a, c);
  net->ConnectNodes(b, c);
  cptOf(*a)->put_Attribute("info_aic", "-12.5");
  cptOf(*b)->put_Attribute("info_aic", "-3");
  cptOf(*c)->put_Attribute("info_aic", "0.25");
  EXPECT_EQ(modKBXUtil::countLinks(*net), 2);
  std::shared_ptr<cvapi::CNode> first;
  // The network says bic, but the first node's table carries info_aic, and that decides.
  EXPECT_EQ(modKBXUtil::getInfoCriterion(*net, first), "aic");
  EXPECT_EQ(first.get(), a.get()) << "the first node is handed back";
  EXPECT_TRUE(modKBXUtil::writeSummaryCsv(csv, *net));
  // The last line is the sum over the nodes: -12.5 - 3 + 0.25 = -15.25.
  EXPECT_EQ(readFile(csv),
            "Attribute,Value\r\nネットワーク名,learned\r\nノード総数,3\r\nリンク総数,2\r\n情報量規準関数,AIC\r\n"
            "A,-12.5\r\nB,-3\r\nC,0.25\r\nモデルの良さ,-15.25\r\n");

  // A node without a criterion value ends the summary at its line.
  platform::ScriptedMsgBox boxes;
  cptOf(*b)->RemoveAttribute(automation::Variant("info_aic"));
  EXPECT_FALSE(modKBXUtil::writeSummaryCsv(csv, *net));
  // Lines are written as the nodes are visited, so A's is already there when B fails. Unlike the
  // table export, the partial file stays, and the false result is what tells the caller.
  EXPECT_EQ(readFile(csv),
            "Attribute,Value\r\nネットワーク名,learned\r\nノード総数,3\r\nリンク総数,2\r\n情報量規準関数,AIC\r\n"
            "A,-12.5\r\n");
  EXPECT_EQ(boxes.shown().size(), 1u);
  // -99999 stands for a failed sum, so a caller has to test for it before using the number. This
  // call shows a box of its own, the second.
  EXPECT_EQ(modKBXUtil::getModelQuality(*net), -99999);
  EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(Toolbox, NumbersAsTheModuleWritesThem) {
  // Numbers are rounded to 15 significant digits, which turns 0.1 + 0.2, stored as
  // 0.30000000000000004, into 0.3. The exponent form, with a capital E and at least two digits,
  // starts at 1E+15 on the large side, while 0.0001 is still written out and 1E-05 is not.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.25, "0.25"},        {1, "1"},
      {0, "0"},              {-3.5, "-3.5"},
      {1e-5, "1E-05"},       {0.0001, "0.0001"},
      {1e15, "1E+15"},       {999999999999999, "999999999999999"},
      {1.0 / 3, "0.333333333333333"}, {0.1 + 0.2, "0.3"},
      {123456.789, "123456.789"},     {2.5e-7, "2.5E-07"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(modKBXUtil::numberText(value), text) << text;
}
