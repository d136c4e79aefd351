// Version-1.3 projects: the argument records, the staging records with their
// linking and matching rules, and whole projects read into current nodes,
// saved as "2.2" and read again.
#include <gtest/gtest.h>

#include <sstream>

#include "ProjectTestSupport.h"
#include "Ver13Blocks.h"
#include "model/CapType.h"
#include "model/NodeIOArg.h"
#include "model/NodeIOData.h"
#include "model/qelNodeVer21.h"
#include "platform/MsgBox.h"

using ver13::Arg;
using ver13::Node;

namespace {

const std::string kEol = "\r\n";

// ---------------------------------------------------------------- argument records

struct ArgCase {
  const char* what;
  std::string text;
  std::string name;
  int32_t type;
  int16_t parent;
  std::vector<std::string> parentChain;  // names of the nested parent outputs
  // True when the read is expected to show the internal error box.
  bool error;
};

// Each case is read from a stream that holds its block and one further line. The test compares the
// fields, follows the chain of parent outputs to its end, and then checks that the further line is
// the next thing left to read.
TEST(NodeIOArgTest, BlocksReadAsTheRecordSays) {
  // argBlock nests one level only, so the outer block x is written by hand around argBlock's y,
  // which in turn nests z. The chain expected for x is therefore y, then z.
  const std::string nested2 = "--- Begin of NodeIOArg" + kEol + "name = " + kEol + "x" + kEol + "type = " + kEol +
                              "NodeIODataType_S_DataFrame" + kEol + "parent NodeIOArg = " + kEol +
                              ver13::argBlock({"y", 2, "z"}) + "parent Number = " + kEol + "3" + kEol +
                              "--- End of NodeIOArg" + kEol;
  const std::string badNumber = "--- Begin of NodeIOArg" + kEol + "name = " + kEol + "b" + kEol + "type = " + kEol +
                                "NodeIODataType_txtFile" + kEol + "parent NodeIOArg = nothing" + kEol +
                                "parent Number = " + kEol + "one" + kEol + "--- End of NodeIOArg" + kEol;
  // The reader treats only "nothing" as having no parent output; after any other text it expects a
  // nested block.
  const std::string otherText = "--- Begin of NodeIOArg" + kEol + "name = " + kEol + "c" + kEol + "type = " + kEol +
                                "NodeIODataType_qdtFile" + kEol + "parent NodeIOArg = something" + kEol +
                                ver13::argBlock({"p", 1, ""}) + "parent Number = " + kEol + "1" + kEol +
                                "--- End of NodeIOArg" + kEol;
  // A qdt file reads as type 1 and an S data frame as 2, while the text file type gives 0 just
  // like an unknown name. After the bad number the name is expected to be empty, not "b", so a
  // broken block leaves no half-read argument.
  const std::vector<ArgCase> cases = {
      {"nothing keeps the number", ver13::argBlock({"table", 4, ""}), "table", 1, 4, {}, false},
      {"one nested block", ver13::argBlock({"table", 1, "out"}), "table", 1, 1, {"out"}, false},
      {"two nested blocks chain", nested2, "x", 2, 3, {"y", "z"}, false},
      {"unknown type name", ver13::argBlock({"u", 1, "", "NodeIODataType_nonsense"}), "u", 0, 1, {}, false},
      {"text file type", ver13::argBlock({"t", 1, "", "NodeIODataType_txtFile"}), "t", 0, 1, {}, false},
      {"other text starts a nested block", otherText, "c", 1, 1, {"p"}, false},
      {"non-numeric parent number", badNumber, "", 5, 0, {}, true},
  };
  for (const ArgCase& c : cases) {
    // Catches the message boxes, so the error text can be compared and the test does not wait for
    // a user.
    platform::ScriptedMsgBox boxes;
    std::istringstream in(c.text + "next line" + kEol);
    NodeIOArg arg;
    arg.initWithFile02(in);
    EXPECT_EQ(arg.getName(), c.name) << c.what;
    EXPECT_EQ(arg.getDataType(), c.type) << c.what;
    int16_t number = 0;
    std::shared_ptr<NodeIOArg> parent;
    arg.getParentOutput(number, parent);
    EXPECT_EQ(number, c.parent) << c.what;
    for (const std::string& n : c.parentChain) {
      ASSERT_TRUE(parent) << c.what;
      EXPECT_EQ(parent->getName(), n) << c.what;
      parent->getParentOutput(number, parent);
    }
    // Nothing may remain after the listed names. For a case without a chain this checks that there
    // was no parent output at all.
    EXPECT_FALSE(parent) << c.what;
    EXPECT_EQ(boxes.texts(), c.error ? std::vector<std::string>{"internal error : NodeIOArg::initWithFile02()"}
                                     : std::vector<std::string>{})
        << c.what;
    // The block is consumed whole either way.
    std::string rest;
    std::getline(in, rest);
    // getline splits at the line feed only, so the carriage return stays on the line.
    EXPECT_EQ(rest, "next line\r") << c.what;
  }
}

TEST(NodeIOArgTest, SetKeepsReadingAfterABrokenArgument) {
  platform::ScriptedMsgBox boxes;
  std::string text = ver13::argSet({{"a", 1, "table"}, {"b", 1, "table"}}, {{"result"}});
  // The first input's number is no number: the second still reads.
  const size_t at = text.find(" 1 ");
  text.replace(at, 3, "x");
  std::istringstream in(text);
  NodeIOArgSet set;
  set.initWithFile02(in);
  NodeIOArgSet::ArgList inputs, outputs;
  int16_t nIn = 0, nOut = 0;
  set.getInputArg(inputs, nIn);
  set.getOutputArg(outputs, nOut);
  ASSERT_EQ(nIn, 2);
  // The lists count from 1. The broken argument keeps its place with an empty name, so "b" is
  // still input 2 and later inputs do not move up.
  EXPECT_EQ(inputs[1]->getName(), "");
  EXPECT_EQ(inputs[2]->getName(), "b");
  ASSERT_EQ(nOut, 1);
  EXPECT_EQ(outputs[1]->getName(), "result");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"internal error : NodeIOArg::initWithFile02()"});

  // An empty set leaves the caller's list as it was.
  std::istringstream empty(ver13::argSet({}, {}));
  NodeIOArgSet none;
  none.initWithFile02(empty);
  // Two entries go in, so a size of 2 afterwards shows that the list was neither cleared nor
  // refilled, although the count came back as 0.
  NodeIOArgSet::ArgList kept{nullptr, std::make_shared<NodeIOArg>()};
  none.getInputArg(kept, nIn);
  EXPECT_EQ(nIn, 0);
  EXPECT_EQ(kept.size(), 2u);
}

// ---------------------------------------------------------------- staging records

class StagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = nodeServices();
    // Only the message service is replaced; the others stay as they were. The lambda captures this
    // fixture, so TearDown has to restore the saved set.
    nodeServices().prtMessage = [this](const std::string& t) { messages.push_back(t); };
  }
  void TearDown() override { nodeServices() = saved; }

  // Records read from the blocks, keyed by position, linked as the reader links.
  void read(const std::vector<Node>& nodes) {
    records.clear();
    // The null at index 0 makes positions count from 1, as the parent numbers in the blocks do.
    // The list points to records owned by the other vector, and these stay in place when that
    // vector grows.
    list.assign(1, nullptr);
    // All blocks share one stream, so a record that reads too little or too much spoils the one
    // after it.
    std::istringstream in([&] {
      std::string s;
      for (const Node& n : nodes) s += ver13::nodeBlock(n);
      return s;
    }());
    for (size_t i = 0; i < nodes.size(); ++i) {
      auto r = std::make_unique<qelNodeVer21>();
      r->setKey(static_cast<int16_t>(i + 1));
      r->readFromFile(in, dummy);
      list.push_back(r.get());
      records.push_back(std::move(r));
    }
    // Linking waits until every record has been read, because a parent number may point to a later
    // record.
    for (auto& r : records) {
      const int listed = r->listedParentCount();
      // The listed count is taken first; nParent then starts at 0 and grows only with the links
      // putMe accepts.
      r->nParent = 0;
      for (int j = 1; j <= listed; ++j) {
        const int pos = r->getMyParentNo(j);
        // A number outside the list is skipped without a message, as with parent 20 among nine
        // records.
        if (pos >= 1 && pos < static_cast<int>(list.size())) r->putMe(list[pos], nullptr);
      }
    }
  }
  qelNodeVer21& at(int k) { return *list[k]; }

  NodeServices saved;
  std::vector<std::string> messages;
  qelNode dummy;
  std::vector<std::unique_ptr<qelNodeVer21>> records;
  std::vector<qelNodeVer21*> list;
};

TEST_F(StagingTest, KindComesFromObjAttrWhenCapTypeIsZero) {
  // Pairs of objAttr and expected kind. 8, 10 and 100 all end as kind 100.
  const std::vector<std::pair<int, int32_t>> table = {{1, 61}, {2, 25}, {3, 22}, {4, 3},   {5, 63},
                                                      {6, 35}, {7, 34}, {11, 36}, {8, 100}, {10, 100}, {100, 100}};
  for (auto [attr, kind] : table) {
    qelNodeVer21 r;
    r.objAttr = static_cast<int16_t>(attr);
    EXPECT_EQ(r.getCaptype(), kind) << attr;
  }
  qelNodeVer21 given;
  given.capType = 12;
  // objAttr 1 alone would give 61; a capType other than zero wins, so the kind stays 12.
  given.objAttr = 1;
  EXPECT_EQ(given.getCaptype(), 12);
}

TEST_F(StagingTest, KeyIsSetOnce) {
  qelNodeVer21 r;
  r.setKey(3);
  r.setKey(4);
  // The second call changes nothing but the message list: the first key stays.
  EXPECT_EQ(r.key(), 3);
  EXPECT_EQ(messages, std::vector<std::string>{"ノードのKeyは一度しか指定できません。"});
}

TEST_F(StagingTest, LinkingRules) {
  Node data{"d"}, model{"m", {}, 29}, other{"o"};
  // The positions are 1 for d, 2 for o and 3 for m, so {1, 3} lists the data and the model, while
  // {1, 2} lists two nodes that are not models.
  read({data, other, model,
        Node{"twice", {1, 1}, 12},
        Node{"display", {1, 2}, 1},
        Node{"predModelSecond", {1, 3}, 31},
        Node{"predNoModel", {1, 2}, 31},
        Node{"merge", {1, 2, 3}, 18},
        Node{"missingParent", {20, 2}, 12}});
  // Listing the same parent twice makes one link.
  EXPECT_EQ(at(4).nParent, 1);
  EXPECT_EQ(at(1).nChild(), 4);  // twice, both predictions, merge: the display node left it
  EXPECT_EQ(at(5).nParent, 1);
  EXPECT_EQ(at(5).getParent(1), &at(2));  // a display node keeps its newest parent
  // Kind 31 takes a second parent when that is the model, here m of kind 29.
  EXPECT_EQ(at(6).nParent, 2);
  // The second parent is o, which is no model. That link is refused and the first one stays.
  EXPECT_EQ(at(7).nParent, 1);
  EXPECT_EQ(at(7).getParent(1), &at(1));
  EXPECT_EQ(at(8).nParent, 3);
  // Parent 20 does not exist, so o, listed second, becomes parent 1 and leaves no gap.
  EXPECT_EQ(at(9).nParent, 1);
  EXPECT_EQ(at(9).getParent(1), &at(2));
  // Only the refused prediction link reports. The repeated parent, the display node's replaced
  // parent and the missing number pass without a message.
  EXPECT_EQ(messages, std::vector<std::string>{"この接続は行えません。"});
  // Five nodes linked to d at some time, the display node among them; maxchild is 5 although
  // nChild is 4.
  EXPECT_EQ(at(1).maxchild(), 5);
}

TEST_F(StagingTest, ThirtyParentsAtMost) {
  std::vector<Node> nodes;
  Node child{"many", {}, 18};
  for (int i = 1; i <= 32; ++i) {
    nodes.push_back(Node{"p" + std::to_string(i)});
    child.parents.push_back(i);
  }
  // The child is added last, so it is record 33, behind its 32 parents.
  nodes.push_back(child);
  read(nodes);
  EXPECT_EQ(at(33).nParent, 30);
  EXPECT_EQ(at(33).getParent(30), &at(30));
  // Parents 31 and 32 are each refused with a message of their own, and the first 30 stay in
  // listed order.
  EXPECT_EQ(messages, std::vector<std::string>(2, "親ノードは30個までしか接続できません。"));
}

TEST_F(StagingTest, MatchingFixedTest) {
  // The parent is record 1 with the outputs table and other. Each later record differs in one way
  // from "bound", whose input names parent 1 and the existing output table.
  Node parent{"p", {}, 0, 1, {}, {{"table"}, {"other"}}};
  read({parent,
        Node{"bound", {1}, 12, 100, {{"table", 1, "table"}}, {{"result"}}},
        Node{"wrongName", {1}, 12, 100, {{"table", 1, "nope"}}, {{"result"}}},
        Node{"noNumber", {1}, 12, 100, {{"table", -1, "table"}}, {{"result"}}},
        Node{"shared", {1}, 18, 100, {{"a", 1, "table"}, {"b", 1, "table"}}, {{"result"}}},
        Node{"mergeEmpty", {1}, 18, 100, {}, {{"result"}}},
        Node{"otherEmpty", {1}, 12, 100, {}, {{"result"}}},
        Node{"nothingBound", {1}, 12, 100, {{"table", 1, ""}}, {{"result"}}}});
  EXPECT_TRUE(at(2).ioMatchingIsFixed());
  // The parent has no output called "nope". Record 4 names a real output but has the parent number
  // -1, and that is not enough either.
  EXPECT_FALSE(at(3).ioMatchingIsFixed());
  EXPECT_FALSE(at(4).ioMatchingIsFixed());
  // Two inputs claim the same output of the same parent, so the matching is not accepted.
  EXPECT_FALSE(at(5).ioMatchingIsFixed());
  // Both inputs were written with number 1 and output table. By now both bindings are gone, not
  // just the second one.
  for (int i : {1, 2}) {
    int16_t n = 0;
    std::shared_ptr<NodeIOArg> po;
    at(5).getInputArg(i)->getParentOutput(n, po);
    EXPECT_EQ(n, -1);
    EXPECT_FALSE(po);
  }
  // Without inputs the answer depends on the kind: the merge node of kind 18 is not fixed, while
  // kind 12 has nothing left to match and is.
  EXPECT_FALSE(at(6).ioMatchingIsFixed());
  EXPECT_TRUE(at(7).ioMatchingIsFixed());
  // A parent number without a parent output does not count as bound.
  EXPECT_FALSE(at(8).ioMatchingIsFixed());
  // Indexes run from 1, so 0 gives null, and so does 2 on a node with a single output.
  EXPECT_FALSE(at(2).getInputArg(0));
  EXPECT_FALSE(at(2).getOutputArg(2));
}

TEST_F(StagingTest, ResultsAndLoopBlocksAreConsumed) {
  Node first{"a", {}, 0, 1, {}, {{"table"}}, {"qelNode1.table.qdt"}};
  // The first record carries a result and a filled loop block. The second can only read correctly
  // if both were consumed to their last line.
  first.loop = ver13::loopBlock({2}, 2, 1);
  Node second{"b", {1}, 12, 100, {{"table", 1, "table"}}, {{"result"}}};
  second.loop = ver13::loopBlock({1, 2}, 0);
  read({first, second});
  ASSERT_TRUE(at(1).getmyResultByIndex(1));
  EXPECT_EQ(at(1).getmyResultByIndex(1)->storedQdtPathName(), "/qelNode1.table.qdt");
  EXPECT_FALSE(at(2).getmyResultByIndex(1));
  // The loop blocks hold node numbers. This list, counted from 1 with null at 0, turns them into
  // pointers once all records exist.
  std::vector<qelNodeVer21*> all{nullptr, &at(1), &at(2)};
  at(1).restoreQelNodeMember(all, 2);
  EXPECT_EQ(at(1).loopEndNode, &at(2));
  at(2).restoreQelNodeMember(all, 2);
  // "is nothing" leaves no end node, while the inner nodes 1 and 2 are still resolved, in the
  // order written.
  EXPECT_EQ(at(2).loopEndNode, nullptr);
  EXPECT_EQ(at(2).loopNodes, (std::vector<qelNodeVer21*>{&at(1), &at(2)}));
}

TEST_F(StagingTest, MalformedBlocksReportOrThrow) {
  platform::ScriptedMsgBox boxes;
  Node n{"a", {}, 12, 100, {}, {{"result"}}};
  std::string text = ver13::nodeBlock(n);
  // The lengths 17 and 15 cover exactly the replaced words, so the line ends stay and only these
  // two markers are wrong.
  text.replace(text.find("HasResult = False"), 17, "HasResult = Maybe");
  text.replace(text.find("End of loopInfo"), 15, "End of loop");
  std::istringstream in(text);
  qelNodeVer21 r;
  r.readFromFile(in, dummy);
  // Both errors are reported in the order of the text, so the first does not stop the reading of
  // the loop block.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"internal error : qelNodeVer21::NodeIO_restoreFromFile()",
                                                     "internal error : loopInfo_restoreFromFile()"}));
  EXPECT_FALSE(r.getmyResultByIndex(1));

  // The earlier edits were made to a copy of the text, so the new block is sound apart from its x.
  // A field that is not a number throws instead of showing a box.
  n.x = "far";
  std::istringstream bad(ver13::nodeBlock(n));
  qelNodeVer21 broken;
  EXPECT_THROW(broken.readFromFile(bad, dummy), std::runtime_error);
}

// ---------------------------------------------------------------- whole projects

using Ver13ProjectTest = ProjectFixture;

std::vector<Node> fixtureNodes() {
  Node data{"data", {}, 0, 1, {}, {{"table"}}, {"qelNode1.table.qdt"}};
  // objAttr 10 with capType 0 gives kind 100, so this node checks that an unknown kind still takes
  // its place in the numbering.
  Node unknown{"old", {}, 0, 10, {}, {{"table"}}};
  Node filter{"filter", {1}, 12, 100, {{"table", 1, "table"}}, {{"result"}}};
  filter.loop = ver13::loopBlock({1}, 2, 1);
  // Lists nodes 1 and 3 as parents. Node 3 is the filter, not a model, so that link is refused on
  // opening and only the data node remains.
  Node predict{"predict", {1, 3}, 31, 100, {{"予測モデル", 1, "table"}, {"データ", 1, "table"}}, {{"result"}}};
  return {data, unknown, filter, predict};
}

void writeProject(ProjectFixture& f, const std::string& text) {
  // Tests must open the same tree path; projectFolder turns its backslash into a slash to reach
  // the folder on disk.
  const std::string folder = f.projectFolder("プロジェクト\\Old.pr0");
  f.writeFile(folder + "/KBXVersionNumber.txt", "1.3\r\n");
  f.writeFile(folder + "/projDefFile.txt", text);
}

TEST_F(Ver13ProjectTest, OpensAsCurrentNodesAndSavesAsCurrentFormat) {
  // The old files must be on disk before openFlow. The test then follows them through reading,
  // saving and a second opening.
  writeProject(*this, ver13::projectFile(fixtureNodes()));
  auto flow = openFlow("プロジェクト\\Old.pr0");
  ASSERT_EQ(flow->getNumOfQelNode(), 4);
  const std::string work = flow->getWorkPath();
  qelNode* data = flow->getQelNode(1);
  EXPECT_EQ(data->capType, 61);
  EXPECT_EQ(data->captionN(), "dataの表示");
  EXPECT_EQ(data->x, 100.0f);
  ASSERT_TRUE(data->getMyResult(1));
  // The block holds only the file name; the opened node has the flow's work folder in front of it.
  EXPECT_EQ(data->getMyResult(1)->storedQdtPathName(), work + "/qelNode1.table.qdt");
  EXPECT_EQ(flow->getQelNode(2)->capType, 100);
  qelNode* filter = flow->getQelNode(3);
  ASSERT_EQ(filter->nParent, 1);
  EXPECT_EQ(filter->getParent(1), data);
  EXPECT_TRUE(filter->ioMatchingIsFixed());
  // The matching must point to the new node itself, not to the staging record it was read from.
  EXPECT_EQ(filter->myIoMatchInfo->getParent(1), data);
  qelNode* predict = flow->getQelNode(4);
  ASSERT_EQ(predict->nParent, 1);
  EXPECT_EQ(predict->getParent(1), data);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "この接続は行えません。"), messages.end());

  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  const std::string folder = flow->getPrjPath();
  // Only the first three characters are compared, so the line end or any text after the number
  // does not matter.
  EXPECT_EQ(readFile(folder + "/KBXVersionNumber.txt").substr(0, 3), "2.2");
  flow->tearDown();
  // openFlow moves from Work_1 to Work_2, so what is found here comes from the saved project and
  // not from the first work folder.
  auto again = openFlow("プロジェクト\\Old.pr0");
  ASSERT_EQ(again->getNumOfQelNode(), 4);
  // The kinds derived on the first opening must come back from the saved file: 61 and 100 were
  // both written as 0 in the old project.
  const std::vector<int32_t> kinds = {61, 100, 12, 31};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(again->getQelNode(k)->capType, kinds[k - 1]) << k;
  EXPECT_EQ(again->getQelNode(3)->getParent(1), again->getQelNode(1));
  EXPECT_EQ(again->getQelNode(4)->getParent(1), again->getQelNode(1));
  EXPECT_EQ(again->getQelNode(4)->nParent, 1);
  EXPECT_EQ(again->getQelNode(3)->myIoMatchInfo->getParent(1), again->getQelNode(1));
  again->tearDown();
}

TEST_F(Ver13ProjectTest, BrokenBlockEndsTheReading) {
  std::vector<Node> nodes = fixtureNodes();
  // The third node gets an x that is no number. Nodes 1 and 2 are kept, and node 4 is not read
  // although its own block is well formed. openFlow still expects the opening to succeed.
  nodes[2].x = "broken";
  writeProject(*this, ver13::projectFile(nodes));
  auto flow = openFlow("プロジェクト\\Old.pr0");
  ASSERT_EQ(flow->getNumOfQelNode(), 2);
  EXPECT_EQ(flow->getQelNode(1)->capType, 61);
  EXPECT_EQ(flow->getQelNode(2)->capType, 100);
  // The message names the failing node by its position, counted from 1. It is searched for because
  // other messages may stand before it.
  EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                         [](const std::string& m) { return m.find(" 3 番目のノード") != std::string::npos; }),
            messages.end());
  flow->tearDown();
}

}  // namespace
