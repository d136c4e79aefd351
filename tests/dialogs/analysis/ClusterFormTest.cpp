// The clustering dialogs offscreen, bound to input tables of a node-run
// server double; runs go through the progress window to the real stand-ins.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <set>

#include "FormFixture.h"
#include "LearnTables.h"
#include "PluginHarness.h"
#include "dialogs/analysis/ClusterForm.h"
#include "framework/DllCallRecord.h"
#include "platform/qt/FlexGrid.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;

namespace {

using ClusterFormTest = preptest::FormFixture;

const std::string X = clusterdlg::kMark;

// Stands in for a mouse click. The block is set first because gridMouseUp is given only the
// modifiers and has to take the rows from the grid; row is where the block starts, rowSel where it
// ends.
void click(ClusterForm& form, int row, int rowSel, Qt::KeyboardModifiers shift) {
  form.MSFlexGrid1->selectBlock(row, 1, rowSel, 1);
  form.gridMouseUp(shift);
}

// Reads from grid row 1, as row 0 is the header, so element 0 belongs to the first table column.
std::vector<std::string> marks(ClusterForm& form) {
  std::vector<std::string> out;
  for (int r = 1; r < form.MSFlexGrid1->Rows(); ++r) out.push_back(form.MSFlexGrid1->text(r, 1));
  return out;
}

}  // namespace

TEST_F(ClusterFormTest, AllRowsSelectedAfterLoadingAndClicksToggleOrFollowTheRow) {
  plugintest::Rows rows(4, std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"});
  NodeIOData seven;
  seven.setDataSheetP(server->addSheet(plugintest::makeSheet({"a", "b", "c", "d", "e", "f", "g"}, {3, 3, 3, 3, 3, 3, 3}, rows)));
  KMeansFrm form;
  ASSERT_TRUE(form.loadObject(&seven, "", infoPath, false));
  platform::FlexGrid& g = *form.MSFlexGrid1;
  EXPECT_EQ(g.Cols(), 2);
  EXPECT_EQ(g.text(0, 0), "列名");
  EXPECT_EQ(g.text(0, 1), "選択");
  EXPECT_EQ(g.text(4, 0), "d");
  EXPECT_EQ(marks(form), std::vector<std::string>(7, X));
  click(form, 2, 2, Qt::NoModifier);
  EXPECT_EQ(g.text(2, 1), "");
  click(form, 2, 2, Qt::NoModifier);
  EXPECT_EQ(g.text(2, 1), X);
  // Shift over rows 3 to 6 gives them row 3's state, either way.
  click(form, 3, 3, Qt::NoModifier);
  // Row 3 was just cleared, and the shift click copies its empty state to rows 4 to 6 instead of
  // toggling row 3 again. Rows 1, 2 and 7 lie outside the block and keep their marks.
  click(form, 3, 6, Qt::ShiftModifier);
  EXPECT_EQ(marks(form), (std::vector<std::string>{X, X, "", "", "", "", X}));
  click(form, 3, 3, Qt::NoModifier);
  click(form, 3, 6, Qt::ShiftModifier);
  EXPECT_EQ(marks(form), std::vector<std::string>(7, X));
}

TEST_F(ClusterFormTest, DefaultsSeedOptionsAndTheNoColumnMessages) {
  KMeansFrm k;
  EXPECT_EQ(k.windowTitle(), "K-Means");
  EXPECT_EQ(k.Text1->text(), "2");
  EXPECT_EQ(k.Text2->text(), "100");
  EXPECT_EQ(k.Text3->text(), "0");
  EXPECT_EQ(k.Combo1->currentText(), "Manhattan");
  EXPECT_EQ(k.Combo1->count(), 4);
  EXPECT_TRUE(k.Option1->isChecked());
  EXPECT_FALSE(k.Text3->isEnabled());
  k.Option2->click();
  EXPECT_TRUE(k.Text3->isEnabled());
  k.Option1->click();
  EXPECT_FALSE(k.Text3->isEnabled());
  OPTICSFrm o;
  EXPECT_EQ((std::vector<QString>{o.Text1->text(), o.Text2->text(), o.Text3->text(), o.Combo1->currentText()}),
            (std::vector<QString>{"1", "5", "1", "Manhattan"}));
  BIRCHFrm b;
  EXPECT_EQ((std::vector<QString>{b.Text1->text(), b.Text2->text(), b.Text3->text(), b.Combo1->currentText()}),
            (std::vector<QString>{"0", "", "100", "Manhattan"}));
  EXPECT_EQ(b.Combo1->count(), 6);

  NodeIOData empty;
  empty.setDataSheetP(server->addSheet(plugintest::makeSheet({}, {}, {})));
  EXPECT_FALSE(k.loadObject(&empty, "", infoPath, false));
  EXPECT_FALSE(o.loadObject(&empty, "", infoPath, false));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"このデータではクラスタリングを行えません．",
                                                     "このデータには数値列が含まれていないので，クラスタリングを行えません．"}));
  EXPECT_TRUE(b.loadObject(&empty, "", infoPath, false));  // BIRCH goes on
}

TEST_F(ClusterFormTest, ParameterOnlyWritesAndStartsNothingAndReloadRestores) {
  {
    // The inner block destroys this dialog before the next one loads, so the values that one shows
    // come from the parameter file.
    OPTICSFrm form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
    form.Text1->setText("3");
    form.Text2->setText("100");  // the row count
    form.Text3->setText("2.0");
    form.Combo1->setCurrentIndex(2);
    form.Check1->setChecked(true);
    click(form, 2, 2, Qt::NoModifier);
    // loadObject was given true as its last argument here: run writes the file and hides the form,
    // yet returns false and leaves the server's run count at 0.
    EXPECT_FALSE(form.run(true));
    EXPECT_EQ(server->runs, 0);
    EXPECT_FALSE(form.state().started);
    EXPECT_TRUE(form.isHidden());
  }
  // Three edits show in this text: "2.0" is written as 2, combo index 2 is Cosine, and the click
  // on row 2 leaves name out of the columns.
  EXPECT_NE(readFile(infoPath).find("\r\n閾値=2\r\n距離計算方法=Cosine\r\n対象列名=id,sales,region,score\r\n規格化オプション=規格化\r\n"),
            std::string::npos);
  OPTICSFrm again;
  ASSERT_TRUE(again.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(again.Text1->text(), "3");
  EXPECT_EQ(again.Text3->text(), "2");
  EXPECT_EQ(again.Combo1->currentText(), "Cosine");
  EXPECT_TRUE(again.Check1->isChecked());
  EXPECT_EQ(marks(again), (std::vector<std::string>{X, "", X, X, X}));

  // One more than the row count is refused naming it; nothing is written.
  std::filesystem::remove(infoPath);
  again.Text2->setText("101");
  EXPECT_FALSE(again.run(true));
  EXPECT_EQ(boxes.texts().back(), "最小データ数は1～100の整数を指定してください.");
  // The file was removed before this run, so its absence shows that the range check comes before
  // the write.
  EXPECT_FALSE(exists(infoPath));
}

TEST_F(ClusterFormTest, ClosedUnrunWritesTheCancelRecord) {
  KMeansFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  form.close();
  // Closing without a run still leaves a result record, here with the dialog's title and 2; the
  // completed run on the iris table starts its record with "kmeans,0".
  EXPECT_EQ(readFile(resultFile()), "K-Means,2\r\n");
}

TEST_F(ClusterFormTest, AnUnwritableParameterFileStartsNothing) {
  BIRCHFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", root + "/no-such-folder/qelNode3.out.ifo", false));
  // BIRCH starts with threshold 0 and an empty cluster count, both refused by the field checks.
  // Valid values take the run past those checks, so the single message comes from the failed
  // write.
  form.Text1->setText("0.5");
  form.Text2->setText("3");
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(server->runs, 0);
  EXPECT_FALSE(form.state().started);
  EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST_F(ClusterFormTest, AKMeansNodeOnIrisGivesTheClusterColumn) {
  const learntest::Table iris = learntest::iris();
  NodeIOData in;
  in.setDataSheetP(server->addSheet(iris.sheet()));
  KMeansFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&in, "", infoPath, false));
  form.Text1->setText("3");
  form.Combo1->setCurrentText("Euclid");
  form.Option2->click();
  form.Text3->setText("1");
  // The unmarked column stays out of the clustering but is still copied to the output sheet, as
  // the column names and the last check show.
  click(form, 5, 5, Qt::NoModifier);  // species is left out
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(server->lastFunName, "kmeans");
  EXPECT_EQ(server->lastDllPath, initGS::systemCmd + "/CentroidCluster.dll");
  EXPECT_EQ(readFile(resultFile()).substr(0, 8), "kmeans,0");
  // The first long argument of the call record is the key under which the server holds the output
  // sheet, so it is read after the run.
  dslib::DataSheet* out = server->sheet(form.callRecord().lngArgs[0]);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->row_count(), 150);
  EXPECT_EQ(out->column_names(), (std::vector<std::string>{"sepal_length", "sepal_width", "petal_length",
                                                           "petal_width", "species", "クラスター"}));
  // Column 5, counted from 0, is the added cluster column. Comparing the set of labels asks for
  // all three clusters without fixing which rows get which number.
  std::set<std::string> clusters;
  for (const auto& row : plugintest::cells(*out)) clusters.insert(row[5]);
  EXPECT_EQ(clusters, (std::set<std::string>{"1", "2", "3"}));
  EXPECT_EQ(plugintest::cells(*out)[0][4], "Iris-setosa");
}
