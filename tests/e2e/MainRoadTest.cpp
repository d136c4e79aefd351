// The workbench's main road through the real main window, offscreen: start
// on a copy of the install tree, a new project, a data node made by dragging
// the sample data from the object browser, a sampling node made from the
// browser's palette by a click, the two linked by a middle-button drag, the
// sampling dialog filled and the node run by a double click, the result
// shown, the project saved, closed and opened again from the browser and
// from the main menu's project chooser with everything intact.
#include "tests/e2e/E2eFixture.h"

namespace {

using MainRoadTest = e2e::E2eFixture;
using e2e::kTwips;

TEST_F(MainRoadTest, NewProjectDataSamplingLinkRunSaveAndReopen) {
  // ---- start on the install tree
  ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
  ASSERT_TRUE(Module1::mainForm);
  main().show();
  QApplication::processEvents();
  ASSERT_TRUE(workspace::objectBrowser());

  // ---- a new project: the first window goes, "新規作成" makes Project1
  main().menuItem("mnuProjQuit")->trigger();
  ASSERT_TRUE(Module1::getOpenPrjFlows().empty());
  main().menuItem("mnuProjNew")->trigger();
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  PrjFlow* flow = activeFlow();
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project1.pr0");
  QApplication::processEvents();

  // ---- a data node from the sample data: the item dragged onto the canvas
  // (the window system's drag carries the tree's data to the canvas's drop)
  int drops = 0;
  browser().setDragRunner([&](QMimeData* data, const QIcon&) {
    ++drops;
    const QPoint at(int(1500 / kTwips), int(1500 / kTwips));
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(flow->canvas(), &enter);
    if (enter.isAccepted()) {
      QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, {});
      QApplication::sendEvent(flow->canvas(), &drop);
    }
    delete data;
  });
  dragTreeItem("データ\\Samples\\天気とゴルフ.csv");
  browser().setDragRunner(nullptr);
  EXPECT_EQ(drops, 1);
  qelNode* data = onlyNodeOfKind(*flow, nodekind::DataFile);
  ASSERT_TRUE(data) << messages();
  EXPECT_EQ(data->captionN(), "天気とゴルフ");
  ASSERT_TRUE(flow->icon(data->key()));

  // ---- a sampling node from the palette
  clickTreeItem("データ操作\\サンプリング");
  ASSERT_TRUE(browser().selectedIconInfoObj()) << "the sampling item is not selected";
  clickCanvas(*flow, 1500, 4500);
  qelNode* sampling = onlyNodeOfKind(*flow, nodekind::Sampling);
  ASSERT_TRUE(sampling) << messages();
  ASSERT_TRUE(flow->icon(sampling->key()));
  EXPECT_FALSE(browser().selectedIconInfoObj());

  // ---- link: a middle-button drag from the data icon, released over the
  // sampling icon; the first move over it makes the link
  link(*flow, *data, *sampling);
  ASSERT_EQ(sampling->nParent, 1);
  EXPECT_EQ(sampling->getParent(1), data);
  EXPECT_EQ(flow->arrowCount(), 2);

  // ---- double click: the sampling dialog is filled and the node runs
  QTest::mouseDClick(imageOf(*flow, sampling->key()), Qt::LeftButton);
  EXPECT_EQ(samplingDialogs, 1) << ::testing::PrintToString(dialogs);
  const std::string text = messages();
  std::cout << "---- message window\n" << text << "---- end\n";
  EXPECT_NE(text.find(sampling->name + "：OK"), std::string::npos) << text;
  EXPECT_TRUE(sampling->HasResult());
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
  saveScreenshotWhenAsked();
  const std::string qdt = sampling->myNodeQdtPathName1();
  ASSERT_TRUE(fs::exists(qdt)) << qdt;
  {
    // The reader keeps its paged rows in the workbench's user root.
    dslib::DataSheet out(100);
    ASSERT_TRUE(out.read_from_binary_file(qdt));
    EXPECT_EQ(out.row_count(), 7);
    EXPECT_EQ(out.column_names(), (std::vector<std::string>{"天気", "ゴルフ"}));
  }

  // ---- save, close, open again from the browser
  ASSERT_TRUE(saveProject()) << messages();
  EXPECT_TRUE(fs::is_directory(userRoot() / "プロジェクト/Project1.pr0")) << messages();
  EXPECT_FALSE(flow->EditFLG);
  const std::string samplingName = sampling->name;
  const int samplingKey = sampling->key(), dataKey = data->key();
  main().menuItem("mnuProjQuit")->trigger();
  ASSERT_TRUE(Module1::getOpenPrjFlows().empty());

  workspace::TreeNode* parent = nullptr;
  workspace::TreeNode* project = browser().browser().getTreeNodeByName("プロジェクト\\Project1.pr0", parent);
  ASSERT_TRUE(project) << "the saved project is not in the browser";
  {
    QTreeWidget* view = browser().TreeView1();
    QTreeWidgetItem* item = browser().itemOf(project);
    view->scrollToItem(item);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
  }
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  flow = Module1::getOpenPrjFlows()[0];
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project1.pr0");
  sampling = flow->getQelNode(samplingKey);
  data = flow->getQelNode(dataKey);
  ASSERT_TRUE(sampling && data);
  EXPECT_EQ(sampling->name, samplingName);
  ASSERT_EQ(sampling->nParent, 1);
  EXPECT_EQ(sampling->getParent(1), data);
  EXPECT_EQ(flow->arrowCount(), 2);
  EXPECT_TRUE(sampling->HasResult());
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
  EXPECT_TRUE(fs::exists(sampling->myNodeQdtPathName1()));
  // A double click shows the stored parameters in the dialog, and OK runs
  // the node again on the reopened data node.
  Module1::msgWindow->clearMessage();
  const auto before = fs::last_write_time(sampling->myNodeQdtPathName1());
  QTest::mouseDClick(imageOf(*flow, sampling->key()), Qt::LeftButton);
  EXPECT_EQ(samplingDialogs, 2);
  EXPECT_EQ(shown.method, sampling::kFromTop);
  EXPECT_EQ(shown.count, "50%");
  EXPECT_EQ(shown.selected, (std::vector<std::string>{"天気", "ゴルフ"}));
  EXPECT_NE(messages().find(sampling->name + "：OK"), std::string::npos) << messages();
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
  EXPECT_NE(fs::last_write_time(sampling->myNodeQdtPathName1()), before);

  // ---- the main menu's "開く": the project chooser lists the saved project;
  // a double click on it opens it
  ASSERT_TRUE(saveAndClose()) << messages();
  main().menuItem("mnuProjOpen")->trigger();
  EXPECT_EQ(chooserEntries, (std::vector<std::string>{"プロジェクト\\サンプル.pr0",
                                                      "プロジェクト\\Samples\\天気とゴルフ.pr0",
                                                      "プロジェクト\\Project1.pr0"}));
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  flow = Module1::getOpenPrjFlows()[0];
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project1.pr0");
  sampling = flow->getQelNode(samplingKey);
  ASSERT_TRUE(sampling);
  ASSERT_EQ(sampling->nParent, 1);
  EXPECT_EQ(sampling->getParent(1), flow->getQelNode(dataKey));
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];

  // Choosing the open project again is refused; its window stays the one.
  main().menuItem("mnuProjOpen")->trigger();
  EXPECT_EQ(Module1::getOpenPrjFlows(), std::vector<PrjFlow*>{flow});
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"既に同名のプロジェクト「プロジェクト\\Project1.pr0」は開かれています。"});

  // ---- the workbench ends with the project open and the next start
  // brings it back with its result
  flow = restartWorkbench();
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->getProjectName(), "プロジェクト\\Project1.pr0");
  sampling = flow->getQelNode(samplingKey);
  ASSERT_TRUE(sampling);
  EXPECT_EQ(sampling->getParent(1), flow->getQelNode(dataKey));
  EXPECT_TRUE(flow->icon(sampling->key())->hasResult());
}

}  // namespace
