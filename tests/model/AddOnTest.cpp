// Add-on node objects: creation by ProgID with the two-name and add-on
// process forms, the details an object reports, the add-on detail file, and
// a saved add-on project that opens without creating its object.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProjectTestSupport.h"
#include "model/AddOnActiveX.h"
#include "model/CapType.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace {

// What the test object reports and what it was told.
struct Probe {
  // Counts constructions, which lets a test prove that a step did not create the object at all.
  int created = 0;
  // Method names in the order they were called; a test looks at the last entry to see that the
  // object was disconnected at the end.
  std::vector<std::string> calls;
  std::vector<std::string> initialSet;  // initialSetForCommonActiveX arguments
  std::string help = "topic.chm";
  std::vector<std::string> icons = {"edit2.ico", "b.ico", "c.ico"};
  std::vector<std::string> inputs = {"in1", "in2"};
  std::vector<std::string> outputs = {"out1"};
  bool sheetOk = true;                  // getInputOutputInfo's answer
  std::vector<std::string> importArgs;  // import's first four arguments
  // Set when the infoObject property receives a non-null object.
  bool gotInfoObject = false;
};

// The object keeps no results of its own: it answers from the Probe and records into it, so a test
// can set the answers beforehand and read the calls after the object is gone. The Probe must
// outlive it.
class TestAddOn : public automation::Dispatch {
 public:
  explicit TestAddOn(Probe& p) : p_(p) {
    ++p_.created;
    method("initialSetForCommonActiveX", [this](Args& a) {
      // Arguments are appended, so a second initialisation on the same Probe adds to the list and
      // does not replace it.
      for (size_t i = 0; i < a.size(); ++i) p_.initialSet.push_back(a[i].toString());
      return log("initialSetForCommonActiveX");
    });
    method("setMyInfoPath", [this](Args&) { return log("setMyInfoPath"); });
    method("getHelpInfo", [this](Args& a) {
      // Results go back through by-reference arguments, so the caller reads them from its own
      // argument list and not from the return value.
      a.ref(0) = p_.help;
      a.ref(1) = int32_t(42);
      return log("getHelpInfo");
    });
    method("setOrgFullPath", [this](Args&) { return log("setOrgFullPath"); });
    method("getIconImageFileName", [this](Args& a) {
      // Reads exactly three entries, so a test that changes the icons must still supply three.
      for (size_t i = 0; i < 3; ++i) a.ref(i) = p_.icons[i];
      return log("getIconImageFileName");
    });
    method("getInputInfo", [this](Args& a) {
      a.ref(0) = static_cast<int32_t>(p_.inputs.size());
      // The array starts at index 1, matching the node's names: getMyInputName(2) gives the second
      // entry, "in2".
      a.ref(1) = automation::makeArray(p_.inputs, 1);
      a.ref(2) = true;
      return log("getInputInfo");
    });
    method("getOutputInfo", [this](Args& a) {
      a.ref(0) = static_cast<int32_t>(p_.outputs.size());
      a.ref(1) = automation::makeArray(p_.outputs, 1);
      a.ref(2) = false;
      return log("getOutputInfo");
    });
    method("getInputFormat", [this](Args& a) {
      a.ref(0) = "csv";
      return log("getInputFormat");
    });
    method("getOutputFormat", [this](Args& a) {
      a.ref(0) = "kbx";
      return log("getOutputFormat");
    });
    method("getPopupMenu", [this](Args& a) {
      a.ref(0) = int32_t(2);
      a.ref(1) = automation::makeArray(std::vector<std::string>{"実行", "設定"}, 1);
      return log("getPopupMenu");
    });
    method("disconnection", [this](Args&) { return log("disconnection"); });
    method("setMsgWindow", [this](Args&) { return log("setMsgWindow"); });
    // Reading the property gives an empty Variant; only the assignment matters, and it notes
    // whether a real object came in.
    property("infoObject", [] { return Variant(); }, [this](const Variant& v) { p_.gotInfoObject = v.toObject() != nullptr; });
    method("getInputOutputInfo", [this](Args& a) {
      // The result of log is dropped here because this method has to return sheetOk, the answer
      // that decides between success and failure.
      log("getInputOutputInfo");
      // Outputs come first in this call: one name, "sheetOut", and then a count of zero with an
      // empty array for the inputs.
      a.ref(0) = int32_t(1);
      a.ref(1) = automation::makeArray(std::vector<std::string>{"sheetOut"}, 1);
      a.ref(2) = true;
      a.ref(3) = int32_t(0);
      a.ref(4) = automation::makeArray(std::vector<std::string>{}, 1);
      a.ref(5) = false;
      return Variant(p_.sheetOk);
    });
    method("import", [this](Args& a) {
      for (size_t i = 0; i < 4; ++i) p_.importArgs.push_back(a[i].toString());
      return log("import");
    });
  }

 private:
  // Returns an empty Variant so that a handler with no result can record its call and return in
  // one statement.
  Variant log(const std::string& name) {
    p_.calls.push_back(name);
    return Variant();
  }
  Probe& p_;
};

class AddOnTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    addon::install();
    // The object reports bare file names such as "topic.chm" and "edit2.ico"; the tests expect
    // them completed with these two folders.
    initGS::systemCmd = root + "/Cmd";
    initGS::systemIcon = root + "/Icon";
    // All the names lead to the same test class and the same Probe. The factories capture the
    // fixture, so they must not stay registered after it.
    for (const char* id : kProgIds) automation::registerClass(id, [this] { return std::make_shared<TestAddOn>(probe); });
  }
  void TearDown() override {
    for (const char* id : kProgIds) automation::unregisterClass(id);
    ProjectFixture::TearDown();
  }
  // A detached node's matching info (work files under the root).
  qelNode* addOnNode(ProjectFlow& flow, const std::string& objectName) {
    qelNode* n = add(flow, nodekind::AddOn65, "アドオン");
    n->name = "addon";
    // Setting the name creates nothing; the object comes into being only when a test asks for its
    // details or calls createActiveXObject.
    n->myIoMatchInfo->activeX_objectName = objectName;
    return n;
  }

  // Names used as unknown objects, such as "Other.clsStart" and "Missing.clsStart", must stay out
  // of this list, or the tests for missing objects lose their meaning.
  static constexpr const char* kProgIds[] = {"prjSharedNode.clsStart", "FoldCheck.clsStartNR", "prjAddOnGate.clsStart",
                                             "SheetBridge.clsStart", "ZeltoSbm.clsStart"};
  Probe probe;
};

TEST_F(AddOnTest, TwoNameFormCreatesTheSharedNodeAndTakesItsDetails) {
  auto flow = newFlow();
  qelNode* n = addOnNode(*flow, "prjSharedNode.clsStart:X");
  qelNodeIOMatchInfo& io = *n->myIoMatchInfo;
  io.setActiveXDetail(true, "");
  EXPECT_EQ(probe.created, 1);
  ASSERT_EQ(probe.initialSet.size(), 3u);
  // The name splits at the colon: "prjSharedNode.clsStart" is the class to create and "X" is
  // handed to it as the first argument.
  EXPECT_EQ(probe.initialSet[0], "X");
  EXPECT_EQ(probe.initialSet[1], root + "/systemInformationsForActiveX.txt");
  EXPECT_EQ(probe.initialSet[2], "アドオン");
  EXPECT_EQ(io.activeX_objectName1, "prjSharedNode.clsStart");
  EXPECT_EQ(io.activeX_objectName2, "X");
  EXPECT_EQ(io.activeX_helpFile, root + "/Cmd/topic.chm");
  EXPECT_EQ(io.activeX_helpContext, 42);
  EXPECT_EQ(io.activeX_iconImageFilePath1, root + "/Icon/edit2.ico");
  EXPECT_EQ(io.activeX_iconImageFilePath3, root + "/Icon/c.ico");
  EXPECT_EQ(io.m_nInput, 2);
  EXPECT_EQ(io.getMyInputName(2), "in2");
  EXPECT_TRUE(io.activeX_inputChangeAble);
  EXPECT_EQ(io.m_nOutput, 1);
  EXPECT_EQ(io.getMyOutputName(1), "out1");
  EXPECT_EQ(io.inputDataFormat, "csv");
  EXPECT_EQ(io.activeX_nMenu, 2);
  EXPECT_EQ(io.activeX_MenuCaption[2], "設定");
  // Disconnecting comes last, after all the details have been fetched.
  EXPECT_EQ(probe.calls.back(), "disconnection");
  EXPECT_EQ(n->capType, nodekind::AddOn65);

  // Without doSetInOutInfo the names stay as they were.
  probe.inputs = {"other"};
  // The object would now report one input, so a count that is still 2 shows that the names were
  // not fetched again.
  io.setActiveXDetail(false, "");
  EXPECT_EQ(io.m_nInput, 2);
}

TEST_F(AddOnTest, UnregisteredObjectMarksTheNodeUnknown) {
  auto flow = newFlow();
  for (const char* name : {"Other.clsStart:X", "NoSuch.clsStart"}) {
    messages.clear();
    qelNode* n = addOnNode(*flow, name);
    n->myIoMatchInfo->setActiveXDetail(true, "");
    // The message names the object as it was entered, with ":X" where it has one, and not just the
    // class part.
    EXPECT_EQ(messages, std::vector<std::string>{"ActiveX Object ( " + std::string(name) + ") が見つかりません"});
    EXPECT_EQ(n->capType, nodekind::Unknown) << name;
    EXPECT_FALSE(n->myIoMatchInfo->createActiveXObject(""));
  }
  // Neither name is registered, so no object may have been made on the way to the message.
  EXPECT_EQ(probe.created, 0);
}

TEST_F(AddOnTest, AddOnProcessNames) {
  // A name counts only if it begins with "kbxAddOn" in exactly this case and has something after
  // it: "kbxAddOnSort" does, while the bare prefix, a capital K and a leading "x" do not.
  const std::vector<std::pair<std::string, bool>> table = {
      {"kbxAddOn", false}, {"kbxAddOnSort", true}, {"KbxAddOnSort", false}, {"", false}, {"xkbxAddOn1", false}};
  for (const auto& [name, expected] : table) {
    qelNodeIOMatchInfo io;
    io.activeX_objectName = name;
    EXPECT_EQ(io.isAddOnProcIcon(), expected) << name;
  }
  auto flow = newFlow();
  qelNode* n = addOnNode(*flow, "kbxAddOnSort");
  ASSERT_TRUE(n->myIoMatchInfo->createActiveXObject("C:/src/a.txt"));
  EXPECT_EQ(n->myIoMatchInfo->m_orgTxtPath, "C:/src/a.txt");
  EXPECT_EQ(probe.created, 1);  // through the gate object
  // A blank source path is ignored, so the path from the earlier call stays.
  n->myIoMatchInfo->createActiveXObject("  ");
  EXPECT_EQ(n->myIoMatchInfo->m_orgTxtPath, "C:/src/a.txt");
}

TEST_F(AddOnTest, SpreadsheetLinkTakesItsNamesFromTheBook) {
  // Both books exist, so the only difference between the first two cases is the case of the
  // extension.
  writeFile(root + "/books/sales.xls", "x");
  writeFile(root + "/books/upper.XLS", "x");
  struct Case {
    std::string source;
    bool sheetOk;
    std::string caption;  // "" keeps the node's own
    int32_t kind;
    std::vector<std::string> messages;
  };
  // Names are taken from the book only for an existing file ending in lower-case ".xls". The
  // upper-case and the missing one leave the node as it was without a message; a refusal by the
  // object makes the node unknown and gives one message.
  const std::vector<Case> cases = {
      {root + "/books/sales.xls", true, "sales", nodekind::AddOn65, {}},
      {root + "/books/upper.XLS", true, "", nodekind::AddOn65, {}},
      {root + "/books/missing.xls", true, "", nodekind::AddOn65, {}},
      {root + "/books/sales.xls", false, "", nodekind::Unknown, {"SheetBridge の初期設定が失敗しました"}},
  };
  for (const Case& c : cases) {
    auto flow = newFlow();
    messages.clear();
    // Assigning a fresh value clears the record of the last round but keeps the same object, so
    // the registered factories still report here.
    probe = Probe{};
    probe.sheetOk = c.sheetOk;
    qelNode* n = addOnNode(*flow, "SheetBridge.clsStart");
    n->myIoMatchInfo->setActiveXDetail(true, c.source);
    EXPECT_TRUE(probe.gotInfoObject) << c.source;
    EXPECT_EQ(messages, c.messages) << c.source;
    EXPECT_EQ(n->capType, c.kind) << c.source;
    // The object is disconnected in every case, the refused one included.
    EXPECT_EQ(probe.calls.back(), "disconnection") << c.source;
    if (!c.caption.empty()) {
      // One path gives three values: for sales.xls the caption is "sales", the name is "sales.xls"
      // and the memo is the full path.
      EXPECT_EQ(n->captionN(), c.caption);
      EXPECT_EQ(n->name, "sales.xls");
      EXPECT_EQ(n->memoN(), c.source);
      EXPECT_EQ(n->myIoMatchInfo->getMyOutputName(1), "sheetOut");
      EXPECT_EQ(n->myIoMatchInfo->m_nInput, 0);
    } else {
      EXPECT_EQ(n->captionN(), "アドオン") << c.source;
      EXPECT_EQ(n->myIoMatchInfo->m_nOutput, 0) << c.source;
    }
  }
}

TEST_F(AddOnTest, OldNodeImportCallsTheObject) {
  auto flow = newFlow();
  qelNode* n = addOnNode(*flow, "");
  // The node itself names no object; the class to call comes in as an argument.
  addon::importOldAddOn(*n->myIoMatchInfo, "ZeltoSbm.clsStart", "旧モデル");
  ASSERT_EQ(probe.importArgs.size(), 4u);
  EXPECT_EQ(probe.importArgs[0], root + "/systemInformationsForActiveX.txt");
  EXPECT_EQ(probe.importArgs[1], n->getMyInfoFullPath());
  EXPECT_EQ(probe.importArgs[3], "旧モデル");
  // The whole list is compared, so the import must not run the usual initialisation or ask for any
  // details.
  EXPECT_EQ(probe.calls, (std::vector<std::string>{"import", "disconnection"}));
  addon::importOldAddOn(*n->myIoMatchInfo, "Missing.clsStart", "x");  // nothing to call
  // Still 1 from the first import, since the second class is not registered.
  EXPECT_EQ(probe.created, 1);
}

TEST_F(AddOnTest, FullHelpPathStays) {
  auto flow = newFlow();
  writeFile(root + "/help/own.chm", "h");
  // An existing full path, unlike the bare "topic.chm" of the other tests, which gets the Cmd
  // folder in front.
  probe.help = root + "/help/own.chm";
  qelNode* n = addOnNode(*flow, "prjSharedNode.clsStart:X");
  n->myIoMatchInfo->setActiveXDetail(false, "");
  EXPECT_EQ(n->myIoMatchInfo->activeX_helpFile, root + "/help/own.chm");
}

TEST_F(AddOnTest, DetailFileReadsBackWhatWasWritten) {
  auto flow = newFlow();
  qelNode* n = addOnNode(*flow, "prjSharedNode.clsStart:X");
  qelNodeIOMatchInfo& io = *n->myIoMatchInfo;
  io.setActiveXDetail(true, "");
  io.saveActiveXInfoToFile();
  const std::string path = addon::detailFilePath(io);
  EXPECT_EQ(path, flow->getWorkPath() + "/qelNode1.out1.actInfo");
  // 52 characters cover the first heading (22), its line end (2), the name (24), its line end (2)
  // and the "==" that opens the next heading, so this pins both the layout and the CRLF line ends.
  EXPECT_EQ(readFile(path).substr(0, 52), "==activeX_objectName==\r\nprjSharedNode.clsStart:X\r\n==");

  qelNodeIOMatchInfo copy;
  // The reader finds its file through the node, so the copy has to point to the same node as the
  // one that wrote it.
  copy.myQelnode = n;
  ASSERT_TRUE(copy.setActiveXDetailFromFile());
  EXPECT_EQ(copy.activeX_objectName, io.activeX_objectName);
  EXPECT_EQ(copy.activeX_helpFile, io.activeX_helpFile);
  EXPECT_EQ(copy.activeX_helpContext, 42);
  // Other objects keep an "edit" icon.
  EXPECT_EQ(copy.activeX_iconImageFilePath1, root + "/Icon/edit2.ico");
  EXPECT_EQ(copy.activeX_iconImageFilePath2, io.activeX_iconImageFilePath2);
  EXPECT_EQ(copy.activeX_inputChangeAble, true);
  EXPECT_EQ(copy.activeX_outputChangeAble, false);
  EXPECT_EQ(copy.inputDataFormat, "csv");
  EXPECT_EQ(copy.activeX_nMenu, 2);
  EXPECT_EQ(copy.activeX_MenuCaption, io.activeX_MenuCaption);

  // Cut short, the file is refused and nothing is taken over.
  const std::string whole = readFile(path);
  // The cut falls just before a heading, so the part that is left is well formed and still starts
  // with the object's name.
  writeFile(path, whole.substr(0, whole.find("==activeX_inputChangeAble==")));
  qelNodeIOMatchInfo shortRead;
  shortRead.myQelnode = n;
  EXPECT_FALSE(shortRead.setActiveXDetailFromFile());
  // The name is present in the shortened file, so an empty one shows that a failed read leaves no
  // partial values behind.
  EXPECT_EQ(shortRead.activeX_objectName, "");
  fs::remove(path);
  // A missing file gives the same answer as a shortened one.
  EXPECT_FALSE(shortRead.setActiveXDetailFromFile());
}

TEST_F(AddOnTest, KnownObjectsReplaceEditIcons) {
  auto flow = newFlow();
  qelNode* n = addOnNode(*flow, "FoldCheck.clsStartNR");
  n->myIoMatchInfo->setActiveXDetail(true, "");
  n->myIoMatchInfo->saveActiveXInfoToFile();
  qelNodeIOMatchInfo copy;
  copy.myQelnode = n;
  ASSERT_TRUE(copy.setActiveXDetailFromFile());
  // All three icons change, although only the first of the reported ones, "edit2.ico", has "edit"
  // in its name.
  for (const std::string* icon : {&copy.activeX_iconImageFilePath1, &copy.activeX_iconImageFilePath2,
                                  &copy.activeX_iconImageFilePath3})
    EXPECT_EQ(*icon, root + "/Icon/operate_normalize.ico");
}

TEST_F(AddOnTest, SavedAddOnProjectOpensWithoutCreatingItsObject) {
  {
    auto flow = newFlow();
    qelNode* n = addOnNode(*flow, "prjSharedNode.clsStart:X");
    n->myIoMatchInfo->setActiveXDetail(true, "");
    ASSERT_TRUE(flow->mnuPrjFlowSave(false));
    // The first flow is taken down and leaves its scope before the project is opened, so what
    // follows comes from the saved files.
    flow->tearDown();
  }
  EXPECT_EQ(probe.created, 1);
  auto again = openFlow("プロジェクト\\Project1.pr0");
  ASSERT_EQ(again->getNumOfQelNode(), 1);
  const qelNodeIOMatchInfo& io = *again->getQelNode(1)->myIoMatchInfo;
  // The count has not moved since the save: the help file, menu and name below were read from the
  // detail file.
  EXPECT_EQ(probe.created, 1);
  EXPECT_EQ(io.activeX_objectName, "prjSharedNode.clsStart:X");
  EXPECT_EQ(io.activeX_helpFile, root + "/Cmd/topic.chm");
  EXPECT_EQ(io.activeX_nMenu, 2);
  EXPECT_EQ(again->getQelNode(1)->capType, nodekind::AddOn65);

  // Without its detail file the node asks the object again.
  fs::remove(again->getPrjPath() + "/qelNode1.out1.actInfo");
  again->tearDown();
  auto third = openFlow("プロジェクト\\Project1.pr0");
  // One more creation than before, which is the fallback when the file is gone.
  EXPECT_EQ(probe.created, 2);
  third->tearDown();
}

}  // namespace

// The model result goes through the add-on object of the optimisation node
// server only.
TEST(AddOnModelResult, ZeltoModelResultOnlyForTheModelServer) {
  qelNode node;
  std::string name = "Other.clsStart";
  // The hook captures the name by reference, so assigning a new name below changes its answer
  // without setting the hook again.
  addon::modelResultHooks().activeXObjectName = [&](qelNode&) { return name; };
  EXPECT_FALSE(addon::saveZeltoModelResult(&node, "t"));
  name = "ZeltoSbm.clsStart";
  // No class is registered in this test, so true says that the name was recognised, not that a
  // result was saved.
  EXPECT_TRUE(addon::saveZeltoModelResult(&node, "t"));  // failures inside are ignored
  // The hooks outlive the test while the captured name does not, so they are reset before it goes
  // out of scope.
  addon::modelResultHooks() = {};
}
