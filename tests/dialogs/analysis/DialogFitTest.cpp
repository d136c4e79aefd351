// The analysis dialogs shown offscreen with a Japanese font over a table with
// Japanese column names and values: no label, button, check box or grid
// column is cut, on every tab; each state's picture is kept under
// screenshots/ in the test's work folder.
#include <QComboBox>
#include <QRadioButton>
#include <QTabBar>

#include "FormFixture.h"
#include "PluginHarness.h"
#include "dialogs/analysis/ClusterForm.h"
#include "dialogs/analysis/FeatureSelection.h"
#include "dialogs/analysis/LearnForm.h"
#include "dialogs/analysis/SequentialFrm.h"
#include "dialogs/analysis/asscForm.h"
#include "tests/support/WidgetFit.h"

namespace {

class DialogFitTest : public preptest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
    plugintest::Rows rows;
    for (int i = 0; i < 30; ++i)
      rows.push_back({std::to_string(i), i % 3 ? "東日本営業本部" : "西日本", std::to_string(1234.5 + i),
                      i % 2 ? "はい" : "いいえ", "0.25"});
    japanese.setDataSheetP(server->addSheet(
        plugintest::makeSheet({"顧客番号", "担当地域", "年間売上高", "購入区分", "満足度スコア"}, {2, 1, 3, 1, 3}, rows)));
  }

  // Shows the form and checks it; `name` names the picture.
  void expectWhole(QWidget& form, const std::string& name) {
    const auto faults = testsupport::showAndCheck(&form, name);
    EXPECT_TRUE(faults.empty()) << name << ":\n" << testsupport::lines(faults);
  }

  NodeIOData japanese;
};

}  // namespace

TEST_F(DialogFitTest, LearningDialogsShowTheirWholeContentOnBothTabs) {
  kNNFrm knn;
  NNetFrm nnet;
  RBFNfrm rbfn;
  SVMFrm svm;
  const std::vector<std::pair<LearnForm*, std::string>> forms = {
      {&knn, "knn"}, {&nnet, "nnet"}, {&rbfn, "rbfn"}, {&svm, "svm"}};
  for (auto [form, name] : forms) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(form->loadObject(&japanese, "", infoPath, false));
    // A numeric target shows every parameter box (the SVM's regression
    // precision); a category target the class weights.
    form->Combo1->setCurrentIndex(2);
    form->Combo1_Click();
    expectWhole(*form, name + "-parameters");
    form->Combo1->setCurrentIndex(3);
    form->Combo1_Click();
    form->Option3->click();
    if (form->TabStrip1) form->TabStrip1->setCurrentIndex(1);
    expectWhole(*form, name + "-options");
    form->hide();
  }
}

TEST_F(DialogFitTest, ClusteringFeatureAndRuleDialogsShowTheirWholeContent) {
  KMeansFrm kmeans;
  OPTICSFrm optics;
  BIRCHFrm birch;
  FeatureSelection feature;
  asscForm assoc;
  SequentialFrm sequential;
  const std::vector<std::pair<NodeForm*, std::string>> forms = {
      {&kmeans, "kmeans"}, {&optics, "optics"},  {&birch, "birch"},
      {&feature, "feature"}, {&assoc, "assoc"}, {&sequential, "sequential"}};
  for (auto [form, name] : forms) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(form->loadObject(&japanese, "", infoPath, false));
    expectWhole(*form, name);
    if (form == &assoc)
      for (int tab = 1; tab < assoc.TabStrip1->count(); ++tab) {
        assoc.TabStrip1->setCurrentIndex(tab);
        expectWhole(*form, name + "-tab" + std::to_string(tab));
      }
    form->hide();
  }
}
