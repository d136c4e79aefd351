// The flow canvas: icons of a saved project at their places, arrows with
// their geometry, picking, hiding and crossing marks, input-number labels,
// the icon control's I/O box and rename, pictures by node kind, scrolling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "FlowFixture.h"
#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/IconInfo.h"
#include "flow/PrjFlow.h"
#include "flow/UsrIcon.h"
#include "flow/frmForEdit.h"
#include "flow/mGetFileIcon.h"
#include "model/qelNodeIOMatchInfo.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

// Made once and left to the end of the process: widgets of the tests may
// outlive a static application object.
QApplication& app() {
  // Static because QApplication refers to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "flow_canvas_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// Works in a folder named after the running test and drives the window by calling its handlers
// with twip coordinates, 15 to a pixel. Both message hooks write to one list, so a test sees the
// order of messages whichever side printed them.
class FlowCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    root = (fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name()).string();
    // The folder lies under the current directory and may be left from an earlier run, so it is
    // emptied before the paths are set up in it.
    fs::remove_all(root);
    flowfixture::setUpPaths(root);
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    shellHooks::hooks().prtMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override {
    for (PrjFlow* f : Module1::getOpenPrjFlows()) {
      f->closeWithOutSave = true;
      Module1::closePrjFlow(f);
    }
    // Pending events are handled while the hooks are still in place, so a message printed by one
    // of them still reaches the list of this fixture.
    QApplication::processEvents();
    nodeServices().prtMessage = nullptr;
    shellHooks::hooks().prtMessage = nullptr;
  }
  // A new empty flow window with nodes added by kind.
  PrjFlow* newFlow() {
    PrjFlow* f = Module1::newPrjFlow();
    f->mnuPrjFlowNew();
    return f;
  }
  // A node added to the window's project, with its icon.
  qelNode* add(PrjFlow& f, int kind, const std::string& caption, float x, float y) {
    // addNode makes the node in the project and loadIcon its widget. Without the second step
    // flow->icon(key) would have nothing to show for the node. Loading the icon can already print
    // messages about its picture.
    qelNode* n = flowfixture::addNode(f, kind, caption, x, y);
    f.loadIcon(*n);
    return n;
  }
  std::string root;
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(FlowCanvasTest, SavedProjectShowsItsIconsAndArrows) {
  flowfixture::makeThreeNodeProject();
  PrjFlow* flow = flowfixture::openThreeNodeProject();
  ASSERT_NE(flow, nullptr) << ::testing::PrintToString(messages);
  ASSERT_EQ(flow->iconCount(), 3);
  const struct {
    int key;
    double x, y;
    const char* caption;
  } icons[] = {{1, 1000, 1000, "D"}, {2, 1000, 3000, "F"}, {3, 4000, 3000, "M"}};
  for (const auto& i : icons) {
    UsrIcon* ic = flow->icon(i.key);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(ic->Left(), i.x);
    EXPECT_EQ(ic->Top(), i.y);
    // The icon keeps its place in twips exactly while the widget sits on whole pixels: 1000 / 15 =
    // 66.67 gives pixel 67, yet Left() still answers 1000.
    EXPECT_EQ(ic->pos(), QPoint(std::lround(i.x / 15), std::lround(i.y / 15)));
    EXPECT_EQ(ic->Caption().toStdString(), i.caption);
    EXPECT_FALSE(ic->Picture().isNull());  // the drawn picture of its kind
  }
  EXPECT_EQ(flow->icon(1)->Picture().width(), 32);

  ASSERT_EQ(flow->arrowCount(), 3);  // arrows 1 and 2, record 3 is the spare
  EXPECT_EQ(flow->arrow(1).PreIcon, 1);
  EXPECT_EQ(flow->arrow(1).NxtIcon, 2);
  EXPECT_EQ(flow->arrow(2).PreIcon, 2);
  EXPECT_EQ(flow->arrow(2).NxtIcon, 3);
  EXPECT_TRUE(flow->arrowShape(1).visible);
  EXPECT_TRUE(flow->arrowShape(2).visible);

  // the vertical link D -> F: angle -π/2, picked 90 twips beside the shaft
  const auto& shaft = flow->arrowShape(1).lines.shaft;
  EXPECT_EQ(shaft.x1, shaft.x2);
  // y grows downwards on the canvas and the angle is counted the other way, so a link going
  // straight down has a negative angle. atan(1) is π/4, taken twice.
  EXPECT_NEAR(arrowgeo::getLineAngle(shaft.x1, shaft.y1, shaft.x2, shaft.y2), -2 * std::atan(1.0), 1e-12);
  // A copy, unlike shaft, which is a reference into the arrow's record. The same point is used
  // again after the icons have been moved.
  const double midY = (shaft.y1 + shaft.y2) / 2;
  // An arrow can be picked from either side of its shaft: 90 twips away still hits, 150 no longer
  // does. The answer is the arrow's number, with 0 for none, which is why arrows count from 1.
  EXPECT_EQ(flow->findArrowAt(shaft.x1 + 90, midY), 1);
  EXPECT_EQ(flow->findArrowAt(shaft.x1 - 90, midY), 1);
  EXPECT_EQ(flow->findArrowAt(shaft.x1 + 150, midY), 0);

  // a right press on the arrow colours it, the release puts the colour back
  flow->canvasMouseDown(Qt::RightButton, Qt::NoModifier, shaft.x1 + 90, midY);
  EXPECT_EQ(flow->selectedArrow(), 1);
  EXPECT_EQ(flow->arrowShape(1).color, PrjFlow::selectedArrowColor());
  flow->canvasMouseUp(Qt::RightButton, Qt::NoModifier, shaft.x1 + 90, midY);
  EXPECT_EQ(flow->selectedArrow(), 0);
  EXPECT_EQ(flow->arrowShape(1).color, PrjFlow::arrowColor());

  // the link to the merge node is not matched: it shows the cross
  EXPECT_FALSE(flow->arrowShape(1).crossVisible);
  EXPECT_TRUE(flow->arrowShape(2).crossVisible);
  // Matching changes the node alone. The cross is worked out when the arrows are built again, so
  // the call that follows is needed before the check.
  flow->getQelNode(3)->tryAutoNodeIOMatch();
  flow->reCreateAllArrow();
  EXPECT_FALSE(flow->arrowShape(2).crossVisible);
  EXPECT_TRUE(flow->arrowShape(2).visible);

  // overlapping icons hide their arrow
  flow->icon(2)->move(1000, 1400);
  flow->redrawAllArrows();
  EXPECT_FALSE(flow->arrowShape(1).visible);
  EXPECT_FALSE(flow->arrowShape(1).crossVisible);
  EXPECT_EQ(flow->findArrowAt(shaft.x1 + 90, midY), 1);  // the lines stay where they were
  flow->icon(2)->move(1000, 3000);
  flow->redrawAllArrows();
  EXPECT_TRUE(flow->arrowShape(1).visible);

  // the save takes the places from the icons
  flow->icon(3)->move(5000, 6000);
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  EXPECT_EQ(flow->getQelNode(3)->x, 5000);
  EXPECT_EQ(flow->getQelNode(3)->y, 6000);
}

TEST_F(FlowCanvasTest, WholeCanvasIsReachableAndTheWheelScrolls) {
  PrjFlow* flow = newFlow();
  // The scroll ranges depend on the size of the viewport, which is known once the window has been
  // shown and its events handled.
  flow->resize(600, 400);
  flow->show();
  QApplication::processEvents();
  auto* area = flow->findChild<QScrollArea*>("Picture1");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(flow->canvas()->objectName(), "Picture2");
  const int viewW = area->viewport()->width(), viewH = area->viewport()->height();
  // The last scroll position plus the visible part must end exactly at the canvas edge: 60000 by
  // 30000 twips, or 4000 by 2000 pixels.
  EXPECT_EQ((flow->HScroll1()->maximum() + viewW) * 15, 60000);
  EXPECT_EQ((flow->VScroll1()->maximum() + viewH) * 15, 30000);

  QScrollBar* v = flow->VScroll1();
  // Qt reports 120 for one notch of the wheel, negative towards the user, which scrolls down.
  // Starting 3 short of the end, a full step would overshoot and must stop at the maximum; 5 from
  // the top it must likewise stop at 0.
  v->setValue(v->maximum() - 3);
  flow->moveScrollFromWheel(-120, flow->canvas());
  EXPECT_EQ(v->value(), v->maximum());  // value + step beyond Max: Max exactly
  v->setValue(5);
  flow->moveScrollFromWheel(120, flow->canvas());
  EXPECT_EQ(v->value(), 0);
  qelNode* n = add(*flow, nodekind::DataFile, "D", 0, 0);
  v->setValue(50);
  // The pointer may be over an icon, which is a child of the canvas, and the wheel still scrolls.
  // The label further down has no parent and so does not count.
  flow->moveScrollFromWheel(-120, flow->icon(n->key()));  // over an icon of the canvas
  EXPECT_EQ(v->value(), 50 + v->singleStep());
  QLabel outside;
  v->setValue(50);
  flow->moveScrollFromWheel(-120, &outside);  // not over the canvas: nothing
  EXPECT_EQ(v->value(), 50);
  double x, y;
  // The print start is the scroll position in twips: 100 * 15 = 1500 across, and 750 down from the
  // 50 where the vertical bar was left above.
  flow->HScroll1()->setValue(100);
  flow->getProjectPrintStartPos(x, y);
  EXPECT_EQ(x, 1500);
  EXPECT_EQ(y, 750);
}

TEST_F(FlowCanvasTest, InputNumberLabelsOfASelectedIcon) {
  PrjFlow* flow = newFlow();
  qelProject& p = *flow->getProject();
  qelNode* a = add(*flow, nodekind::DataFile, "A", 0, 0);
  qelNode* b = add(*flow, nodekind::DataFile, "B", 4000, 0);
  qelNode* c = add(*flow, nodekind::DataFile, "C", 8000, 0);
  qelNode* m = add(*flow, nodekind::Merge, "M", 4000, 5000);
  // The order of linking fixes the input numbers: A becomes parent 1, B parent 2 and C parent 3. M
  // lies below B, which the check of the position straight above needs.
  for (qelNode* parent : {a, b, c}) p.addAafterB(m->key(), parent->key(), true);
  ASSERT_EQ(m->nParent, 3);
  flow->reCreateAllArrow();
  // Three links and the spare record at the end.
  EXPECT_EQ(flow->arrowCount(), 4);

  flow->iconIOInfoDrow(m->key());
  EXPECT_FALSE(flow->ioBoxesHidden());
  EXPECT_TRUE(flow->icon(m->key())->nodeIOInfoIsVisiable());
  double cx, cy;
  flow->getIconCenter(m->key(), cx, cy);
  for (int j = 1; j <= 3; ++j) {
    QLineEdit* label = flow->inputNumberLabel(m->key(), j);
    ASSERT_NE(label, nullptr) << j;
    EXPECT_EQ(label->text(), QString::number(j));
    // 260 / 15 = 17.33 is cut to 17 pixels, and 17 * 15 = 255.
    EXPECT_EQ(label->width() * 15, 255);  // 260 twips in whole pixels
    EXPECT_TRUE(label->isReadOnly());
    double left, top;
    flow->getInputNumberPosition(m->key(), m->getParent(j)->key(), left, top);
    // The label lies on the line towards the parent, at most 1000 twips from the icon's centre;
    // the small addition allows for rounding in the distance.
    EXPECT_LE(std::hypot(left - cx, top - cy), 1000 + 1e-6);
  }
  // the label of the parent straight above lies 1000 twips above the centre
  double left, top;
  flow->getInputNumberPosition(m->key(), b->key(), left, top);
  EXPECT_NEAR(left, cx, 1e-6);
  EXPECT_NEAR(top, cy - 1000, 1e-3);

  // Hiding takes the labels off the icon, so a lookup gives null. Drawing again must find three
  // free ones, and asking for number 3 shows that none was lost.
  flow->hideIconIOInfo();
  EXPECT_TRUE(flow->ioBoxesHidden());
  EXPECT_EQ(flow->inputNumberLabel(m->key(), 1), nullptr);
  flow->iconIOInfoDrow(m->key());  // the numbers came back to the pool
  EXPECT_NE(flow->inputNumberLabel(m->key(), 3), nullptr);
}

TEST_F(FlowCanvasTest, ArrowRecordsGrowPastTheirCapacity) {
  PrjFlow* flow = newFlow();
  qelProject& p = *flow->getProject();
  std::vector<qelNode*> data;
  for (int i = 0; i < 21; ++i) data.push_back(add(*flow, nodekind::DataFile, "D" + std::to_string(i), i * 1500.f, 0));
  int links = 0;
  for (int i = 0; i < 6; ++i) {
    qelNode* m = add(*flow, nodekind::Merge, "M" + std::to_string(i), i * 2000.f, 8000);
    // Merges with an even i take data 0 to 19, those with an odd i data 1 to 20. Only accepted
    // links are counted; with none refused, 6 * 20 gives 120.
    for (int j = 0; j < 20; ++j) links += p.addAafterB(m->key(), data[j + (i % 2)]->key(), true) ? 1 : 0;
  }
  ASSERT_GT(links, 100);
  flow->reCreateAllArrow();
  // One record more than the links, so 121 when all 120 are accepted. That is held in a capacity
  // of 200.
  EXPECT_EQ(flow->arrowCount(), links + 1);
  EXPECT_EQ(flow->arrowCapacity(), 200u);
  // The 21 data nodes have keys 1 to 21 and the merges 22 to 27, so the last arrow leads to 27.
  EXPECT_EQ(flow->arrow(links).NxtIcon, 27);
}

TEST_F(FlowCanvasTest, PicturesByNodeKind) {
  PrjFlow* flow = newFlow();
  fs::create_directories(root + "/NodeDefs/Exprs");
  // The definition that lets the script node named Calc find its object. The node named Gone has
  // none, which brings the first of the two messages expected below.
  std::ofstream(root + "/NodeDefs/Exprs/Calc.edf") << "def\n";
  messages.clear();
  qelNode* csv = add(*flow, nodekind::DataFile, "csv", 0, 0);
  qelNode* script = add(*flow, nodekind::Script, "Calc", 2000, 0);
  qelNode* missing = add(*flow, nodekind::SScript, "Gone", 4000, 0);
  qelNode* odd = add(*flow, 99, "Odd", 6000, 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"オブジェクトGoneは存在しません。", "対応するオブジェクトは存在しません。"}));
  csv->pathName = "/data/SALES.CSV";  // the extension test ignores case
  flow->setIconPicture(csv);

  // Compares with the icon file of that name. Both images are brought to one pixel format, since
  // QImage compares formats too. A file that cannot be read gives false, so two empty images never
  // count as equal.
  auto same = [&](qelNode* n, const char* picture) {
    QImage want(QString::fromStdString(initGS::systemIcon + "/" + picture + ".ico"));
    return !want.isNull() && flow->icon(n->key())->Picture().toImage() == want.convertToFormat(
        flow->icon(n->key())->Picture().toImage().format());
  };
  EXPECT_TRUE(same(csv, "data_text"));
  EXPECT_TRUE(same(script, "script"));
  EXPECT_EQ(script->capType, nodekind::Script);
  EXPECT_TRUE(same(missing, "nfile2"));
  // Loading the picture also changes the node: a kind whose object is not found is set to Unknown,
  // while the script that was found keeps its own.
  EXPECT_EQ(missing->capType, nodekind::Unknown);
  EXPECT_TRUE(same(odd, "nfile2"));
  // Without a path the data is taken as binary, so the picture changes again when it is set anew.
  csv->pathName = "";
  flow->setIconPicture(csv);
  EXPECT_TRUE(same(csv, "data_binary"));
}

TEST_F(FlowCanvasTest, IconIOBoxCaptionAndRename) {
  UsrIcon icon;
  QStringList lines;
  // Twenty-five lines give a height of 4000, three lines give 870. In proportion 25 lines would
  // need 870 / 3 * 25 = 7250, so the height does not simply grow with the text.
  for (int i = 0; i < 25; ++i) lines << QStringLiteral(" IN: p.out in%1").arg(i);
  icon.nodeIOInfoDraw(lines.join(QStringLiteral("\r\n")));
  EXPECT_EQ(icon.ioBoxRect().height(), 4000);
  icon.nodeIOInfoDraw(QStringLiteral(" IN: a.out x\r\nOUT: result\r\nOUT: model"));
  EXPECT_EQ(icon.ioBoxRect().height(), 870);
  EXPECT_TRUE(icon.nodeIOInfoIsVisiable());
  auto* box = icon.findChild<QTextEdit*>("m_nodeIOInfoCnt");
  // Measured with the font of the box itself, so the expected width holds on a machine with other
  // fonts. The widest line decides, turned into twips, with 400 added.
  const QFontMetrics fm(box->font());
  const int widest = std::max({fm.horizontalAdvance(QStringLiteral(" IN: a.out x")),
                               fm.horizontalAdvance(QStringLiteral("OUT: result")),
                               fm.horizontalAdvance(QStringLiteral("OUT: model"))});
  EXPECT_EQ(icon.ioBoxRect().width(), widest * 15 + 400);
  icon.nodeIOInfoDelete();
  EXPECT_FALSE(icon.nodeIOInfoIsVisiable());

  // "$" stores a line break
  icon.setCaption(QStringLiteral("a"));
  const double oneLine = icon.captionRect().height();
  icon.setCaption(QStringLiteral("a$b"));
  EXPECT_EQ(icon.shownCaption(), QStringLiteral("a\nb"));
  EXPECT_GT(icon.captionRect().height(), 1.5 * oneLine);
  EXPECT_EQ(icon.captionRect().width(), 915);
  // A file name wider than the caption breaks inside the word: every
  // character shows, on lines no wider than the caption.
  for (const QString name : {QStringLiteral("bcancer_1m.csv"), QStringLiteral("mean_fractal_dimension_1m")}) {
    icon.setCaption(name);
    const QStringList shown = icon.shownCaption().split(QLatin1Char('\n'));
    // Joined again without a separator the lines must give the name back, so a break neither drops
    // a character nor adds a hyphen.
    EXPECT_EQ(shown.join(QString()), name);
    const QFontMetrics captionFont(icon.findChild<QLabel*>("Label1")->font());
    // The caption is 915 twips wide, which is 61 pixels, the unit of the font metrics.
    for (const QString& line : shown) EXPECT_LE(captionFont.horizontalAdvance(line), 915 / 15) << line.toStdString();
  }
  // Put back because the renames below compare with "a\nb" as the current caption.
  icon.setCaption(QStringLiteral("a$b"));

  // renames: refused names and unchanged texts raise nothing
  std::vector<QString> renamed;
  icon.RenameCaption = [&](const QString& c) { renamed.push_back(c); };
  // Renaming is switched on before the edit box is used.
  icon.setRenameAbleCaptionName(true);
  auto* edit = icon.findChild<QTextEdit*>("m_Text_editIconName");
  // Goes through one rename as the user would. The box must close whether the name is taken,
  // refused or unchanged.
  auto rename = [&](const QString& text) {
    icon.showNameEditBox();
    EXPECT_TRUE(icon.renameBoxShown());
    edit->setPlainText(text);
    icon.commitRename();
    EXPECT_FALSE(icon.renameBoxShown());
  };
  messages.clear();
  // A name with & is refused with a message, and the caption stays as it was.
  rename(QStringLiteral("x&y"));
  EXPECT_EQ(icon.Caption(), QStringLiteral("a\nb"));
  EXPECT_EQ(messages, std::vector<std::string>{" & が含まれている名前は使用出来ません。"});
  // Nothing but white space is no name, and white space at the end is dropped before comparing, so
  // "a\nb  \n" equals the current caption. Neither raises RenameCaption.
  rename(QStringLiteral("   \r\n"));
  rename(QStringLiteral("a\nb  \n"));
  EXPECT_TRUE(renamed.empty());
  rename(QStringLiteral("new\nname"));
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0], QStringLiteral("new\nname"));
  EXPECT_EQ(icon.Caption(), QStringLiteral("new\nname"));

  // caption colours by state and result
  icon.setPicture(static_cast<int16_t>(1));
  EXPECT_EQ(icon.captionColor(), QColor(0, 0, 255));
  icon.setHasResult(true);
  // The caption colour is chosen inside setPicture from the state and the result flag, so the
  // picture is set again after the flag changes.
  icon.setPicture(static_cast<int16_t>(1));
  EXPECT_EQ(icon.captionColor(), QColor(255, 0, 0));
  icon.setPicture(static_cast<int16_t>(2));
  EXPECT_EQ(icon.captionColor(), QColor(128, 0, 0));
  messages.clear();
  // A state number without a picture is reported by a message and does not throw.
  icon.setPicture(static_cast<int16_t>(7));
  EXPECT_EQ(messages, std::vector<std::string>{"Picture Error"});

  // the outline: picture then caption, four clockwise segments each
  const auto outline = icon.getGUIOutLine();
  // Two rectangles of four segments: 0 to 3 go round the picture, 4 to 7 round the caption. Index
  // 4 is thus the top side of the caption.
  ASSERT_EQ(outline.size(), 8u);
  EXPECT_EQ(outline[0].x1, icon.imageRect().left());
  EXPECT_EQ(outline[4].y1, icon.captionRect().top());
}

TEST_F(FlowCanvasTest, RenamingAnIconRenamesItsNode) {
  PrjFlow* flow = newFlow();
  qelNode* n = add(*flow, nodekind::Filtering, "Old", 0, 0);
  flow->UsrIcon1_RenameCaption(n->key(), QStringLiteral("two\nlines"));
  // The line break of the widget is stored in the node as "$", the reverse of what setCaption does
  // when it shows a stored name.
  EXPECT_EQ(n->captionN(), "two$lines");
  EXPECT_EQ(flow->curIcon(), n->key());
  platform::ScriptedMsgBox box;
  // The flow has one node, so key 40 has no icon. The call must end in a message box, which the
  // scripted box answers without waiting.
  flow->UsrIcon1_RenameCaption(40, QStringLiteral("x"));
  EXPECT_EQ(box.texts(), std::vector<std::string>{"internal errro : PrjFlow::UsrIcon1_RenameCaption()"});
}

TEST_F(FlowCanvasTest, AddOnPicturesAndFileIcons) {
  const std::string ico = initGS::systemIcon + "/data_db.ico";
  // The second argument selects the size: 2 gives 32 pixels, 1 gives 16. A file that does not
  // exist gives a null picture and no message.
  EXPECT_EQ(mGetFileIcon::getFileIconPicture(ico, 2).size(), QSize(32, 32));
  EXPECT_EQ(mGetFileIcon::getFileIconPicture(ico, 1).size(), QSize(16, 16));
  EXPECT_TRUE(mGetFileIcon::getFileIconPicture(root + "/none.ico", 2).isNull());

  PrjFlow* flow = newFlow();
  messages.clear();
  qelNode* addOn = add(*flow, nodekind::AddOn64, "AddOn", 0, 0);  // no picture file of its own
  // When the picture cannot be loaded, the node gets unknown.ico and the user one message, so the
  // icon on the canvas is never blank.
  EXPECT_EQ(messages, std::vector<std::string>{"アイコンのロードに失敗しました。"});
  QImage unknown(QString::fromStdString(initGS::systemIcon + "/unknown.ico"));
  EXPECT_EQ(flow->icon(addOn->key())->Picture().toImage().convertToFormat(unknown.format()), unknown);
  // The path is only stored here; the picture changes with the call to setIconPicture.
  addOn->myIoMatchInfo->activeX_iconImageFilePath1 = ico;
  messages.clear();
  flow->setIconPicture(addOn);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(flow->icon(addOn->key())->Picture().size(), QSize(32, 32));
}

TEST_F(FlowCanvasTest, TextEditorDialogSavesOnlyOnOK) {
  const std::string file = root + "/EnvironmentVarDef.txt";
  {
    frmForEdit dlg;
    dlg.loadObject(file);
    EXPECT_TRUE(dlg.textBox()->toPlainText().isEmpty());
    dlg.textBox()->setPlainText(QStringLiteral("PATH=/opt\nNAME=値"));
    // Cancel must not create the file. The dialog object keeps its text afterwards, so OK on the
    // same object can then write it.
    dlg.cancelClicked();
    EXPECT_FALSE(fs::exists(file));
    dlg.okClicked();
  }
  // Opened as binary so that the line ends are seen as written: "\n" in the box becomes "\r\n" in
  // the file, with nothing added after the last line. Loading turns them back.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "PATH=/opt\r\nNAME=値");
  frmForEdit again;
  again.loadObject(file);
  EXPECT_EQ(again.textBox()->toPlainText(), QStringLiteral("PATH=/opt\nNAME=値"));
  // The least size is 7965 by 5040 twips, or 531 by 336 pixels. One pixel, 15 twips, is allowed
  // for rounding.
  again.resize(10, 10);  // never below its least size
  again.show();
  QApplication::processEvents();
  EXPECT_GE(again.width() * 15, 7965 - 15);
  EXPECT_GE(again.height() * 15, 5040 - 15);
  again.hide();
}

TEST_F(FlowCanvasTest, LeftDragPansAndMiddleDragLinks) {
  PrjFlow* flow = newFlow();
  flow->resize(600, 400);
  flow->show();
  QApplication::processEvents();
  QScrollBar* v = flow->VScroll1();
  QScrollBar* h = flow->HScroll1();
  flow->canvasMouseDown(Qt::LeftButton, Qt::NoModifier, 3000, 3000);
  flow->canvasMouseMove(Qt::LeftButton, Qt::NoModifier, 3000, 3000);  // anchors the pan
  EXPECT_EQ(flow->cursor().shape(), Qt::ClosedHandCursor);
  // The canvas follows the hand, so dragging up and left makes the scroll values grow: 3000 - 2100
  // = 900 twips is 60 pixels, 3000 - 2400 = 600 is 40.
  flow->canvasMouseMove(Qt::LeftButton, Qt::NoModifier, 2400, 2100);
  EXPECT_EQ(v->value(), 60);  // 900 twips
  EXPECT_EQ(h->value(), 40);  // 600 twips
  flow->canvasMouseUp(Qt::LeftButton, Qt::NoModifier, 2400, 2100);
  EXPECT_EQ(flow->cursor().shape(), Qt::ArrowCursor);
  double mx, my;
  // The release also leaves its point as the menu position, where a command run next would put its
  // node.
  flow->getMenuPosition(mx, my);
  EXPECT_EQ(mx, 2400);
  EXPECT_EQ(my, 2100);

  qelNode* a = add(*flow, nodekind::DataFile, "A", 0, 0);
  qelNode* b = add(*flow, nodekind::Filtering, "B", 0, 3000);
  qelNode* c = add(*flow, nodekind::Filtering, "C", 3000, 3000);
  // released over empty canvas: the next move there drops the link
  flow->iconMouseDown(a->key(), Qt::MiddleButton, Qt::NoModifier, 400, 200);
  EXPECT_TRUE(flow->Line2().visible);
  flow->iconMouseMove(a->key(), Qt::MiddleButton, Qt::NoModifier, 3000, 6000);
  flow->canvasMouseMove(Qt::NoButton, Qt::NoModifier, 5000, 5000);
  flow->iconMouseMove(b->key(), Qt::NoButton, Qt::NoModifier, 400, 200);
  EXPECT_EQ(b->nParent, 0);
  // A dropped link must not mark the project as edited.
  EXPECT_FALSE(flow->EditFLG);
  // released over B: the first move over B links A to B
  flow->iconMouseDown(a->key(), Qt::MiddleButton, Qt::NoModifier, 400, 200);
  flow->iconMouseMove(b->key(), Qt::NoButton, Qt::NoModifier, 400, 200);
  ASSERT_EQ(b->nParent, 1);
  EXPECT_EQ(b->getParent(1), a);
  EXPECT_TRUE(flow->EditFLG);
  EXPECT_FALSE(flow->Line2().visible);
  EXPECT_EQ(flow->arrowCount(), 2);

  // a middle drag of the arrow dropped on C puts C between A and B
  double x1, y1, x2, y2;
  bool valid;
  flow->getArrowEnds(a->key(), b->key(), x1, y1, x2, y2, valid);
  // 50 twips beside the shaft is near enough to pick the arrow, as the first test shows for 90.
  flow->canvasMouseDown(Qt::MiddleButton, Qt::NoModifier, x1 + 50, (y1 + y2) / 2);
  EXPECT_EQ(flow->selectedArrow(), 1);
  flow->canvasMouseMove(Qt::MiddleButton, Qt::NoModifier, 3500, 3200);
  EXPECT_TRUE(flow->Line1().visible);
  // The release arrives at the canvas although the point lies over C, 500 and 200 twips from its
  // corner. The move over C that follows completes the insertion.
  flow->canvasMouseUp(Qt::MiddleButton, Qt::NoModifier, 3500, 3200);
  flow->iconMouseMove(c->key(), Qt::NoButton, Qt::NoModifier, 400, 200);
  EXPECT_EQ(b->getParent(1), c);
  EXPECT_EQ(c->getParent(1), a);
  // A to C and C to B, and the spare record: the direct arrow from A to B is gone.
  EXPECT_EQ(flow->arrowCount(), 3);
}

// A middle-button link as the mouse makes it: the press on A's picture, the
// release (which reaches A, the widget of the press) at a point over B's
// picture or caption, over empty canvas or over A itself, with or without a
// move afterwards.
TEST_F(FlowCanvasTest, AMiddleReleaseOverAnIconLinksWithOrWithoutALaterMove) {
  PrjFlow* flow = newFlow();
  flow->resize(900, 700);
  flow->show();
  QApplication::processEvents();
  qelNode* a = add(*flow, nodekind::DataFile, "A", 0, 0);
  qelNode* b = add(*flow, nodekind::Filtering, "B", 3000, 3000);
  QWidget* from = flow->icon(a->key())->findChild<QWidget*>("Image1");
  QWidget* bImage = flow->icon(b->key())->findChild<QWidget*>("Image1");
  QWidget* bCaption = flow->icon(b->key())->findChild<QWidget*>("Label1");
  ASSERT_TRUE(from && bImage && bCaption);
  // The widget that took the press also gets the release, so each release point is converted to
  // the coordinates of A's picture, here and in the lambda below.
  const QPoint emptyCanvas = from->mapFromGlobal(flow->canvas()->mapToGlobal(QPoint(500, 30)));
  auto over = [&](QWidget* w) { return from->mapFromGlobal(w->mapToGlobal(w->rect().center())); };
  struct Case {
    const char* what;
    QPoint release;   // in A's picture
    bool moveAfter;   // a move without buttons over B follows
    bool linked;
  } cases[] = {
      {"released over B's picture, no move", over(bImage), false, true},
      {"released over B's caption, no move", over(bCaption), false, true},
      {"released over B's picture, then moved over B", over(bImage), true, true},
      {"released over empty canvas, then moved over B", emptyCanvas, true, false},
      {"released over A itself, then moved over B", from->rect().center(), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one flow, so the link made by the case before is broken, the arrows rebuilt
    // and the edit flag and messages cleared. Otherwise a case that makes no link could pass or
    // fail on what was left over.
    if (b->nParent > 0) ASSERT_TRUE(flow->getProject()->brkConnection(a->key(), b->key()));
    flow->reCreateAllArrow();
    flow->EditFLG = false;
    messages.clear();
    QTest::mousePress(from, Qt::MiddleButton, {}, from->rect().center());
    EXPECT_TRUE(flow->Line2().visible);
    QTest::mouseRelease(from, Qt::MiddleButton, {}, c.release);
    EXPECT_FALSE(flow->Line2().visible);  // no line is left that looks like a link
    if (c.moveAfter) {
      // Sent straight to B's picture, with no button held, as the first hover after the release.
      // In the case where the release has already made the link, it must not try to link again,
      // which would show as a message.
      QMouseEvent hover(QEvent::MouseMove, bImage->rect().center(), bImage->mapToGlobal(bImage->rect().center()),
                        Qt::NoButton, Qt::NoButton, {});
      QApplication::sendEvent(bImage, &hover);
    }
    ASSERT_EQ(b->nParent, c.linked ? 1 : 0);
    if (c.linked) EXPECT_EQ(b->getParent(1), a);
    EXPECT_EQ(flow->EditFLG, c.linked);
    EXPECT_EQ(flow->arrowCount(), c.linked ? 2 : 1);
    EXPECT_TRUE(messages.empty()) << messages[0];  // no second attempt refused
  }
}

TEST_F(FlowCanvasTest, RightClickOnEmptyCanvasOpensTheCanvasMenu) {
  PrjFlow* flow = newFlow();
  std::vector<CanvasMenuState> opened;
  int arrowMenus = 0;
  flowCommands().popCanvasMenu = [&](PrjFlow&, const CanvasMenuState& m) { opened.push_back(m); };
  flowCommands().popArrowMenu = [&](PrjFlow&) { ++arrowMenus; };
  // Decides whether the menu offers to paste.
  flowCommands().hasCopiedIcons = [] { return true; };
  flow->canvasMouseDown(Qt::RightButton, Qt::NoModifier, 500, 500);
  flow->canvasMouseUp(Qt::RightButton, Qt::NoModifier, 500, 500);
  // The hooks refer to local variables, so they are reset before the first ASSERT, which could
  // leave the test early.
  flowCommands() = FlowCommands{};
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(arrowMenus, 0);
  EXPECT_TRUE(opened[0].batchProgram);
  EXPECT_TRUE(opened[0].saveItems);  // not a module's sub-project
  EXPECT_TRUE(opened[0].paste);
  EXPECT_FALSE(opened[0].optimisationItems);
  EXPECT_FALSE(opened[0].closeWithoutSave);
}

TEST_F(FlowCanvasTest, ALeftClickMakesANodeOfThePaletteItemButNotOfAProject) {
  PrjFlow* flow = newFlow();
  IconInfo item;
  std::vector<std::pair<double, double>> made;
  flowCommands().paletteHasItem = [](PrjFlow&) { return true; };
  flowCommands().createIconFromPalette = [&](PrjFlow&, double x, double y) { made.emplace_back(x, y); };
  // Hands out the address of the local item, so changing its kind between the clicks changes what
  // the palette has selected. The hook is cleared before the item goes away.
  iconcreate::hooks().selectedIconInfo = [&]() -> IconInfo* { return &item; };
  item.capType = nodekind::Sampling;
  flow->canvasMouseDown(Qt::LeftButton, Qt::NoModifier, 1200, 900);
  flow->canvasMouseUp(Qt::LeftButton, Qt::NoModifier, 1200, 900);
  item.capType = nodekind::Module;  // a project of the tree: only a drop makes it a module node
  flow->canvasMouseDown(Qt::LeftButton, Qt::NoModifier, 3000, 900);
  flow->canvasMouseUp(Qt::LeftButton, Qt::NoModifier, 3000, 900);
  flowCommands() = FlowCommands{};
  iconcreate::hooks() = iconcreate::Hooks{};
  // One entry, from the first click: the click at 3000, 900 with the Module item creates nothing.
  EXPECT_EQ(made, (std::vector<std::pair<double, double>>{{1200, 900}}));
}

TEST_F(FlowCanvasTest, MiddleDragDrawsTheRubberBandOnlyWithTheMiddleButtonAlone) {
  PrjFlow* flow = newFlow();
  std::vector<std::vector<double>> bands;
  flowCommands().finishRubberBand = [&](PrjFlow&, double l, double t, double r, double b) {
    bands.push_back({l, t, r, b});
  };
  flow->canvasMouseDown(Qt::MiddleButton, Qt::NoModifier, 1000, 1000);
  flow->canvasMouseMove(Qt::MiddleButton, Qt::NoModifier, 2000, 1500);
  // A move with a second button held leaves the band as it was. It therefore ends at 2000, 1500,
  // the last move with the middle button alone, even though the release is at 6000, 6000.
  flow->canvasMouseMove(Qt::MiddleButton | Qt::RightButton, Qt::NoModifier, 5000, 5000);  // no row: unchanged
  flow->canvasMouseMove(Qt::MiddleButton | Qt::LeftButton, Qt::NoModifier, 6000, 6000);
  flow->canvasMouseUp(Qt::MiddleButton, Qt::NoModifier, 6000, 6000);
  flowCommands() = FlowCommands{};
  EXPECT_EQ(bands, (std::vector<std::vector<double>>{{1000, 1000, 2000, 1500}}));
}
