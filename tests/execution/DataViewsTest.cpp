// Data views and data editing of nodes: the sheets a viewer receives (paths,
// titles, order with the summary sheets), the refusals with their messages,
// and the edit of a data node with its size limit and its files kept when
// the data sheet does not load.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "RunFixture.h"
#include "execution/DataNodeSetUp.h"
#include "execution/DataViews.h"
#include "model/NodeIOData.h"
#include "framework/DllCallRecord.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "system/NodeKinds.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using namespace execution;

namespace {

// What a viewer was handed.
struct ViewerLog {
  std::vector<std::vector<Variant>> loads;
  int shows = 0;
  int disconnects = 0;
  bool answer = true;
};

// The viewer under its ProgID, recording its calls.
class RecordingViewer : public automation::Dispatch {
 public:
  explicit RecordingViewer(ViewerLog& log) {
    method("loadObject", [&log](Args& a) {
      log.loads.push_back(a.positional);
      return Variant(log.answer);
    });
    method("Show", [&log](Args&) {
      ++log.shows;
      return Variant();
    });
    method("disconnect", [&log](Args&) {
      ++log.disconnects;
      return Variant();
    });
  }
};

std::vector<std::string> texts(const Variant& v) {
  std::vector<std::string> out;
  for (const Variant& item : v.array().items) out.push_back(item.toString());
  return out;
}

class DataViewsTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    dataNode::install();
    for (const char* id : {dataView::kViewerProgId, dataView::kZeltoViewerProgId})
      automation::registerClass(id, [this] { return std::make_shared<RecordingViewer>(log); });
    savedSummary = Module1::dataViewSummary;
    savedOnTop = Module1::dataViewOnTop;
    Module1::dataViewSummary = 0;
    Module1::dataViewOnTop = 0;
    initGS::systemUserRoot = root;
  }
  void TearDown() override {
    for (const char* id : {dataView::kViewerProgId, dataView::kZeltoViewerProgId}) automation::unregisterClass(id);
    dataView::dataViewServices() = dataView::DataViewServices{};
    nodeServices().setDataResultToBinary = nullptr;
    Module1::dataViewSummary = savedSummary;
    Module1::dataViewOnTop = savedOnTop;
    RunFixture::TearDown();
  }

  // Output i of the node gets a qdt file with that text as its result.
  void giveOutput(qelNode* n, int i, const std::string& text) {
    const std::string qdt = n->myNodeQdtPathName(n->myIoMatchInfo->getMyOutputName(i));
    writeFile(qdt, text);
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    n->setMyResult(i, r);
  }

  // The script engine: "基本情報" of the input sheet as a new sheet.
  void playSummaryEngine() {
    runServices().runDll = [this](DllCallRec& rec, const std::string& caption) {
      engineCalls.push_back({caption, rec.strArg2, platform::readFileBytes(rec.strArg1).value_or("")});
      const int32_t in = rec.lngArgs[2];
      EXPECT_EQ(rec.lngArgs[0], 1);
      EXPECT_EQ(rec.lngArgs[1], 1);
      const int32_t out = 900 + static_cast<int32_t>(engineCalls.size());
      server().sheets[out] = "summary of " + server().sheets[in];
      rec.intArgs[0] = 0;
      rec.lngArgs[0] = out;
      return true;
    };
  }

  struct EngineCall {
    std::string caption, names, script;
  };
  std::vector<EngineCall> engineCalls;
  ViewerLog log;
  platform::ScriptedMsgBox boxes;
  int16_t savedSummary = 0, savedOnTop = 0;
};

TEST_F(DataViewsTest, SummarySheetsFollowEachOutputInOrder) {
  Module1::dataViewSummary = 1;
  playSummaryEngine();
  qelNode* n = makeWithOutputs(10, {"out1", "out2"}, "抽出");
  giveOutput(n, 1, "sheet one");
  giveOutput(n, 2, "sheet two");
  bool onFront = false;
  ASSERT_TRUE(dataView::dataTableView(*n, onFront));
  ASSERT_EQ(log.loads.size(), 1u);
  const auto& a = log.loads[0];
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0].toInt(), 4);
  EXPECT_EQ(texts(a[2]), (std::vector<std::string>{"out1", "out1_基本情報", "out2", "out2_基本情報"}));
  const auto paths = texts(a[1]);
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(readFile(paths[0]), "sheet one");
  EXPECT_EQ(readFile(paths[1]), "summary of sheet one");
  EXPECT_EQ(readFile(paths[2]), "sheet two");
  EXPECT_EQ(readFile(paths[3]), "summary of sheet two");
  EXPECT_EQ(a[1].array().lbound(), 1);
  EXPECT_EQ(a[3].toString(), root + "/systemInformationsForActiveX.txt");
  EXPECT_EQ(a[5].toString(), "抽出");
  EXPECT_EQ(log.shows, 1);
  ASSERT_EQ(engineCalls.size(), 2u);
  for (const auto& c : engineCalls) {
    EXPECT_EQ(c.caption, "基本情報 - DataView");
    EXPECT_EQ(c.names, "a,基本情報");
    EXPECT_EQ(c.script, "基本情報=baseInfos(a);");
  }
  // The input and output sheets are freed again.
  EXPECT_TRUE(server().sheets.empty());
}

TEST_F(DataViewsTest, OptimisationViewerGetsProtectedFlagsAndSummaryUnprotected) {
  runServices().isZeltoGui = [] { return true; };
  Module1::dataViewSummary = 1;
  playSummaryEngine();
  qelNode* n = makeWithOutputs(10, {"out1"}, "抽出");
  giveOutput(n, 1, "sheet one");
  bool onFront = false;
  ASSERT_TRUE(dataView::dataTableView(*n, onFront));
  ASSERT_EQ(log.loads.size(), 1u);
  const auto& a = log.loads[0];
  ASSERT_EQ(a.size(), 5u);
  std::vector<bool> flags;
  for (const Variant& v : a[3].array().items) flags.push_back(v.toBool());
  EXPECT_EQ(flags, (std::vector<bool>{true, false}));
  EXPECT_EQ(a[4].toString(), "抽出");
}

TEST_F(DataViewsTest, FailedSummaryShowsNothing) {
  Module1::dataViewSummary = 1;
  runServices().runDll = [](DllCallRec& rec, const std::string&) {
    rec.intArgs[0] = 1;
    return true;
  };
  qelNode* n = makeWithOutputs(10, {"out1"});
  giveOutput(n, 1, "sheet one");
  bool onFront = false;
  EXPECT_FALSE(dataView::dataTableView(*n, onFront));
  EXPECT_TRUE(log.loads.empty());
}

TEST_F(DataViewsTest, ViewRefusalsTellWhy) {
  qelNode* folder = make(25, "folder");
  folder->sizeFolder = 0;
  qelNode* none = makeWithOutputs(10, {});
  bool onFront = false;
  EXPECT_FALSE(dataView::dataTableView(*folder, onFront));
  EXPECT_FALSE(dataView::dataTableView(*none, onFront));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"フォルダが空です。", "結果がありません。"}));
  EXPECT_TRUE(log.loads.empty());
}

TEST_F(DataViewsTest, BringToFrontFollowsTheSettingUnlessAsked) {
  qelNode* n = makeWithOutputs(10, {"out1"});
  giveOutput(n, 1, "t");
  for (const auto& [setting, asked, expected] : std::vector<std::tuple<int16_t, bool, bool>>{
           {0, false, false}, {1, false, true}, {0, true, true}}) {
    Module1::dataViewOnTop = setting;
    bool onFront = asked;
    log.loads.clear();
    ASSERT_TRUE(dataView::dataTableView(*n, onFront));
    ASSERT_EQ(log.loads.size(), 1u);
    EXPECT_EQ(log.loads[0][4].toBool(), expected) << setting << asked;
  }
}

// ---------------------------------------------------------------- table-display node

TEST_F(DataViewsTest, TableDisplayTitlesByParentKind) {
  qelNode* data = dataNode("in.csv");
  giveResult(data);
  qelNode* script = makeWithOutputs(34, {"made"}, "script");
  giveOutput(script, 1, "script sheet");
  qelNode* method = makeWithOutputs(10, {"sampled"}, "sampling");
  giveOutput(method, 1, "method sheet");
  method->saveResultToQdt = false;
  qelNode* show = make(1, "表示");
  show->name = "table";
  for (qelNode* p : {data, script, method}) link(show, p);
  bindInputs(show, {{data, 1, 1}, {script, 2, 1}, {method, 3, 1}});
  Module1::dataViewOnTop = 1;
  ASSERT_TRUE(dataView::runDataSheet(*show));
  ASSERT_EQ(log.loads.size(), 1u);
  const auto& a = log.loads[0];
  // A data parent gives its caption, a script parent its output's name, a
  // parent of fixed outputs under a node of several inputs its output's name.
  EXPECT_EQ(texts(a[2]), (std::vector<std::string>{"in.csv", "made", "sampled"}));
  EXPECT_EQ(readFile(texts(a[1])[2]), "method sheet");
  EXPECT_TRUE(a[4].toBool());
  EXPECT_EQ(a[5].toString(), "in.csv");  // parent 1's caption
  EXPECT_EQ(log.shows, 1);
}

TEST_F(DataViewsTest, TableDisplayOfOneMethodParentTakesItsCaption) {
  qelNode* method = makeWithOutputs(10, {"sampled"}, "sampling");
  giveOutput(method, 1, "method sheet");
  qelNode* show = make(1, "表示");
  link(show, method);
  bindInputs(show, {{method, 1, 1}});
  ASSERT_TRUE(dataView::runDataSheet(*show));
  EXPECT_EQ(texts(log.loads.at(0)[2]), std::vector<std::string>{"sampling"});
}

TEST_F(DataViewsTest, TableDisplayUnderAPredictionMatchesItsInputsAgain) {
  qelNode* predict = makeWithOutputs(31, {"p1", "p2"}, "predict");
  giveOutput(predict, 1, "first");
  giveOutput(predict, 2, "second");
  qelNode* show = make(1, "表示");
  link(show, predict);
  bindInputs(show, {{predict, 1, 1}});  // bound before the prediction gave two outputs
  ASSERT_TRUE(dataView::runDataSheet(*show));
  EXPECT_EQ(texts(log.loads.at(0)[2]), (std::vector<std::string>{"p1", "p2"}));
}

TEST_F(DataViewsTest, TableDisplayRefusals) {
  qelNode* stats = makeWithOutputs(3, {"out"}, "stats");
  giveOutput(stats, 1, "x");
  qelNode* onStats = make(1, "表示");
  onStats->name = "statview";
  link(onStats, stats);
  bindInputs(onStats, {{stats, 1, 1}});
  EXPECT_FALSE(dataView::runDataSheet(*onStats));

  qelNode* empty = makeWithOutputs(10, {"out"}, "empty");
  giveOutput(empty, 1, "");
  qelNode* onEmpty = make(1, "表示");
  link(onEmpty, empty);
  bindInputs(onEmpty, {{empty, 1, 1}});
  EXPECT_FALSE(dataView::runDataSheet(*onEmpty));

  EXPECT_EQ(messages, std::vector<std::string>{"関数statviewの結果をテーブル表示で開けません。"});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"開こうとしているデータ \"empty \"のサイズが 0 です。"});
  EXPECT_TRUE(log.loads.empty());
}

TEST_F(DataViewsTest, ViewerThatDoesNotLoadIsDisconnected) {
  log.answer = false;
  qelNode* method = makeWithOutputs(10, {"sampled"}, "sampling");
  giveOutput(method, 1, "method sheet");
  qelNode* show = make(1, "表示");
  show->name = "table";
  link(show, method);
  bindInputs(show, {{method, 1, 1}});
  EXPECT_FALSE(dataView::runDataSheet(*show));
  EXPECT_EQ(log.disconnects, 1);
  EXPECT_EQ(log.shows, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"関数tableの結果を開けません。"});
  // A node's own view whose table file the viewer cannot read (a damaged
  // file) says which file.
  messages.clear();
  bool onFront = false;
  EXPECT_FALSE(dataView::dataTableView(*method, onFront));
  EXPECT_EQ(log.disconnects, 2);
  EXPECT_EQ(log.shows, 0);
  const std::string qdt = method->myNodeQdtPathName(method->myIoMatchInfo->getMyOutputName(1));
  EXPECT_EQ(messages, std::vector<std::string>{method->captionN() + "：データビューを開けません。ファイル「" + qdt +
                                               "」を表として読めません（壊れているか、表のファイルではありません）。"});
  // A table that is a copy of the user's own file is named as that file.
  messages.clear();
  method->getMyResult(1)->setSourceFile(root + "/データ/売上.qdt");
  EXPECT_FALSE(dataView::dataTableView(*method, onFront));
  EXPECT_EQ(messages, std::vector<std::string>{method->captionN() + "：データビューを開けません。ファイル「" + root +
                                               "/データ/売上.qdt」を表として読めません（壊れているか、表のファイルではありません）。"});
}

// A parent's result held as a sheet that the disk refuses to write, for a
// table view under it (a method parent, or a module's input node whose table
// goes to its own file): told once by the view's name and the reason, never
// by the parent's work file; no viewer loads.  Written, the view shows the
// parent's own file.
TEST_F(DataViewsTest, AParentTableTheDiskRefusesIsToldOnceByTheView) {
  struct Row {
    const char* what;
    int32_t kind;
  };
  for (const Row& row : {Row{"a method", 10}, Row{"a module's input", nodekind::ModuleInput}}) {
    SCOPED_TRACE(row.what);
    qelNode* parent = makeWithOutputs(row.kind, {"out"}, "parent");
    qelNode* show = make(1, "表示");
    show->name = "table";
    link(show, parent);
    bindInputs(show, {{parent, 1, 1}});
    const auto giveSheet = [&](int32_t handle) {
      server().sheets[handle] = "a,b\n1,2\n";
      auto sheet = std::make_shared<NodeIOData>();
      sheet->setDataSheetP(handle);
      parent->setMyResult(1, sheet);
      return sheet;
    };
    giveSheet(7);
    server().refuseWrites = ENOSPC;
    messages.clear();
    log.loads.clear();
    EXPECT_FALSE(dataView::runDataSheet(*show));
    EXPECT_EQ(messages, std::vector<std::string>{"table：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"});
    EXPECT_TRUE(log.loads.empty());
    EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());

    server().refuseWrites = 0;
    auto sheet = giveSheet(8);
    messages.clear();
    EXPECT_TRUE(dataView::runDataSheet(*show)) << ::testing::PrintToString(messages);
    EXPECT_EQ(log.loads.size(), 1u);
    EXPECT_EQ(sheet->getQdtPathName(), parent->myNodeQdtPathName1());
  }
}

// A data node that keeps no result file of its own let go of its table
// after its one child ran (a run the disk refused among them): its data view
// shows the table still in the work folder, not a line that its result
// cannot be had.
TEST_F(DataViewsTest, ADataNodeLetGoAfterItsChildRanShowsItsTable) {
  qelNode* d = dataNode("乳腺診断.csv");
  giveResult(d);
  d->pathName.clear();  // an imported node keeps its table, not its text
  d->saveResultToQdt = false;
  qelNode* child = make(10, "抽出");
  link(child, d);
  bindInputs(child, {{d, 1, 1}});
  child->clearParentResultIfNeed();
  ASSERT_FALSE(d->getMyResult(1));
  messages.clear();
  bool onFront = false;
  EXPECT_TRUE(dataView::dataTableView(*d, onFront)) << ::testing::PrintToString(messages);
  EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
  ASSERT_EQ(log.loads.size(), 1u);
}

// A data node's table whose file is gone (the project's folder removed under
// the workbench) is refused naming the file, before any viewer opens: a
// result that still names its file is named by the project's file it was
// saved as, one whose file name was dropped with it by the work folder's.
TEST_F(DataViewsTest, AResultWhoseFileIsGoneIsNamed) {
  for (const bool keepsName : {true, false}) {
    SCOPED_TRACE(keepsName ? "named" : "unnamed");
    qelNode* n = make(61, "売上.csv");
    const std::string qdt = n->myNodeQdtPathName(n->myIoMatchInfo->getMyOutputName(1));
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(keepsName ? qdt : "");
    n->setMyResult(1, r);
    messages.clear();
    bool onFront = false;
    EXPECT_FALSE(dataView::dataTableView(*n, onFront));
    const std::string saved = flow.getPrjPath() + "/" + fs::path(qdt).filename().string();
    EXPECT_EQ(messages, std::vector<std::string>{keepsName ? "「売上.csv」の結果を開けません：「" + saved + "」がありません。"
                                                           : "売上.csv：データビューを開けません。ファイル「" + qdt +
                                                                 "」がありません。"});
    EXPECT_TRUE(log.loads.empty());
    EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
  }
}

// ---------------------------------------------------------------- editing a data node

class DataEditTest : public DataViewsTest {
 protected:
  void SetUp() override {
    DataViewsTest::SetUp();
    dataView::dataViewServices().openDataSheetForEdit = [this](qelNode& n, const std::string& layout,
                                                              const std::string& text) {
      opened.push_back({layout, text});
      // What the sheet sees of the node's old files while it loads.
      staleWhileLoading = fs::exists(n.myNodeQdtPathName1()) || fs::exists(n.getMyInfoFullPath());
      return sheetLoads;
    };
  }
  // A data node on a csv file of that many bytes, with its qdt and info files.
  qelNode* dataOfSize(long long bytes) {
    qelNode* d = make(61, "table.csv");
    d->pathName = root + "/table.csv";
    writeFile(d->pathName, "a,b\r\n1,2\r\n");
    fs::resize_file(d->pathName, static_cast<uintmax_t>(bytes));
    writeFile(d->myNodeQdtPathName1(), "old sheet");
    writeFile(d->getMyInfoFullPath(), "old info");
    return d;
  }

  std::vector<std::pair<std::string, std::string>> opened;
  bool sheetLoads = true;
  bool staleWhileLoading = true;
};

TEST_F(DataEditTest, SizeLimitIsFiveMillionBytes) {
  for (const auto& [bytes, editable] :
       std::vector<std::pair<long long, bool>>{{5000000, true}, {5000001, false}}) {
    boxes.clear();
    opened.clear();
    qelNode* d = dataOfSize(bytes);
    EXPECT_EQ(dataView::editMyData(*d), editable) << bytes;
    EXPECT_EQ(opened.size(), editable ? 1u : 0u) << bytes;
    if (editable) {
      EXPECT_TRUE(boxes.texts().empty());
    } else {
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                                   "データは編集できません。\r\nデータのサイズが編集可能なサイズを超えています。"});
      EXPECT_EQ(readFile(d->myNodeQdtPathName1()), "old sheet");
    }
  }
}

TEST_F(DataEditTest, EditedTextBecomesTheNodesDataAndOldSheetsGo) {
  qelNode* d = dataOfSize(10);
  const std::string info = d->getMyInfoFullPath();
  ASSERT_TRUE(dataView::editMyData(*d));
  const std::string text = d->myNodeTextPathName(d->myIoMatchInfo->getMyOutputName(1));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, info);
  EXPECT_EQ(opened[0].second, text);
  // The node's data sheet written as text (the server double's text form).
  EXPECT_EQ(readFile(text), "text:old sheet");
  EXPECT_EQ(d->pathName, text);
  ASSERT_TRUE(d->getMyResult(1));
  EXPECT_EQ(d->getMyResult(1)->getTxtPathName(), text);
  EXPECT_FALSE(staleWhileLoading);
  EXPECT_FALSE(fs::exists(d->myNodeQdtPathName1()));
  EXPECT_FALSE(fs::exists(info));
}

TEST_F(DataEditTest, SheetThatDoesNotLoadLeavesTheNodesFiles) {
  sheetLoads = false;
  qelNode* d = dataOfSize(10);
  const std::string path = d->pathName;
  EXPECT_FALSE(dataView::editMyData(*d));
  EXPECT_FALSE(staleWhileLoading);
  EXPECT_EQ(readFile(d->myNodeQdtPathName1()), "old sheet");
  EXPECT_EQ(readFile(d->getMyInfoFullPath()), "old info");
  EXPECT_EQ(d->pathName, path);
}

TEST_F(DataEditTest, OnlyDataNodesAreEdited) {
  qelNode* method = makeWithOutputs(10, {"out"});
  giveOutput(method, 1, "x");
  EXPECT_FALSE(dataView::editMyData(*method));
  EXPECT_TRUE(opened.empty());
}

}  // namespace

