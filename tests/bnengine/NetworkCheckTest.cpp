// What the file writer refuses and what the reader reads back: tables within
// the table budget (counted without overflow), cells that are probabilities,
// rows that sum to 1, acyclic links, unique names and nodes with tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/files/XmlBifWriter.h"
#include "platform/Encoding.h"

using namespace bn;

namespace {

std::unique_ptr<BayesianNet> load(const std::string& file) {
  return XmlBifReader().read(XmlBifReader::kFormatXmlBif03, file);
}

std::string readFile(const std::string& file) { return platform::readFileBytes(file).value_or("<none>"); }

std::string writerError(const BayesianNet& net, const std::string& file) {
  try {
    XmlBifWriter(file).write(net);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

std::string readerError(const std::string& file) {
  try {
    load(file);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "no error";
}

// A binary node "C" with `parents` binary parents "P0".. linked in order as
// far as the table budget lets them; gives the number linked.
int childOfMany(BayesianNet& net, int parents) {
  NetNode* c = net.addNode("C", 2);
  int linked = 0;
  for (int i = 0; i < parents; ++i) {
    NetNode* p = net.addNode("P" + std::to_string(i), 2);
    p->table().setValues(std::vector<double>{0.5, 0.5});
    if (net.connect(p, c)) ++linked;
  }
  return linked;
}

// A -> B, two states each, tables filled and normalised.
std::unique_ptr<BayesianNet> pair() {
  auto net = std::make_unique<BayesianNet>("pair");
  NetNode* a = net->addNode("A", 2);
  NetNode* b = net->addNode("B", 2);
  net->connect(a, b);
  a->table().setValues(std::vector<double>{0.3, 0.7});
  b->table().setValues(std::vector<double>{0.9, 0.1, 0.2, 0.8});
  return net;
}

}  // namespace

TEST(TableBudgetTest, CellsAreCountedWithoutOverflow) {
  const std::vector<int> binary28(28, 2), binary29(29, 2), binary40(40, 2), wide(10, 65535);
  EXPECT_EQ(tableCells(2, {}), 2u);
  EXPECT_EQ(tableCells(2, binary28), kMostTableCells);
  EXPECT_EQ(tableCells(1, binary29), kMostTableCells);
  EXPECT_FALSE(tableCells(2, binary29));
  EXPECT_FALSE(tableCells(2, binary40));
  // Products that wrap 32 and 64 bits are beyond the budget, not small.
  EXPECT_FALSE(tableCells(2, wide));
  EXPECT_FALSE(tableCells(kMostTableCells + 1, {}));
}

TEST(TableBudgetTest, LinksAndStatesBeyondTheBudgetLeaveAnEmptyTable) {
  for (int parents : {29, 40}) {
    SCOPED_TRACE(parents);
    BayesianNet net("many");
    // The link that would pass the budget is refused, and so is every later one.
    // (C's table, 4 GiB at the budget, is never laid out here.)
    EXPECT_EQ(childOfMany(net, parents), 28);
    const NetNode* c = net.findNode("C");
    EXPECT_EQ(c->parents().size(), 28u);
    EXPECT_FALSE(linkFits(*net.findNode("P28"), *c));
    EXPECT_TRUE(linkFits(*net.findNode("P28"), *net.findNode("P0")));
  }
  // A state more on a parent lays the child's table out beyond the budget:
  // it holds nothing, finds nothing, and the writer refuses it by name.
  BayesianNet net("grown");
  ASSERT_EQ(childOfMany(net, 28), 28);
  NetNode* c = net.findNode("C");
  net.findNode("P0")->states().addState("third");
  EXPECT_TRUE(c->table().oversize());
  EXPECT_EQ(c->table().configurationCount(), 0);
  EXPECT_TRUE(c->table().data().empty());
  EXPECT_EQ(c->table().cellAt(0, 0), ProbTable::kUnset);
  EXPECT_TRUE(c->table().configuration(5).empty());
  EXPECT_EQ(tableFault(*c), tableTooLargeText("C"));
  EXPECT_NE(tableTooLargeText("C").find("Node \"C\""), std::string::npos);
  EXPECT_EQ(writerError(net, "grown.xml"), tableTooLargeText("C"));
}

TEST(NetworkCheckTest, TheWriterRefusesWhatTheReaderRefusesAndWritesNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<double> b;  // B's table (rows a0, a1)
    const char* error;
  } cases[] = {
      {"row of 1.1", {0.9, 0.2, 0.2, 0.8}, "Node \"B\"'s CPT table row 1 sums to 1.1, not 1."},
      {"row of 1.29", {0.9, 0.1, 0.49, 0.8}, "Node \"B\"'s CPT table row 2 sums to 1.29, not 1."},
      {"above 1", {1.5, -0.5, 0.2, 0.8}, "Node \"B\"'s CPT table holds 1.5, which is not a probability."},
      {"below 0", {0.9, 0.1, -0.25, 1.25}, "Node \"B\"'s CPT table holds -0.25, which is not a probability."},
      {"nan", {NAN, 0.1, 0.2, 0.8}, "Node \"B\"'s CPT table holds nan, which is not a probability."},
      {"inf", {0.9, 0.1, inf, 0.8}, "Node \"B\"'s CPT table holds inf, which is not a probability."},
      {"within the tolerance", {0.9, 0.1000001, 0.2, 0.8}, "no error"},
      {"unset cells", {-1, -1, 0.2, -1}, "no error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto net = pair();
    net->findNode("B")->table().setValues(c.b);
    // An existing file stays byte for byte; a new one is not left behind.
    const std::string kept = "kept.xml", fresh = "fresh.xml";
    ASSERT_TRUE(platform::writeFileBytes(kept, "earlier contents"));
    std::filesystem::remove(fresh);
    EXPECT_EQ(writerError(*net, kept), c.error);
    EXPECT_EQ(writerError(*net, fresh), c.error);
    if (std::string(c.error) != "no error") {
      EXPECT_EQ(readFile(kept), "earlier contents");
      EXPECT_FALSE(std::filesystem::exists(fresh));
    } else {
      EXPECT_EQ(readerError(kept), "no error");
    }
  }
}

TEST(NetworkCheckTest, CyclesAndRepeatedNamesAreRefusedByName) {
  auto cyclic = pair();
  NetNode* c = cyclic->addNode("C", 2);
  c->table().setValues(std::vector<double>{1, 0, 0, 1});
  cyclic->connect(cyclic->findNode("B"), c);
  cyclic->connect(c, cyclic->findNode("A"));
  cyclic->findNode("C")->table().setValues(std::vector<double>{1, 0, 0, 1});
  cyclic->findNode("A")->table().setValues(std::vector<double>{1, 0, 0, 1});
  EXPECT_NE(nodeOnCycle(*cyclic), nullptr);
  const std::string text = networkFault(*cyclic);
  EXPECT_EQ(text.rfind("network has a cycle through node \"", 0), 0u) << text;
  EXPECT_EQ(writerError(*cyclic, "cyclic.xml"), text);

  // A node below a cycle is not on it; the one named is.
  auto below = pair();
  NetNode* d = below->addNode("D", 2);
  below->connect(below->findNode("B"), below->findNode("A"));
  below->connect(below->findNode("B"), d);
  EXPECT_EQ(nodeOnCycle(*below) == d, false);
  EXPECT_EQ(nodeOnCycle(*pair()), nullptr);

  auto twice = pair();
  twice->findNode("B")->setName("A");
  EXPECT_EQ(writerError(*twice, "twice.xml"), "VARIABLE \"A\" is defined twice.");

  // One state label twice would read back as a table of the wrong size.
  auto states = pair();
  NetNode* b = states->findNode("B");
  b->states().renameState(1, b->states().stateLabel(0));
  EXPECT_EQ(writerError(*states, "states.xml"),
            "VARIABLE \"B\" has the state \"" + b->states().stateLabel(0) + "\" twice.");
}

TEST(NetworkCheckTest, NamesAndLabelsAFileCannotHoldAreRefusedByNodeAndChangeNothing) {
  // Each setter of the engine refuses what a file cannot give back as the
  // automation classes refuse it, naming the node (or the network); what was
  // there stays, and the network is still written and read back whole.
  const std::string cr = "Node \"B\": the text \"x<U+000D>y\" holds U+000D, which a network file cannot hold.";
  struct Case {
    const char* what;
    std::function<void(BayesianNet&)> edit;
    std::string error;
  } cases[] = {
      {"a new node", [](BayesianNet& n) { n.addNode("x\ry", 2); },
       "Node \"x<U+000D>y\": the text \"x<U+000D>y\" holds U+000D, which a network file cannot hold."},
      {"a node's name", [](BayesianNet& n) { n.findNode("B")->setName("x\ry"); }, cr},
      {"a new state", [](BayesianNet& n) { n.findNode("B")->states().addState("x\ry"); }, cr},
      {"a state's label", [](BayesianNet& n) { n.findNode("B")->states().renameState(1, "x\ry"); }, cr},
      {"an escape", [](BayesianNet& n) { n.findNode("B")->setName("e\x1b"); },
       "Node \"B\": the text \"e<U+001B>\" holds U+001B, which a network file cannot hold."},
      {"a control character", [](BayesianNet& n) { n.findNode("B")->states().renameState(0, "\x01"); },
       "Node \"B\": the text \"<U+0001>\" holds U+0001, which a network file cannot hold."},
      {"bytes that are no UTF-8", [](BayesianNet& n) { n.findNode("B")->setName("\xff"); },
       "Node \"B\": the text \"<0xFF>\" holds byte 0xFF, which a network file cannot hold."},
      {"the network's name", [](BayesianNet& n) { n.setName("p\rq"); },
       "Network \"pair\": the text \"p<U+000D>q\" holds U+000D, which a network file cannot hold."},
      {"a new network", [](BayesianNet&) { BayesianNet other("p\x02q"); },
       "Network \"p<U+0002>q\": the text \"p<U+0002>q\" holds U+0002, which a network file cannot hold."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto net = pair();
    std::string error = "no error";
    try {
      c.edit(*net);
    } catch (const std::invalid_argument& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(net->name(), "pair");
    EXPECT_EQ(net->nodeCount(), 2);
    EXPECT_NE(net->findNode("B"), nullptr);
    EXPECT_EQ(net->findNode("B")->states().labels(), (std::vector<std::string>{"state0", "state1"}));
    EXPECT_EQ(writerError(*net, "names.xml"), "no error");
    EXPECT_EQ(readerError("names.xml"), "no error");
  }

  // A tab and a line feed are held: they read back as they were.
  auto held = pair();
  held->findNode("B")->setName("t\tb");
  held->findNode("A")->states().renameState(0, "1\n2");
  EXPECT_EQ(writerError(*held, "held.xml"), "no error");
  const auto back = load("held.xml");
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->findNode("t\tb"), nullptr);
  EXPECT_EQ(back->findNode("A")->states().stateLabel(0), "1\n2");

  // A file that spells such a character as a reference is refused by node
  // too: the network it gives could not be written back.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>n</NAME>";
  const std::string files[][2] = {
      {"<VARIABLE><NAME>a&#13;b</NAME><OUTCOME>y</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>"
       "<DEFINITION><FOR>a&#13;b</FOR><TABLE>0.5 0.5</TABLE></DEFINITION>",
       "Node \"a<U+000D>b\": the text \"a<U+000D>b\" holds U+000D, which a network file cannot hold."},
      {"<VARIABLE><NAME>A</NAME><OUTCOME>y&#13;</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>"
       "<DEFINITION><FOR>A</FOR><TABLE>0.5 0.5</TABLE></DEFINITION>",
       "Node \"A\": the text \"y<U+000D>\" holds U+000D, which a network file cannot hold."},
  };
  for (const auto& [body, error] : files) {
    ASSERT_TRUE(platform::writeFileBytes("refnames.xml", head + body + "</NETWORK></BIF>\n"));
    EXPECT_EQ(readerError("refnames.xml"), error) << body;
  }
}

TEST(NetworkCheckTest, FirstUnnormalisedRowNamesNodeAndRow) {
  auto net = pair();
  EXPECT_FALSE(firstUnnormalisedRow(*net));
  net->findNode("B")->table().setValues(std::vector<double>{0.9, 0.1, 0.5, 0.6});
  auto bad = firstUnnormalisedRow(*net);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->node->name(), "B");
  EXPECT_EQ(bad->row, 1);
  EXPECT_DOUBLE_EQ(bad->sum, 1.1);
  net->findNode("B")->table().Normalize();
  EXPECT_FALSE(firstUnnormalisedRow(*net));
}

TEST(NetworkCheckTest, FilesWithACycleOrANodeWithoutTableAreRefusedByName) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>n</NAME>"
      "<VARIABLE><NAME>A</NAME><OUTCOME>y</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>"
      "<VARIABLE><NAME>B</NAME><OUTCOME>y</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>";
  const std::string tail = "</NETWORK></BIF>\n";
  struct Case {
    std::string body, error;
  } cases[] = {
      {"<DEFINITION><FOR>A</FOR><GIVEN>B</GIVEN><TABLE>1 0 0 1</TABLE></DEFINITION>"
       "<DEFINITION><FOR>B</FOR><GIVEN>A</GIVEN><TABLE>1 0 0 1</TABLE></DEFINITION>",
       "network has a cycle through node \"B\"."},
      {"<DEFINITION><FOR>A</FOR><GIVEN>A</GIVEN><TABLE>1 0 0 1</TABLE></DEFINITION>"
       "<DEFINITION><FOR>B</FOR><TABLE>1 0</TABLE></DEFINITION>",
       "network has a cycle through node \"A\"."},
      {"<DEFINITION><FOR>A</FOR><TABLE>0.5 0.5</TABLE></DEFINITION>", "Node \"B\" has no CPT table."},
      {"<VARIABLE><NAME>C</NAME></VARIABLE>"
       "<DEFINITION><FOR>A</FOR><GIVEN>C</GIVEN><TABLE>1 0</TABLE></DEFINITION>"
       "<DEFINITION><FOR>B</FOR><GIVEN>A</GIVEN><TABLE>1 0 0 1</TABLE></DEFINITION>"
       "<DEFINITION><FOR>C</FOR><GIVEN>B</GIVEN><TABLE>1 1</TABLE></DEFINITION>",
       "network has a cycle through node \"A\"."},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::writeFileBytes("refused.xml", head + c.body + tail));
    EXPECT_EQ(readerError("refused.xml"), c.error) << c.body;
  }
}

TEST(NetworkCheckTest, FilesBeyondTheTableBudgetAreRefusedWithoutAborting) {
  for (int parents : {29, 40}) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>n</NAME>"
                      "<VARIABLE><NAME>C</NAME><OUTCOME>y</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>";
    std::string given;
    for (int i = 0; i < parents; ++i) {
      const std::string p = "P" + std::to_string(i);
      xml += "<VARIABLE><NAME>" + p + "</NAME><OUTCOME>y</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>"
             "<DEFINITION><FOR>" + p + "</FOR><TABLE>0.5 0.5</TABLE></DEFINITION>";
      given += "<GIVEN>" + p + "</GIVEN>";
    }
    xml += "<DEFINITION><FOR>C</FOR>" + given + "<TABLE></TABLE></DEFINITION></NETWORK></BIF>\n";
    ASSERT_TRUE(platform::writeFileBytes("huge.xml", xml));
    EXPECT_EQ(readerError("huge.xml"), tableTooLargeText("C")) << parents;
  }
}

TEST(NetworkCheckTest, LargeTablesAndJapaneseNamesReadBackEqual) {
  // 19 binary parents: a table of 2^20 cells, a text node past libxml2's
  // default limit.
  BayesianNet net("大きな表");
  ASSERT_EQ(childOfMany(net, 19), 19);
  NetNode* c = net.findNode("C");
  c->setName("子ノード");
  c->states().renameState(0, "はい");
  c->states().renameState(1, "いいえ");
  std::vector<double> cells(c->table().data().size());
  for (std::size_t r = 0; r < cells.size() / 2; ++r) {
    cells[2 * r] = static_cast<double>(r % 997) / 997.0 + 1.0 / 3.0 / 997.0;
    cells[2 * r + 1] = 1.0 - cells[2 * r];
  }
  c->table().setValues(cells);
  XmlBifWriter("large.xml").write(net);
  EXPECT_GT(std::filesystem::file_size("large.xml"), std::uintmax_t{10} << 20);
  auto back = load("large.xml");
  ASSERT_NE(back, nullptr);
  const NetNode* d = back->findNode("子ノード");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(back->name(), "大きな表");
  EXPECT_EQ(d->states().labels(), (std::vector<std::string>{"はい", "いいえ"}));
  ASSERT_EQ(d->parents().size(), 19u);
  const std::vector<double> again = d->table().values();
  ASSERT_EQ(again.size(), cells.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (std::bit_cast<uint64_t>(again[i]) != std::bit_cast<uint64_t>(cells[i])) ++differ;
  EXPECT_EQ(differ, 0u);
}

// How far reading the file raises a child process's peak memory, in MiB
// (at most 255; -1 when the child did not end normally): what the reader
// costs, whatever the process held before.
int readersPeakGrowthMiB(const std::string& file) {
  const pid_t child = ::fork();
  if (child == 0) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    (void)readerError(file);
    ::getrusage(RUSAGE_SELF, &after);
    ::_exit(static_cast<int>(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 255)));
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(NetworkCheckTest, AFileThatDeclaresEntitiesIsRefusedBeforeAnyIsExpanded) {
  // Levels of ten references each: ten levels are 2 * 10^10 characters if
  // expanded.  Whatever its XML declaration (a broken one makes libxml2 read
  // on without its callbacks) and wherever the references stand, the file
  // is refused with its name and the reason that stopped it, at the cost of
  // reading it.
  const auto dtd = [](int levels) {
    std::string d = "<!DOCTYPE BIF [\n<!ENTITY e0 \"ha\">\n";
    for (int i = 1; i <= levels; ++i) {
      d += "<!ENTITY e" + std::to_string(i) + " \"";
      for (int k = 0; k < 10; ++k) d += "&e" + std::to_string(i - 1) + ";";
      d += "\">\n";
    }
    return d + "]>\n";
  };
  const std::string good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string broken = "<?xml version=\"1.0\"?x?>\n";
  const std::string declared = "laughs.xml declares the entity \"e0\"; a network file is read without entities.";
  struct Case {
    std::string declaration;
    int levels;
    std::string version, name;
    std::string error;
  };
  const Case cases[] = {
      {good, 1, "0.3", "&e1;", declared},
      {good, 10, "0.3", "&e10;", declared},
      {good, 10, "&e10;&e10;", "n", declared},
      {good, 11, "0.3", "&e11;", declared},
      // The broken declaration is what stops the parse: libxml2 reads on
      // without declaring the entities, and its guard's "entity loop" for
      // the references in an attribute value is no cause of the refusal.
      {broken, 10, "0.3", "&e10;", "cannot XML parse laughs.xml."},
      {broken, 10, "&e10;&e10;", "n", "cannot XML parse laughs.xml."},
      {broken, 11, "&e11;", "&e11;", "cannot XML parse laughs.xml."},
  };
  for (const Case& c : cases) {
    const std::string file = c.declaration + dtd(c.levels) + "<BIF VERSION=\"" + c.version + "\"><NETWORK><NAME>" +
                             c.name + "</NAME></NETWORK></BIF>\n";
    ASSERT_TRUE(platform::writeFileBytes("laughs.xml", file));
    SCOPED_TRACE(c.declaration + std::to_string(c.levels) + " " + c.version + " " + c.name);
    EXPECT_EQ(readerError("laughs.xml"), c.error);
    const int grown = readersPeakGrowthMiB("laughs.xml");
    EXPECT_TRUE(grown >= 0 && grown < 50) << grown << " MiB";
  }
}
