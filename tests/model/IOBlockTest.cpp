// The input/output block of the node block, and the conversion of the
// arguments of a version-1.3 node.
#include <sstream>
#include <stdexcept>

#include "NodeTestSupport.h"
#include "model/NodeIOText.h"

using IOBlockTest = NodeFixture;

namespace {
// Splits at CR LF and keeps empty lines as "", which matters because the first line of a block is
// empty when there is no object name. "\r\nTrue\r\n" gives {"", "True"}. Text after the last CR LF
// fails the expectation and ends the loop, since no further position could be computed from npos.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    v.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return v;
}
// Writing is not free of side effects: for an add-on node it also calls the service that saves the
// detail file, as a later test counts.
std::string dump(qelNodeIOMatchInfo& io) {
  std::ostringstream out;
  io.dumpToFile(out);
  return out.str();
}
}  // namespace

TEST_F(IOBlockTest, FixedAndUnfixedBlocksHaveTheirLines) {
  qelNode* p1 = make(61, "p1");
  qelNode* p2 = makeWithOutputs(10, {"x", "y"}, "p2");
  qelNode* n = make(10, "n");
  // The names are chosen to match one output of each parent: "table" from the data node p1 and
  // "y", the second output of p2.
  n->myIoMatchInfo->setIOInfoInput({"table", "y"});
  ASSERT_TRUE(link(n, p1));
  ASSERT_TRUE(link(n, p2));
  ASSERT_TRUE(n->ioMatchingIsFixed());

  std::vector<std::string> fixed = lines(dump(*n->myIoMatchInfo));
  // A fixed block holds the object name, the flag and the input count, then four lines per input:
  // parent key, parent sequence, output number and name. The output count and the output names
  // close it. The three numbers of an input are equal here; the reader test with 4, 1 and 2 tells
  // them apart.
  const std::vector<std::string> expectedFixed{
      "",     "True", " 2 ", " 1 ",    " 1 ", " 1 ", "table",  // input 1 from p1 (key 1), output 1
      " 2 ",  " 2 ",  " 2 ", "y",                          // input 2 from p2 (key 2), output 2
      " 1 ",  "result"};
  EXPECT_EQ(fixed, expectedFixed);
  // The last two lines are the output count and its one name. What remains is 3 + 2 * 4 = 11.
  EXPECT_EQ(fixed.size() - 2, 11u);  // eleven lines before the output count

  // Clearing the matching keeps the input names but drops the three binding lines of each input,
  // so 3 + 2 = 5 lines stand before the output count.
  n->clearInputMatching();
  std::vector<std::string> unfixed = lines(dump(*n->myIoMatchInfo));
  EXPECT_EQ(unfixed, (std::vector<std::string>{"", "False", " 2 ", "table", "y", " 1 ", "result"}));
  EXPECT_EQ(unfixed.size() - 2, 5u);
}

TEST_F(IOBlockTest, BlockReadsBackUnchanged) {
  qelNode* p1 = make(61, "p1");
  qelNode* p2 = makeWithOutputs(10, {"x", "y"}, "p2");
  qelNode* merge = make(18, "merge");
  // The second name is not ASCII, so the block must carry the bytes of a name through writing and
  // reading unchanged.
  merge->myIoMatchInfo->setIOInfoOutput({"result", "残り"});
  ASSERT_TRUE(link(merge, p1));
  ASSERT_TRUE(link(merge, p2));

  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed);
    // Changes the flag alone, while the bindings made by the links stay in memory. With false, the
    // writer must still leave them out of the text.
    merge->myIoMatchInfo->set_machingFixedFlg(fixed);
    const std::string text = dump(*merge->myIoMatchInfo);
    qelNode copy;
    copy.capType = 18;
    // One line of the text that would follow the block is added, to show where the reader stops.
    std::istringstream in(text + "HasResult = False\r\n");
    copy.myIoMatchInfo->restoreFromFile(in, &copy);
    // The comparison covers the parent key lines. A node read from a fixed block must therefore
    // write back the keys it read, even while no parent is bound.
    EXPECT_EQ(dump(*copy.myIoMatchInfo), text);
    std::string next;
    std::getline(in, next);
    // std::getline removes the LF but leaves the CR in the string.
    EXPECT_EQ(next, "HasResult = False\r");  // the reader stops after its block
    const qelNodeIOMatchInfo& io = *copy.myIoMatchInfo;
    EXPECT_EQ(io.myQelnode, &copy);
    EXPECT_EQ(io.m_nInput, 3);
    EXPECT_EQ(io.getMyInputName(3), "table_3");
    EXPECT_EQ(io.getMyOutputName(2), "残り");
    EXPECT_EQ(io.matchingIsFixed(), fixed);
    EXPECT_FALSE(io.getParent(1)->isValid());  // parents are bound later
    // Input 3 is the second output of p2, and p2 is the second parent, so both numbers are 2. An
    // unfixed block has no such lines and they read as 0.
    EXPECT_EQ(io.getParentSeqNo(3), fixed ? 2 : 0);
    EXPECT_EQ(io.getParentOutputNumber(3), fixed ? 2 : 0);
  }
}

TEST_F(IOBlockTest, ReadBlockBindsByStoredSequenceOnceParentsExist) {
  qelNode* p1 = make(61, "p1");
  qelNode* p2 = makeWithOutputs(10, {"x", "y"}, "p2");
  qelNode* merge = make(18, "merge");
  ASSERT_TRUE(link(merge, p1));
  ASSERT_TRUE(link(merge, p2));
  std::istringstream in(dump(*merge->myIoMatchInfo));
  // A new, empty block replaces the bound one, so the parents found below can come just from the
  // text read and from the parent list that the node itself still holds.
  merge->myIoMatchInfo = std::make_unique<qelNodeIOMatchInfo>();
  merge->myIoMatchInfo->restoreFromFile(in, merge);
  // Turns the stored sequence numbers into parents by position in the node's list: sequence 1
  // gives p1, and sequence 2, stored for input 3, gives p2. The parents must be linked before this
  // call.
  merge->myIoMatchInfo->setParentNodeFromParentSeq();
  EXPECT_EQ(merge->myIoMatchInfo->getParent(1), p1);
  EXPECT_EQ(merge->myIoMatchInfo->getParent(3), p2);
  // A pasted copy with all its parents keeps the matching.
  EXPECT_TRUE(merge->myIoMatchInfo->restoreParentNode(2, {p1->key(), p2->key()}));
}

TEST_F(IOBlockTest, ReaderAcceptsLfAndBlanksAndRefusesBadNumbers) {
  qelNode n;
  // The numbers 4, 1 and 2 differ, which pins the order of the lines: key, then sequence, then
  // output number. Blanks on either side of a number are accepted, and so is an output count of 0
  // with no names after it.
  std::istringstream lf("Obj\nTrue\n1\n  4\n1 \n 2\nin\n0\n");
  n.myIoMatchInfo->restoreFromFile(lf, &n);
  EXPECT_EQ(n.myIoMatchInfo->activeX_objectName, "Obj");
  EXPECT_EQ(n.myIoMatchInfo->getParentSeqNo(1), 1);
  EXPECT_EQ(n.myIoMatchInfo->getParentOutputNumber(1), 2);
  EXPECT_EQ(n.myIoMatchInfo->getMyInputName(1), "in");

  std::istringstream bad("\r\nFalse\r\ntwo\r\n");
  EXPECT_THROW(n.myIoMatchInfo->restoreFromFile(bad, &n), std::runtime_error);
  // The count promises two names but the text ends after one, which has to be an error and not a
  // shorter input list.
  std::istringstream cut("\r\nFalse\r\n 2 \r\na\r\n");
  EXPECT_THROW(n.myIoMatchInfo->restoreFromFile(cut, &n), std::runtime_error);
  // A count the block has no lines for ends at its end, before anything is
  // sized by it; the node keeps the inputs it had.
  std::istringstream huge("\r\nTrue\r\n 2147483647 \r\n1\r\n2\r\n3\r\na\r\n");
  EXPECT_THROW(n.myIoMatchInfo->restoreFromFile(huge, &n), std::runtime_error);
  // The name read by the first block is still there after three failed reads, so a failed read
  // must not leave half-read inputs in the node.
  EXPECT_EQ(n.myIoMatchInfo->getMyInputName(1), "in");
}

TEST_F(IOBlockTest, AddOnBlocksKeepTheirDetailFile) {
  int saved = 0, read = 0, asked = 0;
  bool fileReadable = true;
  nodeServices().saveActiveXInfoToFile = [&](qelNodeIOMatchInfo&) { ++saved; };
  // Reading the detail file comes first. Its return value decides whether the object itself has to
  // be asked through setActiveXDetail.
  nodeServices().setActiveXDetailFromFile = [&](qelNodeIOMatchInfo&) { ++read; return fileReadable; };
  nodeServices().setActiveXDetail = [&](qelNodeIOMatchInfo&, bool doSetInOutInfo, const std::string& path) {
    EXPECT_FALSE(doSetInOutInfo);
    EXPECT_EQ(path, "");
    ++asked;
  };
  qelNode* addOn = make(65, "add");
  addOn->myIoMatchInfo->activeX_objectName = "ZeltoSbm.clsStart";
  const std::string text = dump(*addOn->myIoMatchInfo);
  EXPECT_EQ(lines(text)[0], "ZeltoSbm.clsStart");
  EXPECT_EQ(saved, 1);
  qelNode copy;
  copy.capType = 65;
  std::istringstream in1(text);
  copy.myIoMatchInfo->restoreFromFile(in1, &copy);
  EXPECT_EQ(read, 1);
  // The file could be read, so the object is not asked.
  EXPECT_EQ(asked, 0);
  fileReadable = false;
  std::istringstream in2(text);
  copy.myIoMatchInfo->restoreFromFile(in2, &copy);
  // The same text with an unreadable file falls back to asking the object, once.
  EXPECT_EQ(asked, 1);
  // Other kinds have no detail file.
  dump(*make(10)->myIoMatchInfo);
  // The count is still the one from the add-on node, so writing a node of kind 10 did not save any
  // detail.
  EXPECT_EQ(saved, 1);
}

// A number is written with a sign position in front, blank or minus, and a blank behind: " 12 "
// but "-1 ". Parsing ignores the outer blanks but throws on an empty line or on characters left
// over after the digits.
TEST_F(IOBlockTest, NumbersAsThePrintStatementWritesThem) {
  EXPECT_EQ(nodeiotext::printNumber(0), " 0 ");
  EXPECT_EQ(nodeiotext::printNumber(12), " 12 ");
  EXPECT_EQ(nodeiotext::printNumber(-1), "-1 ");
  EXPECT_EQ(nodeiotext::parseNumberLine(" -1 "), -1);
  EXPECT_THROW(nodeiotext::parseNumberLine(""), std::runtime_error);
  EXPECT_THROW(nodeiotext::parseNumberLine("1x"), std::runtime_error);
}

TEST_F(IOBlockTest, VersionOneThreeArgumentsAreTakenOver) {
  qelNode* p1 = makeWithOutputs(10, {"a", "table", "table"}, "p1");
  qelNode* n = make(10, "n");
  ASSERT_TRUE(link(n, p1));
  Ver21NodeIO old;
  old.capType = 10;
  old.inputNames = {"in1", "in2"};
  old.outputNames = {"out"};
  old.ioMatchingIsFixed = true;
  // An old input names its parent's output by text and lists all output names of that parent, so
  // the output number has to be found by position in that list; "a" stands first and gives 1.
  old.inputs = {{1, "a", {"a", "table", "table"}}, {1, "table", {"a", "table", "table"}}};
  qelNodeIOMatchInfo& io = *n->myIoMatchInfo;
  io.setContentsFromVer21(old);
  EXPECT_EQ(io.m_nInput, 2);
  EXPECT_EQ(io.getMyOutputName(1), "out");
  EXPECT_TRUE(io.matchingIsFixed());
  EXPECT_EQ(io.getParent(1), p1);
  EXPECT_EQ(io.getParentOutputNumber(1), 1);
  EXPECT_EQ(io.getParentOutputNumber(2), 3);  // the last equal name
  EXPECT_EQ(n->capType, 10);

  // A module output takes its inputs as outputs and writes its definition.
  std::vector<std::pair<std::vector<std::string>, int>> mio;
  // Records the names and the type of each definition written, so the final check also covers the
  // order of the two conversions.
  nodeServices().saveModuleIODefinition = [&](qelNode&, const std::vector<std::string>& names, int type) {
    mio.emplace_back(names, type);
  };
  Ver21NodeIO out;
  out.capType = 57;
  out.inputNames = {"r1", "r2"};
  io.setContentsFromVer21(out);
  EXPECT_EQ(io.getMyOutputName(2), "r2");
  EXPECT_FALSE(io.matchingIsFixed());
  Ver21NodeIO in;
  in.capType = 56;
  in.outputNames = {"o"};
  io.setContentsFromVer21(in);
  // Kind 57 wrote its old inputs with type 2, and kind 56 wrote its old outputs with type 1.
  EXPECT_EQ(mio, (std::vector<std::pair<std::vector<std::string>, int>>{{{"r1", "r2"}, 2}, {{"o"}, 1}}));
}

TEST_F(IOBlockTest, OldOptimisationNodesBecomeAddOnNodes) {
  std::vector<std::string> imported;
  int detailsAsked = 0;
  // The import records its arguments and then throws. The conversion must swallow the error and
  // carry on, or the node would be left half converted.
  nodeServices().importOldAddOn = [&](qelNodeIOMatchInfo&, const std::string& object, const std::string& caption) {
    imported.push_back(object + " " + caption);
    throw std::runtime_error("server missing");  // ignored
  };
  nodeServices().setActiveXDetail = [&](qelNodeIOMatchInfo&, bool, const std::string&) { ++detailsAsked; };
  struct Row {
    int32_t kind;
    const char* path;
    const char* object;
  };
  // Kinds 36 to 38 are converted by their code alone, kinds 61 and 0 by a path ending in ".dat".
  // Case does not matter for that ending here, whereas isZeltoDataNode accepts lower case only.
  // The last two rows must stay as they are.
  const Row rows[] = {{36, "", "ZeltoSbm.clsStart"},
                      {37, "", "ZeltoExcel.clsStart"},
                      {38, "", "ZeltoDisplay.clsStart"},
                      {61, "/d/plan.DAT", "ZeltoDat.clsStart"},
                      {0, "/d/plan.dat", "ZeltoDat.clsStart"},
                      {61, "/d/plan.csv", ""},
                      {1, "", ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    qelNode* n = make(r.kind, "old");
    Ver21NodeIO old;
    old.capType = r.kind;
    old.caption = "old";
    old.pathName = r.path;
    imported.clear();
    n->myIoMatchInfo->setContentsFromVer21(old);
    if (*r.object) {
      EXPECT_EQ(n->capType, 65);
      // The old record is changed along with the node, so a caller that reads its kind afterwards
      // sees 65 too.
      EXPECT_EQ(old.capType, 65);
      EXPECT_EQ(n->myIoMatchInfo->activeX_objectName, r.object);
      EXPECT_EQ(imported, std::vector<std::string>{std::string(r.object) + " old"});
    } else {
      EXPECT_EQ(n->capType, r.kind);
      EXPECT_TRUE(imported.empty());
    }
  }
  // One request for each of the five converted rows, although the import failed every time.
  EXPECT_EQ(detailsAsked, 5);
}

TEST_F(IOBlockTest, PastedNodeRebindsToThePastedParents) {
  // a, b, c feed n; n reads b ("b") and c ("c"); a's output is unused.
  qelNode* a = makeWithOutputs(10, {"a"}, "a");
  qelNode* b = makeWithOutputs(10, {"b"}, "b");
  qelNode* c = makeWithOutputs(10, {"c"}, "c");
  qelNode* n = make(10, "n");
  n->myIoMatchInfo->setIOInfoInput({"b", "c"});
  for (qelNode* p : {a, b, c}) ASSERT_TRUE(link(n, p));
  // Matches again with all three parents linked. The unused a takes sequence 1, so input "b" is
  // bound with sequence 2 and "c" with 3.
  n->tryAutoNodeIOMatch();
  ASSERT_TRUE(n->ioMatchingIsFixed());
  ASSERT_EQ(n->myIoMatchInfo->getParentSeqNo(1), 2);
  const std::string block = dump(*n->myIoMatchInfo);

  // Pastes copies of the given sources together with a copy of n, and returns that copy and
  // whether its matching could be kept. Leaving a source out plays a paste of part of the flow.
  auto paste = [&](const std::vector<qelNode*>& sources) {
    // Copies of the sources and of n, read back as a paste reads them.
    std::vector<int16_t> oldKeys, newKeys;
    for (qelNode* s : sources) {
      qelNode* copy = makeWithOutputs(10, {s->myIoMatchInfo->getMyOutputName(1)}, s->captionN() + "'");
      oldKeys.push_back(s->key());
      newKeys.push_back(copy->key());
    }
    qelNode* pasted = make(10, "n'");
    std::istringstream in(block);
    pasted->myIoMatchInfo->restoreFromFile(in, pasted);
    // The block was read as fixed, with bindings that refer to the original nodes. They are
    // cleared before the copy is matched to its new parents.
    pasted->clearInputMatching();
    // The two key lists are parallel: the same index holds a node's old key and the key of its
    // copy. The node itself is part of them, not just its parents.
    oldKeys.push_back(n->key());
    newKeys.push_back(pasted->key());
    // Nothing in this helper links the copy to its parents; that comes out of the remaking. The
    // last list gives the original parents in their order, which is needed to renumber a sequence
    // when one is missing: without a, sequences 2 and 3 become 1 and 2.
    pasted->remakeIOMatch(static_cast<int>(oldKeys.size()), oldKeys, newKeys, 0, {}, 3,
                          {a->key(), b->key(), c->key()});
    // Takes the old keys, because those are the keys written in the block that was read.
    bool kept = pasted->myIoMatchInfo->restoreParentNode(static_cast<int>(oldKeys.size()), oldKeys);
    return std::make_pair(pasted, kept);
  };

  // All three parents pasted: the stored sequence holds.
  auto [all, keptAll] = paste({a, b, c});
  EXPECT_TRUE(keptAll);
  EXPECT_EQ(all->myIoMatchInfo->getParent(1)->captionN(), "b'");
  EXPECT_EQ(all->myIoMatchInfo->getParent(2)->captionN(), "c'");
  EXPECT_EQ(all->myIoMatchInfo->getParentSeqNo(1), 2);

  // The unused parent left behind: b and c move up one slot and stay bound.
  auto [two, keptTwo] = paste({b, c});
  EXPECT_TRUE(keptTwo);
  EXPECT_EQ(two->nParent, 2);
  EXPECT_EQ(two->myIoMatchInfo->getParent(1)->captionN(), "b'");
  EXPECT_EQ(two->myIoMatchInfo->getParent(2)->captionN(), "c'");
  EXPECT_EQ(two->myIoMatchInfo->getParentSeqNo(1), 1);
  EXPECT_EQ(two->myIoMatchInfo->getParentSeqNo(2), 2);

  // A bound parent left behind: the matching is not fixed.
  auto [one, keptOne] = paste({a, b});
  // The node left out is c, which feeds input 2. One lost binding is enough to give up the whole
  // matching, although b was pasted.
  EXPECT_FALSE(keptOne);
  EXPECT_FALSE(one->ioMatchingIsFixed());
}
