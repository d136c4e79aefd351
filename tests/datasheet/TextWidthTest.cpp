/*
 * Checks that frmCalTextWidth measures text with the font given to setFont, and that it passes the
 * input and output names reported by an add-on object on to its node. The names are followed first
 * into a recording target, then into a qelNode's myIoMatchInfo, and last through
 * addon::createObject, where a registered class calls the form back late-bound. That last test
 * needs the link and the class in place before it creates an object, and takes both down at its
 * end.
 */
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include "datasheet/TextWidthFormObject.h"
#include "commonui/sheet/frmCalTextWidth.h"
#include "model/AddOnActiveX.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "tests/support/AppWindow.h"

namespace {

void ensureApp() { testsupport::ensureAppWithMainWindow(); }

// Counts the calls and keeps the names and flags of the last one. The two unnamed int16_t
// arguments are dropped, so nothing here checks them.
class Target : public IOMatchingTarget {
 public:
  int calls = 0;
  std::vector<std::string> inputs, outputs;
  int16_t inFlag = 0, outFlag = 0;
  void reflectIOMatchingFromActiveX(int16_t, const std::vector<std::string>& in, int16_t inChangable, int16_t,
                                    const std::vector<std::string>& out, int16_t outChangable) override {
    ++calls;
    inputs = in;
    outputs = out;
    inFlag = inChangable;
    outFlag = outChangable;
  }
};

}  // namespace

// Widths depend on the fonts present: only relations are checked.
TEST(TextWidthTest, MeasuresInTwipsByTheFontSet) {
  ensureApp();
  frmCalTextWidth form;
  QFont small("Sans", 9);
  form.setFont(small);
  EXPECT_EQ(form.getTextWidthInPoint(""), 0);
  EXPECT_EQ(form.getTextHeightInPoint(""), 0);
  const int32_t aa = form.getTextWidthInPoint("aa");
  EXPECT_GT(aa, 0);
  EXPECT_GT(form.getTextHeightInPoint("aa"), 0);
  EXPECT_GT(form.getTextWidthInPoint("aaaa"), aa);

  const QString longText(2000, QChar('x'));
  // The 2000 characters measure the same as the first 1024 and wider than the first 1000, so
  // overlong text is cut, not refused.
  EXPECT_EQ(form.getTextWidthInPoint(longText), form.getTextWidthInPoint(longText.left(1024)));
  EXPECT_GT(form.getTextWidthInPoint(longText), form.getTextWidthInPoint(longText.left(1000)));

  QFont large("Sans", 30);
  form.setFont(large);
  EXPECT_GT(form.getTextWidthInPoint("aa"), aa);
  // The form's own font plays no part.
  form.QWidget::setFont(QFont("Sans", 5));
  EXPECT_GT(form.getTextWidthInPoint("aa"), aa);
}

TEST(TextWidthTest, PassesAddOnNamesToItsNode) {
  ensureApp();
  frmCalTextWidth form;
  form.reflectIOMatchingFromActiveX(1, {"a"}, -1, 0, {}, 0);  // no node: nothing
  Target target;
  form.m_qelNode = &target;
  form.reflectIOMatchingFromActiveX(2, {"in1", "in2"}, -1, 1, {"out"}, 0);
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(target.inputs, (std::vector<std::string>{"in1", "in2"}));
  EXPECT_EQ(target.outputs, (std::vector<std::string>{"out"}));
  EXPECT_EQ(target.inFlag, -1);
  EXPECT_EQ(target.outFlag, 0);
}

TEST(TextWidthTest, NodeInstanceTakesTheReportedOutputNames) {
  ensureApp();
  qelNode node;
  auto form = frmCalTextWidth::forNode(node);
  // Three names come with a count of 2: the count decides, so "ignored" is not taken. Output names
  // are numbered from 1, which makes number 2 "check".
  form->reflectIOMatchingFromActiveX(0, {}, -1, 2, {"learn", "check", "ignored"}, 0);
  EXPECT_EQ(node.myIoMatchInfo->m_nOutput, 2);
  EXPECT_EQ(node.myIoMatchInfo->getMyOutputName(2), "check");
  EXPECT_TRUE(node.myIoMatchInfo->activeX_inputChangeAble);
}

// An add-on object that reports one output through the form it is handed.
class TesselProbe : public automation::Dispatch {
 public:
  TesselProbe() {
    method("setMyInfoPath", [](automation::Args&) { return automation::Variant(); });
    method("setQelNodeObj", [](automation::Args& a) {
      automation::call(a[0].toObject(), "reflectIOMatchingFromActiveX",
                       {int16_t(0), automation::Variant(), false, int16_t(1),
                        automation::makeArray(std::vector<std::string>{"tessel"}, 1), false});
      return automation::Variant();
    });
  }
};

// The object of a "Tessel.KBXModule" node gets the node's form once and
// hands its names back through it, late-bound.
TEST(TextWidthTest, TesselObjectReportsNamesThroughTheNodesForm) {
  ensureApp();
  textWidthForm::installAddOnLink();
  int created = 0;
  automation::registerClass("Tessel.KBXModule", [&] {
    ++created;
    auto obj = std::make_shared<TesselProbe>();
    return obj;
  });
  qelNode node;
  node.myIoMatchInfo->activeX_objectName = "Tessel.KBXModule";
  ASSERT_TRUE(addon::createObject(*node.myIoMatchInfo, ""));
  ASSERT_TRUE(node.textWidthFormObject);
  auto first = node.textWidthFormObject;
  ASSERT_TRUE(addon::createObject(*node.myIoMatchInfo, ""));
  EXPECT_EQ(node.textWidthFormObject, first);  // one form per node
  // Each createObject call makes a new object, while the form is made once and kept by the node.
  // The second report replaces the first, as the output count stays 1 and does not grow to 2.
  EXPECT_EQ(created, 2);
  EXPECT_EQ(node.myIoMatchInfo->m_nOutput, 1);
  EXPECT_EQ(node.myIoMatchInfo->getMyOutputName(1), "tessel");
  // The registered lambda holds a reference to created, a local of this test, so it must not stay
  // registered after the test ends.
  automation::unregisterClass("Tessel.KBXModule");
  addon::links().textWidthForm = nullptr;
}
