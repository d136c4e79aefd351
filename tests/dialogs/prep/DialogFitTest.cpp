// The preprocessing dialogs shown offscreen with a Japanese font over a table
// with Japanese column names: nothing is cut, and showing a dialog again
// does not make it wider; the pictures are kept under screenshots/.
#include "FormFixture.h"
#include "PluginHarness.h"
#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/MergeForm.h"
#include "dialogs/prep/SampleForm.h"
#include "dialogs/prep/SummaryForm.h"
#include "dialogs/prep/colRetypeFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "dialogs/prep/frmGrouping.h"
#include "dialogs/prep/sortForm.h"
#include "tests/support/WidgetFit.h"

using namespace preptest;

namespace {

using PrepDialogFitTest = FormFixture;

}  // namespace

TEST_F(PrepDialogFitTest, DialogsShowTheirWholeContentAndKeepTheirWidth) {
  // With another font the glyph widths would say nothing about how the Japanese texts fit, so the
  // test is skipped, not failed.
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  plugintest::Rows rows;
  for (int i = 0; i < 20; ++i)
    rows.push_back({std::to_string(i), i % 2 ? "東日本営業本部" : "西日本", std::to_string(1234.5 + i), "はい"});
  NodeIOData japanese;
  japanese.setDataSheetP(
      server->addSheet(plugintest::makeSheet({"顧客番号", "担当地域", "年間売上高", "購入区分"}, {2, 1, 3, 1}, rows)));
  SampleForm sample;
  fileDivideFrm divide;
  FltrFrm filter;
  SummaryForm summary;
  colRetypeFrm retype;
  sortForm sort;
  frmGrouping grouping;
  const std::vector<std::pair<NodeForm*, std::string>> forms = {
      {&sample, "sample"}, {&divide, "divide"}, {&filter, "filter"},     {&summary, "summary"},
      {&retype, "retype"}, {&sort, "sort"},     {&grouping, "grouping"}};
  // A dialog that fails to load ends the whole test at the ASSERT, while cut content or a changed
  // size is reported and the loop goes on to the next dialog.
  for (auto [form, name] : forms) {
    ASSERT_TRUE(form->loadObject(&japanese, "", infoPath, false)) << name;
    auto faults = testsupport::showAndCheck(form, name);
    EXPECT_TRUE(faults.empty()) << name << ":\n" << testsupport::lines(faults);
    // The size is taken after the first showing and compared only once processEvents has delivered
    // the layout work queued by the second show; without that a late widening could be missed.
    const QSize shown = form->size();
    form->hide();
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->size(), shown) << name << " changed its size when shown again";
    form->hide();
  }
  // MergeForm loads lists of inputs, so it stays outside the loop: the Japanese table comes first
  // and the fixture's sales table second, each with its own name.
  MergeForm merge;
  ASSERT_TRUE(merge.loadObject({&japanese, &input}, {"売上.out(1)", "賞与.out(1)"}, {"", ""}, infoPath, false));
  const auto faults = testsupport::showAndCheck(&merge, "merge");
  EXPECT_TRUE(faults.empty()) << "merge:\n" << testsupport::lines(faults);
}
