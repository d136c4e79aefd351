/*
 * Checks that networks written as XMLBIF files read back unchanged and that unusable files are
 * refused with exact messages. Round trips build or load a network, save it, load the copy and
 * compare the two node by node, often comparing the file's bytes as well. Refusal cases wrap a
 * small XML fragment in a document, write it to disk and compare the text of the exception the
 * reader throws. The files go to the working directory under fixed names, so a later write to the
 * same name replaces the earlier content.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/files/XmlBifWriter.h"
#include "platform/Encoding.h"

using namespace bn;
using Values = std::vector<double>;

namespace {

// Each entry serves both as the file's stem and as the network name expected inside that file.
const char* const kNetworks[] = {"asia", "cancer", "earthquake", "sachs", "survey", "alarm", "child"};

std::string referenceNet(const std::string& name) { return std::string(KBX_TEST_DATA_DIR) + "/bn/" + name + ".xml"; }

// Passes on what the reader does: an unusable file ends in std::invalid_argument, not in a null
// result.
std::unique_ptr<BayesianNet> load(const std::string& file) {
  return XmlBifReader().read(XmlBifReader::kFormatXmlBif03, file);
}

// The writer is a temporary that is destroyed when this statement ends, so it no longer exists by
// the time a caller reads the file.
void save(const BayesianNet& net, const std::string& file) { XmlBifWriter(file).write(net); }

// ASSERT_TRUE needs a function returning void. On failure it leaves only this helper: the test is
// marked as failed, but the caller goes on.
void writeFile(const std::string& file, const std::string& bytes) {
  ASSERT_TRUE(platform::writeFileBytes(file, bytes));
}

// An unreadable file gives empty text, so a comparison with expected bytes fails without an
// exception.
std::string readFile(const std::string& file) { return platform::readFileBytes(file).value_or(""); }

// Two networks hold different node objects, so their pointers can't be compared. Names in list
// order also reveal a changed order of nodes or parents.
std::vector<std::string> names(const std::vector<NetNode*>& nodes) {
  std::vector<std::string> out;
  for (const NetNode* n : nodes) out.push_back(n->name());
  return out;
}

// Names, kinds, states, links, tables (bit for bit) and attributes agree.
void expectSameNetwork(const BayesianNet& a, const BayesianNet& b) {
  EXPECT_EQ(a.name(), b.name());
  EXPECT_EQ(a.attributes(), b.attributes());
  // Equal name lists come first, because the loop looks up each node of a by name in b.
  ASSERT_EQ(names(a.nodes()), names(b.nodes()));
  for (NetNode* x : a.nodes()) {
    NetNode* y = b.findNode(x->name());
    ASSERT_NE(y, nullptr);
    SCOPED_TRACE(x->name());
    EXPECT_EQ(x->kind(), y->kind());
    EXPECT_EQ(x->states().labels(), y->states().labels());
    EXPECT_EQ(names(x->parents()), names(y->parents()));
    EXPECT_EQ(x->attributes(), y->attributes());
    EXPECT_EQ(x->table().attributes(), y->table().attributes());
    const Values vx = x->table().values(), vy = y->table().values();
    // The sizes must agree before the loop below indexes both tables by the same i.
    ASSERT_EQ(vx.size(), vy.size());
    // Comparing the bits also tells -0.0 from 0.0, which compare equal as doubles, and accepts a
    // NaN that equals nothing.
    for (std::size_t i = 0; i < vx.size(); ++i) EXPECT_EQ(std::bit_cast<uint64_t>(vx[i]), std::bit_cast<uint64_t>(vy[i])) << vx[i];
  }
}

// Returns the message of the reader's refusal, or "no error" when the file loads. Only
// std::invalid_argument is caught, so an exception of another kind leaves this function and fails
// the test. The file name matters where the message quotes it, as for XML that cannot be parsed.
std::string readerError(const std::string& xml, const std::string& file = "bad.xml") {
  writeFile(file, xml);
  try {
    load(file);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "no error";
}

// With this declaration the bytes that follow are read as Shift_JIS, so text added to it in this
// source should be plain ASCII. Cases with other characters write their own UTF-8 declaration.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";

// Puts the fragment after the network's name and closes the elements, so a case states only the
// part it is about.
std::string network(const std::string& body) { return kDecl + "<BIF VERSION=\"0.3\"><NETWORK><NAME>n</NAME>" + body + "</NETWORK></BIF>"; }

}  // namespace

TEST(XmlBifWriterTest, EmptyNetworkFile) {
  BayesianNet net("empty");
  save(net, "empty.xml");
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
      "\r\n"
      "<!-- DTD for the XMLBIF 0.3 format -->\r\n"
      "<!DOCTYPE BIF [\r\n"
      "\t<!ELEMENT BIF ( NETWORK )*>\r\n"
      "\t\t<!ATTLIST BIF VERSION CDATA #REQUIRED>\r\n"
      "\t<!ELEMENT NETWORK ( NAME, ( PROPERTY | VARIABLE | DEFINITION )* )>\r\n"
      "\t<!ELEMENT NAME (#PCDATA)>\r\n"
      "\t<!ELEMENT VARIABLE ( NAME, ( OUTCOME |  PROPERTY )* ) >\r\n"
      "\t\t<!ATTLIST VARIABLE TYPE (nature|decision|utility) \"nature\">\r\n"
      "\t<!ELEMENT OUTCOME (#PCDATA)>\r\n"
      "\t<!ELEMENT DEFINITION ( FOR | GIVEN | TABLE | PROPERTY )* >\r\n"
      "\t<!ELEMENT FOR (#PCDATA)>\r\n"
      "\t<!ELEMENT GIVEN (#PCDATA)>\r\n"
      "\t<!ELEMENT TABLE (#PCDATA)>\r\n"
      "\t<!ELEMENT PROPERTY (#PCDATA)>\r\n"
      "]>\r\n"
      "\r\n"
      "<BIF VERSION=\"0.3\">\r\n"
      "<NETWORK>\r\n"
      "<NAME>empty</NAME>\r\n"
      "\r\n"
      "<!-- Properties -->\r\n"
      "\r\n"
      "<!-- Variables -->\r\n"
      "\r\n"
      "<!-- Probability distributions -->\r\n"
      "</NETWORK>\r\n"
      "</BIF>\r\n";
  // Even with nothing to list, the three section comments are written, and each line ends in CR
  // LF.
  EXPECT_EQ(readFile("empty.xml"), expected);
  auto back = load("empty.xml");
  EXPECT_EQ(back->name(), "empty");
  EXPECT_EQ(back->nodeCount(), 0);
}

TEST(XmlBifWriterTest, NodeBlocks) {
  BayesianNet net("n");
  NetNode* a = net.addNode("A&B", 1);
  // The node starts with a single state. Renaming it and adding a second gives yes and no, which
  // the two table values below need.
  a->states().renameState(0, "yes");
  a->states().addState("no");
  a->table().setValues(Values{0.3, 0.7});
  NetNode* c = net.addNode("C", 2, NetNode::Decision);
  net.connect(a, c);
  // C has two states and one parent with two, so the table has four cells: 1 0 for the parent's
  // yes and 0.25 0.75 for its no.
  c->table().setValues(Values{1, 0, 0.25, 0.75});
  c->table().setAttribute("k", "v");
  net.setAttribute("b", "2");
  net.setAttribute("a", "1");
  const std::string text = XmlBifWriter::text(net);
  // b was set first, yet a is expected first: properties come out in key order, not in the order
  // they were set.
  EXPECT_NE(text.find("<!-- Properties -->\r\n\t<PROPERTY>a = 1</PROPERTY>\r\n\t<PROPERTY>b = 2</PROPERTY>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("<VARIABLE TYPE=\"nature\">\r\n\t<NAME>A&amp;B</NAME>\r\n\t<OUTCOME>yes</OUTCOME>\r\n"
                      "\t<OUTCOME>no</OUTCOME>\r\n</VARIABLE>\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("<VARIABLE TYPE=\"decision\">"), std::string::npos);
  EXPECT_NE(text.find("</VARIABLE>\r\n\r\n\r\n<!-- Probability distributions -->"), std::string::npos);
  // Each number is followed by a blank, the last one too, so a blank stands before the closing
  // tag.
  EXPECT_NE(text.find("<DEFINITION>\r\n\t<FOR>A&amp;B</FOR>\r\n\t<TABLE>0.3 0.7 </TABLE>\r\n</DEFINITION>\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\t<FOR>C</FOR>\r\n\t<GIVEN>A&amp;B</GIVEN>\r\n\t<TABLE>1 0 0.25 0.75 </TABLE>\r\n"
                      "\t<PROPERTY>k = v</PROPERTY>\r\n</DEFINITION>"),
            std::string::npos);
  // Text that already looks like an entity is escaped again, so &amp; becomes &amp;amp; and reads
  // back as it was.
  EXPECT_EQ(xmlEscape("&<>'\"&amp;"), "&amp;&lt;&gt;&apos;&quot;&amp;amp;");

  // The constructor itself opens the file, so a bad path throws before a network is handed over.
  EXPECT_THROW(XmlBifWriter(""), std::runtime_error);
  try {
    XmlBifWriter("no/such/folder/x.xml");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot open no/such/folder/x.xml");
  }
}

TEST(XmlBifRoundTripTest, ReferenceNetworks) {
  for (const char* name : kNetworks) {
    SCOPED_TRACE(name);
    auto net = load(referenceNet(name));
    ASSERT_TRUE(net);
    EXPECT_EQ(net->name(), name);
    EXPECT_GT(net->nodeCount(), 0);
    EXPECT_TRUE(net->graph().isAcyclic());
    const std::string copy = std::string(name) + ".copy.xml";
    save(*net, copy);
    // The reference files are in the writer's layout: the copy is the same file.
    EXPECT_EQ(readFile(copy), readFile(referenceNet(name)));
    auto again = load(copy);
    expectSameNetwork(*net, *again);
  }
  // Spot checks against the published networks.
  auto asia = load(referenceNet("asia"));
  NetNode* either = asia->findNode("either");
  ASSERT_NE(either, nullptr);
  // Parents keep the order of the file's GIVEN elements. The table depends on it, because that
  // order decides which row belongs to which combination of parent states.
  EXPECT_EQ(names(either->parents()), (std::vector<std::string>{"lung", "tub"}));
  // Eight cells are four rows of two. The first three hold 1 0, and only the last, with both
  // parents in their second state, holds 0 1.
  EXPECT_EQ(either->table().values(), (Values{1, 0, 1, 0, 1, 0, 0, 1}));
  auto child = load(referenceNet("child"));
  // Stays false unless some node has the label with a plain ">". The file holds it as an entity,
  // so finding it shows that the reader undoes the escaping.
  bool escaped = false;
  for (NetNode* n : child->nodes())
    for (const auto& l : n->states().labels()) escaped = escaped || l == ">=7.5";
  EXPECT_TRUE(escaped);
}

TEST(XmlBifRoundTripTest, AttributesKindsAndJapaneseText) {
  BayesianNet net("ネットワーク");
  net.setAttribute("A&B", "x=y&z <q> 'r' \"s\" t");
  net.setAttribute("説明", "日本語の説明～①");
  net.setAttribute("other", "café \xF0\x9F\x98\x80");
  NetNode* a = net.addNode("天気", 1, NetNode::Decision);
  a->states().renameState(0, "晴れ");
  a->states().addState("雨");
  // Thirds have no short decimal form. Fifteen digits would read back as a different double, and
  // the bit comparison in expectSameNetwork would fail.
  a->table().setValues(Values{1.0 / 3.0, 2.0 / 3.0});
  a->setAttribute("position", "10,20");
  a->setAttribute("eq", "a=b=c");
  NetNode* u = net.addNode("効用", 2, NetNode::Utility);
  net.connect(a, u);
  // The second row sums to 1 - 1e-15, so loading this file also relies on the reader's tolerance
  // for row sums.
  u->table().setValues(Values{0.1, 0.9, 1e-300, 1 - 1e-15});
  u->table().setAttribute("メモ", "a&b");
  save(net, "japanese.xml");

  // The file is code page 932 as declared.
  const std::string bytes = readFile("japanese.xml");
  EXPECT_NE(bytes.find("<NAME>\x93\x56\x8B\x43</NAME>"), std::string::npos);  // 天気
  // Neither character exists in the code page, so each goes out as a decimal reference: 233 is
  // U+00E9 and 128512 is U+1F600.
  EXPECT_NE(bytes.find("caf&#233; &#128512;"), std::string::npos);
  // If the writer had put out UTF-8 under the Shift_JIS declaration, this check would fail.
  EXPECT_FALSE(platform::isValidUtf8(bytes));

  auto back = load("japanese.xml");
  expectSameNetwork(net, *back);
  EXPECT_EQ(back->findNode("天気")->kindName(), "decision");
  EXPECT_EQ(back->findNode("効用")->kindName(), "utility");
  EXPECT_EQ(back->attribute("説明"), "日本語の説明～①");
  // Further equals signs belong to the value and do not split it again.
  EXPECT_EQ(back->findNode("天気")->attribute("eq"), "a=b=c");

  // Blanks and tabs around a key or value come back, and so do double quotes.
  net.setAttribute(" padded\t", " \"quoted\" ");
  // net gains this property only after the comparison with back above, since from here on the two
  // differ.
  save(net, "padded.xml");
  EXPECT_EQ(load("padded.xml")->attribute(" padded\t"), " \"quoted\" ");

  // Saved twice, the bytes do not change.
  save(*back, "japanese2.xml");
  // back was loaded before the padded property was added to net, so it must still give the bytes
  // of the first file.
  EXPECT_EQ(readFile("japanese2.xml"), bytes);
}

TEST(XmlBifRoundTripTest, CharactersThatShareACodePageFormKeepTheirOwn) {
  // The code page maps U+301C and U+FF5E, U+2212 and U+FF0D, U+00AC and
  // U+FFE2 onto one form each, and U+00A5 onto "\": only the character that
  // form reads back as is written as bytes, the other as a reference.
  BayesianNet net("waves");
  // The names and labels are chosen to clash. If both members of a pair were written as the same
  // bytes, the reader would see one node defined twice or one state given twice and refuse the
  // file.
  NetNode* a = net.addNode("a\u301Cb", 2);
  a->states().renameState(0, "\u2212" "1");
  a->states().renameState(1, "\uFF0D" "1");
  NetNode* b = net.addNode("a\uFF5Eb", 2);
  b->states().renameState(0, "\u00AC");
  b->states().renameState(1, "\u00A5");
  net.connect(a, b);
  save(net, "waves.xml");
  auto back = load("waves.xml");
  ASSERT_NE(back, nullptr);
  expectSameNetwork(net, *back);
  ASSERT_NE(back->findNode("a\u301Cb"), nullptr);
  ASSERT_NE(back->findNode("a\uFF5Eb"), nullptr);
  EXPECT_EQ(back->findNode("a\u301Cb")->states().stateLabel(0), "\u2212" "1");
  EXPECT_EQ(back->findNode("a\uFF5Eb")->states().stateLabel(1), "\u00A5");
  const std::string bytes = readFile("waves.xml");
  EXPECT_NE(bytes.find("a&#12316;b"), std::string::npos);
  // U+FF5E keeps the two bytes, while U+301C, decimal 12316, became the reference checked above.
  // The literal is split because b is a hexadecimal digit and would otherwise be taken into the
  // \x60 escape.
  EXPECT_NE(bytes.find("a\x81\x60" "b"), std::string::npos);
}

TEST(XmlBifReaderTest, WiderInput) {
  // Tables over several lines, UTF-8 declared, GIVEN twice, no OUTCOME, no TYPE.
  writeFile("wide.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<BIF VERSION=\"0.3\"><NETWORK><NAME>w</NAME>\n"
            "<PROPERTY> key =  value </PROPERTY>\n"
            "<VARIABLE><NAME>P</NAME><OUTCOME>é</OUTCOME><OUTCOME>b</OUTCOME></VARIABLE>\n"
            "<VARIABLE TYPE=\"nature\"><NAME>Q</NAME></VARIABLE>\n"
            "<DEFINITION><FOR>P</FOR><TABLE>0.5\n0.5</TABLE></DEFINITION>\n"
            "<DEFINITION><FOR>Q</FOR><GIVEN>P</GIVEN><GIVEN>P</GIVEN>\n"
            "<TABLE>\t1\r\n  \"1\"  </TABLE></DEFINITION>\n"
            "</NETWORK><OTHER/></BIF>\n");
  auto net = load("wide.xml");
  // In the plain form, blanks around the key and the value are layout and are dropped.
  EXPECT_EQ(net->attribute("key"), "value");
  NetNode* p = net->findNode("P");
  NetNode* q = net->findNode("Q");
  EXPECT_EQ(p->states().labels(), (std::vector<std::string>{"é", "b"}));
  EXPECT_EQ(p->table().values(), (Values{0.5, 0.5}));
  // A variable without any OUTCOME gets one state with the default label.
  EXPECT_EQ(q->states().labels(), std::vector<std::string>{"state0"});
  // Naming the same parent twice makes one link. Q's table therefore has two cells, one state for
  // each of P's two, and not four.
  EXPECT_EQ(q->parents(), std::vector<NetNode*>{p});
  // Tabs, line breaks and quotes around a number are accepted, so the quoted "1" counts as 1.
  EXPECT_EQ(q->table().values(), (Values{1, 1}));

  // Asking for another format gives a null result without an exception, even though the file
  // itself is fine.
  EXPECT_EQ(XmlBifReader().read(1, "wide.xml"), nullptr);
}

TEST(XmlBifReaderTest, Errors) {
  EXPECT_EQ(readerError("<BIF><NETWORK>", "broken.xml"), "cannot XML parse broken.xml.");
  // A missing file is reported with the same exception type as a malformed one.
  EXPECT_THROW(load("missing.xml"), std::invalid_argument);
  {
    // A document without a root element.
    xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    // The parser would reject such text before build() saw it, so the document is made by hand and
    // passed in directly. The test keeps ownership and frees it after the try block.
    try {
      XmlBifReader().build(doc, "x.xml");
      ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "x.xml is empty document.");
    }
    xmlFreeDoc(doc);
  }
  // Only the declaration is put in front here, because network() would supply the correct root
  // element and hide the error.
  EXPECT_EQ(readerError(kDecl + "<NET/>"), "<NET> is unexpected tag.");
  EXPECT_EQ(readerError(network("<PROPERTY>no value</PROPERTY>")), "PROPERTY no value is wrong format.");
  EXPECT_EQ(readerError(network("<VARIABLE><NAME>A</NAME><PROPERTY>x</PROPERTY></VARIABLE>")),
            "PROPERTY x is wrong format.");
  EXPECT_EQ(readerError(network("<DEFINITION><FOR>Z</FOR><TABLE>1</TABLE></DEFINITION>")),
            "Couldn't find Node \"Z\". it appears for the first time.");
  EXPECT_EQ(readerError(network("<VARIABLE><NAME>A</NAME></VARIABLE>"
                                "<DEFINITION><FOR>A</FOR><GIVEN>G</GIVEN><TABLE>1</TABLE></DEFINITION>")),
            "Couldn't find Node \"G\". it appears for the first time.");
  // Two states and no parent need two cells, and the file gives one number.
  EXPECT_EQ(readerError(network("<VARIABLE><NAME>A</NAME><OUTCOME>y</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>"
                                "<DEFINITION><FOR>A</FOR><TABLE>1</TABLE></DEFINITION>")),
            "Node \"A\"'s CPT table size is invalid: it holds 1 numbers for 2 cells.");
  // The table is valid for a single state, so the refusal can come only from the property inside
  // the DEFINITION.
  EXPECT_EQ(readerError(network("<VARIABLE><NAME>A</NAME></VARIABLE>"
                                "<DEFINITION><FOR>A</FOR><TABLE>1</TABLE><PROPERTY>p</PROPERTY></DEFINITION>")),
            "PROPERTY p is wrong format.");
  EXPECT_EQ(readerError(network("<VARIABLE><NAME>A</NAME></VARIABLE><VARIABLE><NAME>A</NAME></VARIABLE>")),
            "VARIABLE \"A\" is defined twice.");
  EXPECT_EQ(readerError(network("<VARIABLE><NAME>A</NAME><OUTCOME>y</OUTCOME><OUTCOME>y</OUTCOME></VARIABLE>"
                                "<DEFINITION><FOR>A</FOR><TABLE>0.5 0.5</TABLE></DEFINITION>")),
            "VARIABLE \"A\" has the state \"y\" twice.");
}

// A refusal quotes at most the first 40 characters of what the file holds,
// however long it is (a 200 MB PROPERTY was quoted whole), cut where a
// character ends.
TEST(XmlBifReaderTest, ARefusalQuotesTheFileByItsFirstCharacters) {
  // 1 << 20 is 1048576 characters, far beyond the 40 that a message may quote.
  const std::string longText(1 << 20, 'x');
  std::string kanji;
  for (int i = 0; i < 50; ++i) kanji += "確";
  // Each kanji takes three bytes in UTF-8, so its first 40 characters are 120 bytes. A cut at 40
  // bytes would fall inside the fourteenth character.
  const std::string x40(40, 'x'), kanji40 = kanji.substr(0, 3 * 40);
  // A text of exactly 40 characters is quoted whole and gets no dots. A leading backslash counts
  // as one of the 40, which leaves room for 39 of the x's. Where a message quotes two texts, each
  // is cut by itself.
  const struct {
    std::string body, error;
  } cases[] = {
      {"<PROPERTY>" + longText + "</PROPERTY>", "PROPERTY " + x40 + "... is wrong format."},
      {"<PROPERTY>" + kanji + "</PROPERTY>", "PROPERTY " + kanji40 + "... is wrong format."},
      {"<PROPERTY>" + x40 + "</PROPERTY>", "PROPERTY " + x40 + " is wrong format."},
      {"<VARIABLE><NAME>A</NAME><PROPERTY>\\" + longText + "</PROPERTY></VARIABLE>",
       "PROPERTY \\" + std::string(39, 'x') + "... is wrong format."},
      {"<VARIABLE><NAME>" + longText + "</NAME></VARIABLE><VARIABLE><NAME>" + longText + "</NAME></VARIABLE>",
       "VARIABLE \"" + x40 + "...\" is defined twice."},
      {"<VARIABLE><NAME>" + kanji + "</NAME><OUTCOME>" + longText + "</OUTCOME><OUTCOME>" + longText +
           "</OUTCOME></VARIABLE>",
       "VARIABLE \"" + kanji40 + "...\" has the state \"" + x40 + "...\" twice."},
      {"<DEFINITION><FOR>" + longText + "</FOR><TABLE>1</TABLE></DEFINITION>",
       "Couldn't find Node \"" + x40 + "...\". it appears for the first time."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // This wrapper repeats network() with UTF-8 declared, because the kanji in the cases are UTF-8
    // bytes that a Shift_JIS declaration would turn into other characters.
    EXPECT_EQ(readerError("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>n</NAME>" +
                          c.body + "</NETWORK></BIF>"),
              c.error);
  }
}

TEST(XmlBifReaderTest, TablesHoldProbabilitiesWhoseRowsSumToOne) {
  // A has two states; B (two states) is given A, so B's table has two rows.
  auto net2 = [](const std::string& a, const std::string& b) {
    return network("<VARIABLE><NAME>A</NAME><OUTCOME>y</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>"
                   "<VARIABLE><NAME>B</NAME><OUTCOME>y</OUTCOME><OUTCOME>n</OUTCOME></VARIABLE>"
                   "<DEFINITION><FOR>A</FOR><TABLE>" + a + "</TABLE></DEFINITION>"
                   "<DEFINITION><FOR>B</FOR><GIVEN>A</GIVEN><TABLE>" + b + "</TABLE></DEFINITION>");
  };
  // A sum of 1.0000001 passes, while 0.99 is refused. Messages count rows from 1 and name the
  // first value that is out of range, so "1.5 -0.5" is reported for its 1.5. A row holding the
  // mark -1 is not summed, as "0.5 -1" shows, but another negative number such as -0.25 is
  // refused.
  struct Case {
    const char* a;
    const char* b;
    const char* error;  // "no error" when the file loads
  } cases[] = {
      {"0.3 0.7 ", "1 0 0.25 0.75 ", "no error"},
      // Rounded the way published networks are, within the tolerance.
      {"0.3333333 0.6666667 ", "0.5 0.5000001 0 1 ", "no error"},
      // The unset mark of a table not filled yet is written and read as it is.
      {"-1 -1 ", "-1 -1 0.5 -1 ", "no error"},
      {"1.5 -0.5 ", "1 0 0 1 ", "Node \"A\"'s CPT table holds 1.5, which is not a probability."},
      {"0.5 0.5 ", "1 0 -0.25 1.25 ", "Node \"B\"'s CPT table holds -0.25, which is not a probability."},
      {"nan 0.5 ", "1 0 0 1 ", "Node \"A\"'s CPT table holds nan, which is not a probability."},
      {"0.3 0.6 ", "1 0 0 1 ", "Node \"A\"'s CPT table row 1 sums to 0.9, not 1."},
      {"0.3 0.7 ", "1 0 0.5 0.49 ", "Node \"B\"'s CPT table row 2 sums to 0.99, not 1."},
      {"0 0 ", "1 0 0 1 ", "Node \"A\"'s CPT table row 1 sums to 0, not 1."},
  };
  for (const Case& c : cases) EXPECT_EQ(readerError(net2(c.a, c.b)), c.error) << c.a << "| " << c.b;
}

TEST(XmlBifWriterTest, PropertiesOfAnyTextReadBackExactly) {
  BayesianNet net("props");
  NetNode* a = net.addNode("A", 2);
  a->table().setValues(Values{0.5, 0.5});
  // Most of these would be damaged by a plain "key = value": an equals sign in the key moves the
  // split, blanks at the ends are trimmed, and XML 1.0 does not allow the character 1 even as a
  // reference. The backslash cases make sure that a text's own backslashes survive too.
  const std::pair<std::string, std::string> cases[] = {
      {"a=b", "v"},          {"k", " value with blanks "}, {" outer key\t", "x"}, {"\\path", "C:\\dir\\s"},
      {"eq", "a = b = c"},   {"ctl", "line\nbreak\x01"},   {"empty", ""},        {"plain", "\"quoted\""},
  };
  for (const auto& [key, value] : cases) {
    // The same pairs go on the network, the node and the node's table, since each keeps its own
    // attributes and writes them in a different part of the file.
    net.setAttribute(key, value);
    a->setAttribute(key, value);
    a->table().setAttribute(key, value);
  }
  save(net, "props.xml");
  auto back = load("props.xml");
  expectSameNetwork(net, *back);
  // Repeats the check key by key through the lookup, so that a failure names the property
  // concerned.
  for (const auto& [key, value] : cases) EXPECT_EQ(back->attribute(key), value) << key;
  // Properties without those characters keep their plain form.
  EXPECT_NE(readFile("props.xml").find("<PROPERTY>plain = &quot;quoted&quot;</PROPERTY>"), std::string::npos);
}
