// The script node editor offscreen: its definition files (both layouts, the
// refusals, the editor text), its checks, the node it makes, renames and
// re-matches, the run button and the external editor program.
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "FlowWindowTest.h"
#include "execution/RunServices.h"
#include "execution/ScriptDefinitionFile.h"
#include "execution/ScriptNodeRun.h"
#include "flow/NodeSpecDefineForm.h"
#include "flow/UsrIcon.h"
#include "model/NodeIOData.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "framework/DllCallRecord.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
namespace sn = execution::scriptNode;
using Names = std::vector<std::string>;

namespace {

// Binary mode keeps the \r\n pairs, which the byte comparisons depend on. A file that cannot be
// opened gives an empty string.
std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent folder is made first because ofstream does not create it. The stream is a temporary,
// so the file is closed when the statement ends and can be read or run at once.
void writeBytes(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The ".edf" of the Script "s": inputs a, b, output r, body "r=a;".
const std::string kScriptS =
    "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=s\r\nmemo=s\r\n関数名=Script\r\nタイプ=スクリプト\r\n"
    "入力テーブル名=a,b\r\n出力テーブル名=r\r\n定義=\r\n$$$start\r\nr=a;\r\n$$$end\r\nmax_memory=512\r\n";

// Names are passed as one comma-separated string and the body without its last line break. With
// "スクリプト", "a,b", "r" and "r=a;" the result equals kScriptS. The type changes only the タイプ line;
// the function lines stay Script.
std::string infoText(const std::string& type, const std::string& inputs, const std::string& outputs,
                     const std::string& body) {
  return "## Script\r\nfunction=Script\r\nkey=0\r\nicon_name=s\r\nmemo=s\r\n関数名=Script\r\nタイプ=" + type +
         "\r\n入力テーブル名=" + inputs + "\r\n出力テーブル名=" + outputs + "\r\n定義=\r\n$$$start\r\n" + body +
         "\r\n$$$end\r\nmax_memory=512\r\n";
}

// Also checks that the reported count agrees with the number of names. The defaults are fetched
// because the call needs them, then dropped.
Names inputsOf(NodeSpecDefineForm& form) {
  int n = 0;
  Names names, defaults;
  form.dataGetNodeInputArg(n, names, defaults);
  EXPECT_EQ(static_cast<int>(names.size()), n);
  return names;
}

Names outputsOf(NodeSpecDefineForm& form) {
  int n = 0;
  Names names;
  form.dataGetNodeOutputArg(n, names);
  return names;
}

// The match info numbers its names from 1. These are the names the node itself holds, as opposed
// to those in the form or the file.
Names nodeInputs(qelNode* n) {
  Names v;
  for (int i = 1; i <= n->myIoMatchInfo->m_nInput; ++i) v.push_back(n->myIoMatchInfo->getMyInputName(i));
  return v;
}

Names nodeOutputs(qelNode* n) {
  Names v;
  for (int i = 1; i <= n->myIoMatchInfo->m_nOutput; ++i) v.push_back(n->myIoMatchInfo->getMyOutputName(i));
  return v;
}

// Adds to the flow window fixture the global settings the script editor reads. What a test changes
// in them is put back in TearDown, because they live as long as the process.
class ScriptEditorTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    savedMemory = Module1::maxWorkMemory;
    // The expected file texts end in max_memory=512, so the setting is fixed to that value and the
    // earlier one kept for TearDown.
    Module1::maxWorkMemory = 512;
    execution::runServices() = execution::RunServices{};
    // All zeros means that no window place is kept, so each test starts with a form of the
    // designed size.
    for (float& v : Module1::scriptEditorPlacement) v = 0;
  }
  void TearDown() override {
    Module1::maxWorkMemory = savedMemory;
    Module1::externalEditorPath.clear();
    initGS::splusHome.clear();
    // Tests install hooks that capture their local variables by reference, so the hooks must go
    // before anything can call them again.
    nodeServices().forgetResult = nullptr;
    execution::runServices() = execution::RunServices{};
    FlowWindowTest::TearDown();
  }
  std::string file(const std::string& name) const { return root + "/" + name; }

  // A data node "D" with a result and a Script node "S" (input "table",
  // output "result", body "result=table;") linked below it.
  void dataAndScript() {
    // The order matters: the parent has its result before the script is linked to it, so there is
    // something to bind the input "table" to. Tests that need the binding check it with
    // ioMatchingIsFixed.
    f = newFlow();
    d = flowfixture::addNode(*f, nodekind::DataFile, "D", 1000, 1000);
    f->loadIcon(*d);
    giveResult(d);
    s = f->getProject()->newNode("S", f->getWorkPath());
    s->setPrjFlow(f);
    s->capType = nodekind::Script;
    s->setCaptionN("S");
    s->x = 1000;
    s->y = 3000;
    // The path comes from the node, so its project and kind are set first. The file has to exist
    // before initEachCapType sets the node up for its kind.
    writeBytes(s->myNodeExpressionDefPathName(), infoText("スクリプト", "table", "result", "result=table;"));
    s->initEachCapType();
    f->loadIcon(*s);
    ASSERT_TRUE(f->getProject()->addAafterB(s->key(), d->key(), true));
    // The link alone is a matter of the project; the window's arrows are rebuilt here so that
    // arrowInto can find the new one.
    f->reCreateAllArrow();
  }
  // Makes result 1 of the node point to a small file that really exists. Its content is a dummy,
  // since the tests only ask whether a result is there.
  void giveResult(qelNode* n) {
    const std::string qdt = n->myNodeQdtPathName1();
    writeBytes(qdt, "sheet");
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    n->setMyResult(1, r);
  }
  // Gives the index of the first arrow that ends at the child. Entry 0 is never looked at, so 0
  // can stand for "no arrow". With an arrowCount of 2 only arrow 1 is examined.
  int arrowInto(qelNode* child) const {
    for (int n = 1; n < f->arrowCount(); ++n)
      if (f->arrow(n).NxtIcon == child->key()) return n;
    return 0;
  }

  PrjFlow* f = nullptr;
  qelNode* d = nullptr;
  qelNode* s = nullptr;
  int32_t savedMemory = 0;
  platform::ScriptedMsgBox boxes;
};

// ---------------------------------------------------------------- files

TEST_F(ScriptEditorTest, TheDefinitionOfSIsWrittenByteForByteAndReadsBackEqual) {
  const std::string path = file("s.edf");
  sn::ScriptDefinition def;
  def.name = "s";
  def.inputs = {"a", "b"};
  def.outputs = {"r"};
  def.body = "r=a;";
  ASSERT_TRUE(sn::writeDefinitionFile(path, def));
  EXPECT_EQ(bytesOf(path), kScriptS);

  // Opened by itself (no node): the name is the function name, OK and
  // Cancel only, and saving writes the opened file.
  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(path, {}, nullptr));
  EXPECT_EQ(form.getScriptType(), sn::kScript);
  EXPECT_EQ(inputsOf(form), (Names{"a", "b"}));
  EXPECT_EQ(outputsOf(form), Names{"r"});
  EXPECT_EQ(form.bodyText(), "r=a;");
  EXPECT_EQ(form.dataGetNodeName(), "Script");
  EXPECT_EQ(form.windowTitle().toStdString(), "Script - スクリプト定義");
  EXPECT_FALSE(form.m_Button_OK->isHidden());
  EXPECT_FALSE(form.m_Button_Cancel->isHidden());
  for (QPushButton* b : {form.m_Button_reflect, form.m_Button_run, form.m_Button_viewer, form.m_Button_check})
    EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
  // The form took "Script" as its name, which would end up in icon_name and memo. Setting "s"
  // first is what lets the saved bytes equal the original again.
  EXPECT_TRUE(form.setNodeName("s"));
  ASSERT_TRUE(form.formSave());
  EXPECT_EQ(bytesOf(path), kScriptS);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

TEST_F(ScriptEditorTest, AnOldBlockLayoutTakesItsTypeFromItsValueLineAndIsSavedInTheInfoLayout) {
  const std::string path = file("old.edf");
  // copy_file does not create folders, so the target folder is made first.
  fs::create_directories(root);
  fs::copy_file(std::string(KBX_TEST_DATA_DIR) + "/scripteditor/block_layout.edf", path);
  initGS::splusHome = root + "/splus";
  // The user folders are made in reverse alphabetical order. The saved HOME names amy, so the
  // choice cannot come from the order of creation.
  fs::create_directories(initGS::splusHome + "/users/zed");
  fs::create_directories(initGS::splusHome + "/users/amy");

  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(path, {}, nullptr));
  EXPECT_TRUE(form.isSScript());  // the value line says 1 whatever the file is called
  EXPECT_EQ(form.dataGetNodeName(), "old");
  EXPECT_EQ(inputsOf(form), (Names{"x", "y"}));
  EXPECT_EQ(outputsOf(form), Names{"z"});
  EXPECT_EQ(form.bodyText(), "z <- x\r\nz$y <- y");
  EXPECT_EQ(form.m_MSFlexGrid_inputName->text(0, 1), "環境変数名");
  EXPECT_EQ(form.windowTitle().toStdString(), "old - Sスクリプト定義");

  ASSERT_TRUE(form.formSave());
  const std::string home = initGS::splusHome;
  // For an S-Script the info layout has SHOME and HOME lines between the output names and the
  // body. The old file is replaced under its own path.
  EXPECT_EQ(bytesOf(path),
            "## S-Script\r\nfunction=S-Script\r\nkey=0\r\nicon_name=old\r\nmemo=old\r\n関数名=S-Script\r\n"
            "タイプ=S-スクリプト\r\n入力テーブル名=x,y\r\n出力テーブル名=z\r\nSHOME=" +
                home + "\r\nHOME=" + home + "/users/amy\r\n定義=\r\n$$$start\r\nz <- x\r\nz$y <- y\r\n$$$end\r\n" +
                "max_memory=512\r\n");
}

TEST_F(ScriptEditorTest, UnreadableDefinitionsFailToLoadAndLeaveTheForm) {
  const std::string good = file("good.edf");
  writeBytes(good, kScriptS);
  // The valid block file serves as raw material: two cases below damage one spot in it, so only
  // that spot can be the reason for the refusal.
  const std::string block = bytesOf(std::string(KBX_TEST_DATA_DIR) + "/scripteditor/block_layout.edf");
  struct Case {
    const char* what;
    std::string text;  // none: no file
    bool exists;
  };
  for (const Case& c : std::vector<Case>{
           {"unknown type", infoText("謎のスクリプト", "a", "r", "r=a;"), true},
           {"no file", "", false},
           {"block layout with a wrong last line",
            block.substr(0, block.find("End of NodeSpecDefineFormData")) + "End of Data\r\n", true},
           {"block layout with a count that is no number", [&] {
              std::string t = block;
              // Swaps the first line that holds just "2" for "two". The 5 replaced bytes are the
              // digit and the line breaks on both sides.
              return t.replace(t.find("\r\n2\r\n"), 5, "\r\ntwo\r\n");
            }(), true},
           {"neither layout", "text\r\n", true}}) {
    SCOPED_TRACE(c.what);
    const std::string path = file("bad.edf");
    // The cases share one path, so the file of the case before must go, or "no file" would find
    // it.
    fs::remove(path);
    if (c.exists) writeBytes(path, c.text);
    NodeSpecDefineForm form;
    // The form is filled from a good file first. The checks after the failed load then show that
    // path, names and body are all still those of the good file, not cleared or half replaced.
    ASSERT_TRUE(form.formLoad(good, {}, nullptr));
    EXPECT_FALSE(form.formLoad(path, {}, nullptr));
    EXPECT_EQ(form.getDefinitionPath(), good);
    EXPECT_EQ(inputsOf(form), (Names{"a", "b"}));
    EXPECT_EQ(form.bodyText(), "r=a;");
  }
}

TEST_F(ScriptEditorTest, AnEmptyOrBlankNameLineGivesNoNames) {
  struct Case {
    std::string inputs, outputs;
    Names in, out;
  };
  // A field with nothing but blanks must give an empty list, not a list with one empty name. With
  // real names the order of the line is kept, so "r,q" gives r, then q.
  for (const Case& c : std::vector<Case>{{"", "r", {}, {"r"}},
                                        {" ", "r", {}, {"r"}},
                                        {"   ", "  ", {}, {}},
                                        {"a", "r,q", {"a"}, {"r", "q"}}}) {
    SCOPED_TRACE("inputs '" + c.inputs + "'");
    const std::string path = file("names.edf");
    writeBytes(path, infoText("スクリプト", c.inputs, c.outputs, "r=1;"));
    NodeSpecDefineForm form;
    ASSERT_TRUE(form.formLoad(path, {}, nullptr));
    EXPECT_EQ(inputsOf(form), c.in);
    EXPECT_EQ(outputsOf(form), c.out);
  }
}

TEST_F(ScriptEditorTest, ChecksRefuseWithTheirMessageAndWriteNothing) {
  // The type numbers are 1 for S-Script, 2 for Script and 3 for R-Script, as the choice of the タイプ
  // line further down shows. The messages are listed in the order in which the boxes appear.
  struct Case {
    const char* what;
    int16_t type;
    std::string name, body;
    Names in, out;
    std::vector<std::string> messages;
  };
  const std::string blank = "入力データ名 'b c' にスペースが含まれています。\r\n入力データ名にスペースを含む名称は使用できません。";
  // The cases also fix the order of the checks. The names a, a, "b c" break two rules, yet only
  // the blank is reported, so that check comes first and stops the save. Duplicate inputs do not
  // stop the check of the outputs: a, a with r, r gives both messages.
  for (const Case& c : std::vector<Case>{
           {"no name", 2, "", "r=a;", {"a"}, {"r"}, {"名前が入力されていません。"}},
           {"no body", 2, "s", "", {"a"}, {"r"}, {"内容定義が入力されていません。"}},
           {"blank before duplicate", 2, "s", "r=a;", {"a", "a", "b c"}, {"r"}, {blank}},
           {"blank in an S-Script input", 1, "s", "r<-a", {"x y"}, {"r"},
            {"環境変数名 'x y' にスペースが含まれています。\r\n環境変数名にスペースを含む名称は使用できません。"}},
           {"blank in an output", 2, "s", "r=a;", {"a"}, {"r s"},
            {"出力結果名 'r s' にスペースが含まれています。\r\n出力結果名にスペースを含む名称は使用できません。"}},
           {"equal inputs", 2, "s", "r=a;", {"a", "a"}, {"r"}, {"入力引数名がユニークではありません。"}},
           {"equal inputs and outputs", 3, "s", "r<-a", {"a", "a"}, {"r", "r"},
            {"入力引数名がユニークではありません。", "出力結果名がユニークではありません。"}},
           {"a body line ending the stored body", 2, "s", "r=a;\r\n$$$end\r\nb=1;", {"a"}, {"r"},
            {"定義に \"$$$start\" または \"$$$end\" で始まる行は使用できません。"}},
           {"a body line starting a block", 2, "s", "$$$start\r\nr=a;", {"a"}, {"r"},
            {"定義に \"$$$start\" または \"$$$end\" で始まる行は使用できません。"}}}) {
    SCOPED_TRACE(c.what);
    const std::string path = file("check.edf");
    writeBytes(path, kScriptS);
    NodeSpecDefineForm form;
    ASSERT_TRUE(form.formLoad(path, {}, nullptr));
    // The type comes from the loaded file, so for types 1 and 3 the file is rewritten with another
    // タイプ line and loaded again.
    if (c.type != sn::kScript) {
      std::string text = kScriptS;
      text.replace(text.find("タイプ=スクリプト"), std::string("タイプ=スクリプト").size(),
                   c.type == 1 ? "タイプ=S-スクリプト" : "タイプ=R-スクリプト");
      writeBytes(path, text);
      ASSERT_TRUE(form.formLoad(path, {}, nullptr));
    }
    // Read after the possible rewrite, so the comparison at the end is with the file the form
    // really loaded.
    const std::string before = bytesOf(path);
    // The second list holds the inputs' defaults, one empty string for each input name.
    form.setGUIData(c.in, Names(c.in.size()), c.out, c.name, c.body);
    boxes.clear();
    EXPECT_FALSE(form.formSave());
    EXPECT_EQ(boxes.texts(), c.messages);
    EXPECT_EQ(bytesOf(path), before);
  }
  // The writer itself refuses such a body too.
  sn::ScriptDefinition def;
  // Stored this way, the second line would look like the end marker of the body, so a reader could
  // not tell the two apart. The writer must refuse before it creates the file.
  def.body = "a\r\n$$$end";
  EXPECT_FALSE(sn::writeDefinitionFile(file("direct.edf"), def));
  EXPECT_FALSE(fs::exists(file("direct.edf")));
}

TEST_F(ScriptEditorTest, AFailedWriteFailsTheSaveWithAMessageAndKeepsTheFile) {
  const std::string path = file("s.edf");
  writeBytes(path, kScriptS);
  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(path, {}, nullptr));
  form.setGUIData({"a"}, {""}, {"r"}, "s", "r=a*2;");
  // A folder at that name blocks the file the save writes first. As the definition is only
  // replaced once the new file is complete, the old one must come through unchanged.
  fs::create_directories(path + ".new");  // the new file cannot be made beside the old one
  EXPECT_FALSE(form.formSave());
  EXPECT_EQ(bytesOf(path), kScriptS);
  // This failure is reported through the message service, not in a message box.
  EXPECT_EQ(messages, std::vector<std::string>{"スクリプト定義ファイル（" + path + "）を書き込めませんでした。"});
}

// ---------------------------------------------------------------- editor text

TEST_F(ScriptEditorTest, TheEditorTextComesBackAsTheFormShowsIt) {
  // Each case gives the form's state before, the exact bytes written for the external editor, and
  // the form's state after that text has been read back.
  struct Case {
    const char* what;
    int16_t type;
    Names in, out;
    std::string body;
    std::string text;  // written
    Names inAfter, outAfter;
    std::string bodyAfter;
  };
  // A body that is empty or only blanks is replaced by a template, together with the names: a and
  // b in the R-Script case become table and result. The template's comment sign is // for Script
  // and ## for R-Script. Without names but with a body, the name lines are written behind //, so
  // on reading they count as body text and the lists stay empty. The last line break of the text
  // is not part of the body.
  for (const Case& c : std::vector<Case>{
           {"blank Script", 2, {}, {}, "  ",
            "@@@input_variable=table\r\n@@@output_variable=result\r\n// Icon Name=s\r\nresult = table;\r\n",
            {"table"}, {"result"}, "// Icon Name=s\r\nresult = table;"},
           {"blank R-Script", 3, {"a"}, {"b"}, "",
            "@@@input_variable=table\r\n@@@output_variable=result\r\n## Icon Name=s\r\nresult <- table;\r\n",
            {"table"}, {"result"}, "## Icon Name=s\r\nresult <- table;"},
           {"a body without names", 2, {}, {}, "x;",
            "//@@@input_variable=table\r\n//@@@output_variable=result\r\nx;\r\n", {}, {},
            "//@@@input_variable=table\r\n//@@@output_variable=result\r\nx;"},
           {"names and a body", 1, {"a", "b"}, {"r"}, "r <- a\r\nr",
            "@@@input_variable=a\r\n@@@input_variable=b\r\n@@@output_variable=r\r\nr <- a\r\nr\r\n", {"a", "b"},
            {"r"}, "r <- a\r\nr"}}) {
    SCOPED_TRACE(c.what);
    const std::string path = file("e.edf");
    std::string text = kScriptS;
    if (c.type != 2)
      text.replace(text.find("タイプ=スクリプト"), std::string("タイプ=スクリプト").size(),
                   c.type == 1 ? "タイプ=S-スクリプト" : "タイプ=R-スクリプト");
    writeBytes(path, text);
    NodeSpecDefineForm form;
    ASSERT_TRUE(form.formLoad(path, {}, nullptr));
    form.setGUIData(c.in, Names(c.in.size()), c.out, "s", c.body);
    // The call both writes the file and loads it back into the form, so the checks below see the
    // result of the round trip. An empty path means failure.
    const std::string txt = form.writeEditorText();
    ASSERT_FALSE(txt.empty());
    EXPECT_EQ(bytesOf(txt), c.text);
    EXPECT_EQ(inputsOf(form), c.inAfter);
    EXPECT_EQ(outputsOf(form), c.outAfter);
    EXPECT_EQ(form.bodyText(), c.bodyAfter);
    EXPECT_EQ(form.dataGetNodeName(), "s");
  }
}

TEST_F(ScriptEditorTest, AnEditorTextOfNameLinesAloneGivesAnEmptyBody) {
  const std::string path = file("s.edf");
  writeBytes(path, kScriptS);
  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(path, {}, nullptr));
  const std::string txt = file("names.txt");
  // Plain \n line ends and outputs listed before inputs must be accepted too; the lines are sorted
  // into the two lists by their keyword.
  writeBytes(txt, "@@@output_variable=o\n@@@input_variable=i1\n@@@input_variable=i2\n");
  ASSERT_TRUE(form.loadEditorText(txt));
  EXPECT_EQ(inputsOf(form), (Names{"i1", "i2"}));
  EXPECT_EQ(outputsOf(form), Names{"o"});
  EXPECT_EQ(form.bodyText(), "");
  // The text carries no node name, so the one from the definition stays.
  EXPECT_EQ(form.dataGetNodeName(), "Script");
  // Name lines after the first body line belong to the body.
  writeBytes(txt, "@@@input_variable=i\nbody\n@@@output_variable=o\n");
  ASSERT_TRUE(form.loadEditorText(txt));
  // The first line that is not a name line ends the search for names. The output line after "body"
  // is therefore kept as text, and the lines are joined with \r\n whatever the file used.
  EXPECT_EQ(outputsOf(form), Names{});
  EXPECT_EQ(form.bodyText(), "body\r\n@@@output_variable=o");
}

TEST_F(ScriptEditorTest, TheOptionsListingCoversOldDefinitionsOnly) {
  const std::string block = std::string(KBX_TEST_DATA_DIR) + "/scripteditor/block_layout.edf";
  const std::string info = file("s.edf");
  writeBytes(info, kScriptS);
  dataAndScript();
  // The node's kind is set to agree with the block file, which holds an S-Script.
  s->capType = nodekind::SScript;
  NodeSpecDefineForm form;
  const std::string out = file("options.txt");
  int16_t fn = clsInfoReader::open_output_info_file(out);
  EXPECT_TRUE(form.makeScriptOptions(fn, s, block));
  // The info layout and the missing file must return false and also write nothing: the listing
  // compared below holds a single entry.
  EXPECT_FALSE(form.makeScriptOptions(fn, s, info));
  EXPECT_FALSE(form.makeScriptOptions(fn, s, file("missing.edf")));
  // Closed before it is read, so that no text is still waiting in a buffer.
  clsInfoReader::close_info_file(fn);
  // SeqNo and the icon name come from the node; the variable names and the body come from the
  // definition file.
  EXPECT_EQ(bytesOf(out), "---------- KobixStudio Parameter List ----------\r\nfunction=S-スクリプト\r\nSeqNo=" +
                              std::to_string(s->key()) +
                              "\r\nIcon_Name=S\r\n入力変数名=x,y\r\n出力変数名=z\r\n定義本体=\r\nz <- x\r\nz$y <- y\r\n");
}

// ---------------------------------------------------------------- nodes

TEST_F(ScriptEditorTest, ANewScriptNodeIsMadeFromTheDefaultDefinitionWithoutShowingTheEditor) {
  struct Case {
    int16_t type;
    int32_t kind;
    std::string body;
  };
  f = newFlow();
  float x = 3000;
  for (const Case& c : std::vector<Case>{{2, nodekind::Script, "result=table;"},
                                        {1, nodekind::SScript, "result<-table;"},
                                        {3, nodekind::RScript, "result<-table;"}}) {
    SCOPED_TRACE(c.kind);
    const int before = f->getProject()->nNode();
    // The form deletes itself on closing, so it must be on the heap, and the QPointer tells
    // whether it is gone.
    QPointer<NodeSpecDefineForm> form = new NodeSpecDefineForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    bool shown = false;
    // Notes a show event through a pointer to the local flag. It returns false, so the form still
    // gets its events.
    struct ShowSpy : QObject {
      bool* shown;
      explicit ShowSpy(bool* s) : shown(s) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) *shown = true;
        return false;
      }
    } spy(&shown);
    form->installEventFilter(&spy);
    // The window is set before the form is initialised, because the new node is made in that
    // window's project.
    form->myParentPrj = f;
    form->formInitForCreateNewIcon(c.type, x, 2000, "Script");
    form->make_default_definition();
    // Closing only queues the deletion; this carries it out so that the null check below is
    // meaningful.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(shown);
    ASSERT_EQ(f->getProject()->nNode(), before + 1);
    // A new node gets the next key, one above the old count.
    qelNode* n = f->getProject()->getNode(before + 1);
    EXPECT_EQ(n->capType, c.kind);
    EXPECT_EQ(n->captionN(), "Script");
    EXPECT_EQ(nodeInputs(n), Names{"table"});
    EXPECT_EQ(nodeOutputs(n), Names{"result"});
    auto def = sn::readDefinitionFile(n->scriptDefinitionPath());
    ASSERT_TRUE(def);
    // Script assigns with "=", the other two kinds with "<-"; the names table and result are
    // common to all three.
    EXPECT_EQ(def->body, c.body);
    UsrIcon* ic = f->icon(n->key());
    ASSERT_NE(ic, nullptr);
    // The point given is the centre of the picture, while the node stores the top left corner, so
    // half the width is added back.
    EXPECT_NEAR(n->x + ic->cx() / 2, x, 1);  // the picture's centre
    EXPECT_NEAR(n->y + ic->cy() / 2, 2000, 1);
    x += 2000;
  }
  // The flow window's create command does the same through an editor of its own.
  const int before = f->getProject()->nNode();
  f->mnuCreateIconScript02(9000, 4000);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(f->getProject()->nNode(), before + 1);
  qelNode* n = f->getProject()->getNode(before + 1);
  EXPECT_EQ(n->capType, nodekind::Script);
  EXPECT_EQ(sn::readDefinitionFile(n->scriptDefinitionPath())->body, "result=table;");
  EXPECT_NEAR(n->x + f->icon(n->key())->cx() / 2, 9000, 1);
  // An editor left behind by any of the creations would still be among the top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<NodeSpecDefineForm*>(w), nullptr);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
  EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST_F(ScriptEditorTest, ChangedNamesRematchTheNodeAndRedrawTheArrowsUnchangedNamesLeaveThem) {
  dataAndScript();
  // The input has to be bound to begin with, or the later checks for a new binding would prove
  // nothing.
  ASSERT_TRUE(s->ioMatchingIsFixed());
  // The input is left unbound and the arrow marked: a save that re-matches
  // binds it again, one that redraws gives the arrow its drawn colour back.
  s->myIoMatchInfo->setIOInfoInput({"table"});
  ASSERT_FALSE(s->ioMatchingIsFixed());
  const int arrow = arrowInto(s);
  ASSERT_GT(arrow, 0);
  // A colour set by hand lasts only until the arrows are drawn again, so it shows whether a save
  // redrew them.
  f->setArrowColor(0x123456, arrow);

  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(s->myNodeExpressionDefPathName(), {}, s));
  EXPECT_EQ(form.dataGetNodeName(), "S");  // the node's caption
  EXPECT_FALSE(form.m_Button_reflect->isHidden());
  EXPECT_FALSE(form.m_Button_run->isHidden());
  // The names are the same and only the body differs. This save must neither bind the input again
  // nor redraw, so the input stays open and the arrow keeps its mark.
  form.setGUIData({"table"}, {""}, {"result"}, "S", "result=table*2;");
  ASSERT_TRUE(form.formSave02(false));
  EXPECT_EQ(f->arrowShape(arrowInto(s)).color, 0x123456);
  EXPECT_FALSE(s->ioMatchingIsFixed());

  // One input is renamed and one output added. The save must now take over the new names, bind
  // "other" to the same parent D and redraw the arrow.
  form.setGUIData({"other"}, {""}, {"result", "more"}, "S", "result=other;more=other;");
  ASSERT_TRUE(form.formSave02(false));
  EXPECT_EQ(nodeInputs(s), Names{"other"});
  EXPECT_EQ(nodeOutputs(s), (Names{"result", "more"}));
  EXPECT_TRUE(s->ioMatchingIsFixed());
  EXPECT_EQ(s->myIoMatchInfo->getParent(1), d);
  // The arrow is looked up again rather than by its old index, because a redraw rebuilds the
  // arrows.
  EXPECT_NE(f->arrowShape(arrowInto(s)).color, 0x123456);
  auto def = sn::readDefinitionFile(s->myNodeExpressionDefPathName());
  ASSERT_TRUE(def);
  EXPECT_EQ(def->inputs, Names{"other"});
  EXPECT_EQ(def->body, "result=other;more=other;");
}

TEST_F(ScriptEditorTest, RenamingANodeRewritesItsDefinitionAndKeepsItsResults) {
  dataAndScript();
  // The result is given before the hook is set, so the list can only show what the renaming does.
  giveResult(s);
  std::vector<std::string> forgotten;
  nodeServices().forgetResult = [&](qelNode& n, bool, bool) { forgotten.push_back(n.captionN()); };
  s->setNodeName("改名");
  EXPECT_TRUE(forgotten.empty());
  EXPECT_TRUE(s->HasResult());
  const std::string text = bytesOf(s->myNodeExpressionDefPathName());
  // The caption appears twice in the file, as icon_name and as memo, and both must change
  // together. The body between its markers must stay as it was.
  EXPECT_NE(text.find("\r\nicon_name=改名\r\nmemo=改名\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n$$$start\r\nresult=table;\r\n$$$end\r\n"), std::string::npos);
}

TEST_F(ScriptEditorTest, TheRunButtonRunsTheEditedTextThenPutsTheDefinitionBackAndCancelForgets) {
  dataAndScript();
  const std::string path = s->myNodeExpressionDefPathName();
  const std::string before = bytesOf(path);
  std::string seen;
  // Stands in for the real script run: it keeps the definition file as it is at that moment, gives
  // the node a result and reports success. That is the only time the edited text can be seen on
  // disk.
  execution::runServices().kindRoutines[nodekind::Script] = [&](qelNode& n, int16_t&) {
    seen = bytesOf(n.scriptDefinitionPath());
    giveResult(&n);
    return true;
  };
  std::vector<std::string> forgotten;
  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(path, {}, s));
  // Without a result there is nothing to view; the button is enabled after the run below.
  EXPECT_FALSE(form.m_Button_viewer->isEnabled());
  form.m_TextBox_bodyDefine->setPlainText("result=table*3;");
  form.m_Button_run_Click();
  EXPECT_NE(seen.find("\r\nresult=table*3;\r\n"), std::string::npos) << seen;
  // The edited text was in the file only for the run. Afterwards the old bytes must be back, since
  // the user has not pressed OK.
  EXPECT_EQ(bytesOf(path), before);
  EXPECT_TRUE(s->HasResult());
  EXPECT_TRUE(form.m_Button_viewer->isEnabled());
  EXPECT_TRUE(form.isTestRunDone());

  // The hook is set after the run, so only what Cancel does is recorded.
  nodeServices().forgetResult = [&](qelNode& n, bool, bool) { forgotten.push_back(n.captionN()); };
  form.m_Button_Cancel_Click();
  // The result came from a text that is now thrown away and no longer fits the saved definition,
  // so Cancel forgets it.
  EXPECT_EQ(forgotten, std::vector<std::string>{"S"});
  EXPECT_EQ(bytesOf(path), before);
}

TEST_F(ScriptEditorTest, CancelWithoutATestRunKeepsTheResultAndOkSavesAndUnloads) {
  dataAndScript();
  giveResult(s);
  std::vector<std::string> forgotten;
  nodeServices().forgetResult = [&](qelNode& n, bool, bool) { forgotten.push_back(n.captionN()); };
  QPointer<NodeSpecDefineForm> form = new NodeSpecDefineForm;
  form->setAttribute(Qt::WA_DeleteOnClose);
  ASSERT_TRUE(form->formLoad(s->myNodeExpressionDefPathName(), {}, s));
  form->m_TextBox_bodyDefine->setPlainText("result=table+1;");
  // No test run was made, so the present result still belongs to the saved definition. Cancel must
  // leave both alone.
  form->m_Button_Cancel_Click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(forgotten.empty());
  EXPECT_EQ(sn::readDefinitionFile(s->myNodeExpressionDefPathName())->body, "result=table;");

  form = new NodeSpecDefineForm;
  form->setAttribute(Qt::WA_DeleteOnClose);
  ASSERT_TRUE(form->formLoad(s->myNodeExpressionDefPathName(), {}, s));
  form->m_TextBox_bodyDefine->setPlainText("result=table+1;");
  // OK writes the new body, which makes the old result outdated; it is forgotten exactly once, and
  // the form then deletes itself.
  form->m_Button_OK_Click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(forgotten, std::vector<std::string>{"S"});
  EXPECT_EQ(sn::readDefinitionFile(s->myNodeExpressionDefPathName())->body, "result=table+1;");
}

// ---------------------------------------------------------------- external editor

TEST_F(ScriptEditorTest, TheExternalEditorsSavesAreTakenOverAndItsEndSavesAndUnloads) {
  dataAndScript();
  // The "editor": rewrites the file it is given, twice, each time when the
  // test says so, then ends when told.
  const std::string editor = file("editor.sh");
  // Both writes set a fixed file time, one second apart, so they differ in time however quickly
  // they follow each other. Each wait gives up after 1000 rounds of 0.02 s, about 20 seconds, so a
  // failed test does not leave the script running for good. The .go and .end files beside the text
  // are the test's signals.
  writeBytes(editor,
             "#!/bin/sh\n"
             "f=\"$1\"\n"
             "printf '@@@input_variable=table\\r\\n@@@output_variable=result\\r\\nresult=table; // one\\r\\n' > \"$f\"\n"
             "touch -d '2031-01-01 00:00:01' \"$f\"\n"
             "n=0; while [ ! -e \"$f.go\" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n+1)); done\n"
             "printf '@@@input_variable=table\\r\\n@@@output_variable=result\\r\\nresult=table; // two\\r\\n' > \"$f\"\n"
             "touch -d '2031-01-01 00:00:02' \"$f\"\n"
             "n=0; while [ ! -e \"$f.end\" ] && [ $n -lt 1000 ]; do sleep 0.02; n=$((n+1)); done\n");
  fs::permissions(editor, fs::perms::owner_all);
  Module1::externalEditorPath = editor;
  int forgets = 0;
  nodeServices().forgetResult = [&](qelNode&, bool, bool) { ++forgets; };

  QPointer<NodeSpecDefineForm> form = new NodeSpecDefineForm;
  form->setAttribute(Qt::WA_DeleteOnClose);
  ASSERT_TRUE(form->formLoad(s->myNodeExpressionDefPathName(), {}, s));
  // With an editor program set, showing the form starts that program on the text file and the form
  // itself stays hidden.
  form->formShow();
  ASSERT_TRUE(form->externalEditorRunning());
  EXPECT_FALSE(form->isVisible());
  const std::string txt = form->getExternalTextPath();
  ASSERT_FALSE(txt.empty());
  // Reads the node's definition file afresh on each call, so the waits below look at what was
  // really saved.
  auto body = [&] { return sn::readDefinitionFile(s->myNodeExpressionDefPathName())->body; };

  // qWaitFor keeps the event loop running, which the form needs to notice the change. It gives up
  // after 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return body() == "result=table; // one"; }, 10000));
  // Each save taken over makes the node's result outdated, so the count goes up by one with each.
  EXPECT_EQ(forgets, 1);
  form->formShow();  // a second show while the editor runs does nothing
  EXPECT_FALSE(form->isVisible());
  writeBytes(txt + ".go", "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return body() == "result=table; // two"; }, 10000));
  EXPECT_EQ(forgets, 2);
  writeBytes(txt + ".end", "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 10000));
  // The end of the program saves once more before the form unloads, which makes the third call.
  EXPECT_EQ(forgets, 3);
  EXPECT_TRUE(fs::exists(txt));  // the text file stays in the temp folder
}

TEST_F(ScriptEditorTest, AnEditorProgramThatCannotStartLeavesTheFormShown) {
  dataAndScript();
  const std::string editor = file("not-executable.sh");
  writeBytes(editor, "#!/bin/sh\n");
  // Without the execute right the program cannot be started. The form must then show itself, or
  // the user would have no editor at all.
  fs::permissions(editor, fs::perms::owner_read | fs::perms::owner_write);
  Module1::externalEditorPath = editor;
  NodeSpecDefineForm form;
  ASSERT_TRUE(form.formLoad(s->myNodeExpressionDefPathName(), {}, s));
  form.formShow();
  EXPECT_FALSE(form.externalEditorRunning());
  EXPECT_TRUE(form.isVisible());
  form.hide();
}

}  // namespace

namespace {

TEST_F(ScriptEditorTest, TheWindowOpensAtTheKeptPlaceNeverGetsTooSmallAndKeepsItsPlaceOnClosing) {
  {
    NodeSpecDefineForm form;  // nothing kept: the designed size
    // Sizes are kept in units of which 15 make one pixel, so the designed size is 793 by 422
    // pixels.
    EXPECT_EQ(form.width(), 11895 / 15);
    EXPECT_EQ(form.height(), 6330 / 15);
  }
  // The four values are left, top, width and height, in the same units as the size above.
  Module1::scriptEditorPlacement[0] = -30;
  Module1::scriptEditorPlacement[1] = 300;
  Module1::scriptEditorPlacement[2] = 12000;
  Module1::scriptEditorPlacement[3] = 7500;
  NodeSpecDefineForm form;
  EXPECT_EQ(form.width(), 12000 / 15);
  EXPECT_EQ(form.height(), 7500 / 15);
  // One negative value is enough to drop both: the top of 300 would be 20 pixels, yet the form
  // opens at 0, 0. Width and height are still used.
  EXPECT_EQ(form.pos(), QPoint(0, 0));  // a negative place opens at the corner
  form.resize(100, 100);
  // A size below the minimum is raised to it: integer division gives 639 by 393 pixels, not the
  // 100 by 100 asked for.
  EXPECT_EQ(form.size(), QSize(9595 / 15, 5900 / 15));
  form.show();
  form.resize(700, 450);
  form.close();
  // Closing turns pixels back into the kept units: 700 becomes 10500 and 450 becomes 6750.
  EXPECT_EQ(Module1::scriptEditorPlacement[2], 700 * 15);
  EXPECT_EQ(Module1::scriptEditorPlacement[3], 450 * 15);
  // The buttons stand right to left from the window's right edge.
  EXPECT_GT(form.m_Button_Cancel->x(), form.m_Button_OK->x());
  EXPECT_LE(form.m_Button_Cancel->geometry().right(), form.width());
}

}  // namespace

namespace {

// The script engine's syntax check is played by the plug-in call service:
// "bad" in the body is a syntax error.
TEST_F(ScriptEditorTest, AScriptWithoutInputsIsSyntaxCheckedBeforeItIsSaved) {
  int checks = 0;
  // Answers only exprParse and returns false for any other function. The script's path comes in
  // strArg1. intArgs[0] returns 1 for an error and 0 for none, and the error text goes into a file
  // with the same path plus ".ans".
  execution::runServices().runDll = [&](DllCallRec& rec, const std::string&) {
    if (rec.funName != "exprParse") return false;
    ++checks;
    const bool bad = bytesOf(rec.strArg1).find("bad") != std::string::npos;
    rec.intArgs[0] = bad ? 1 : 0;
    if (bad) writeBytes(rec.strArg1 + ".ans", "構文エラー: 1行目: bad\r\n詳細\r\n");
    return true;
  };
  struct Case {
    const char* what;
    Names in, out;
    std::string body;
    bool saved;
    int checks;
    std::vector<std::string> boxes, lines;
  };
  // With no names at all the save is refused before the engine is asked, so the check count is 0.
  // For a syntax error only the first line of the answer is reported, not the 詳細 line. With inputs
  // but no parent node their data is unknown, so even the faulty body is saved unchecked.
  for (const Case& c : std::vector<Case>{
           {"no names at all", {}, {}, "r=1;", false, 0, {"入・出力が指定されていないものがエラーです"}, {}},
           {"a syntax error", {}, {"r"}, "r=bad;", false, 1, {}, {"構文エラー: 1行目: bad"}},
           {"a correct script", {}, {"r"}, "r=1;", true, 1, {}, {}},
           {"inputs and no parent information: no check", {"a"}, {"r"}, "r=bad;", true, 0, {}, {}}}) {
    SCOPED_TRACE(c.what);
    const std::string path = file("syntax.edf");
    writeBytes(path, kScriptS);
    NodeSpecDefineForm form;
    ASSERT_TRUE(form.formLoad(path, {}, nullptr));
    form.setGUIData(c.in, Names(c.in.size()), c.out, "s", c.body);
    // Boxes, messages and the counter belong to the whole test, so each case starts them anew
    // after the form is loaded.
    boxes.clear();
    messages.clear();
    checks = 0;
    EXPECT_EQ(form.formSave(), c.saved);
    EXPECT_EQ(checks, c.checks);
    EXPECT_EQ(boxes.texts(), c.boxes);
    EXPECT_EQ(messages, c.lines);
    // The file must differ from the original exactly when the save went through. Every case
    // changes the body, so a successful save always changes the bytes.
    EXPECT_EQ(bytesOf(path) == kScriptS, !c.saved);
  }
}

}  // namespace

namespace {

TEST_F(ScriptEditorTest, TheHiddenEditorServesTheNodeRunAndTheNameReaders) {
  dataAndScript();
  auto& hooks = sn::scriptEditorHooks();
  // Both hooks must be filled in before use, as calling an empty std::function throws.
  ASSERT_TRUE(hooks.runHidden && hooks.readNames);
  Names in, out;
  ASSERT_TRUE(hooks.readNames(s, s->myNodeExpressionDefPathName(), in, out));
  EXPECT_EQ(in, Names{"table"});
  EXPECT_EQ(out, Names{"result"});
  // Emptied so that names left over from the call before cannot pass for an answer of this one.
  in.clear();
  out.clear();
  ASSERT_TRUE(nodeServices().loadScriptDefinition(*s, s->myNodeExpressionDefPathName(), in, out));
  EXPECT_EQ(in, Names{"table"});
  // Works without a node as well; a file that cannot be read gives false.
  EXPECT_FALSE(hooks.readNames(nullptr, file("missing.edf"), in, out));

  // The run goes through the loaded editor: one input, no parent result.
  std::vector<std::shared_ptr<NodeIOData>> parents, results;
  // The script has one input and the list of parent results is empty, so the run is refused with
  // the message about unequal counts.
  EXPECT_FALSE(hooks.runHidden(*s, parents, results));
  EXPECT_EQ(messages, std::vector<std::string>{
                          "スクリプト(S)の入力テーブル数と実引数が一致しません。編集で再指定して下さい。"});
  // Now the definition cannot be loaded, so the run fails before it compares the counts. The list
  // is cleared first to show that no message comes with this failure.
  fs::remove(s->myNodeExpressionDefPathName());
  messages.clear();
  EXPECT_FALSE(hooks.runHidden(*s, parents, results));
  EXPECT_EQ(messages, std::vector<std::string>{});
}

}  // namespace
