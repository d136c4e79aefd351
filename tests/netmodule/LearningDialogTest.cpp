// The structure-learning dialog over a real table: columns and kinds from
// the table and its CSV twin, the column and link grids driven by the mouse,
// the checks of the confirm buttons and what a confirm hands back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bnengine/com/ParamLearning.h"
#include "netmodule/nodes/gui/frmMakeNetwork.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"
#include "tests/netmodule/OptionsTestKit.h"
#include "tests/support/ScratchFiles.h"

using netnodes::frmMakeNetwork;
using netnodes::NodeDivision;
using optionstest::app;
using optionstest::child;
using testsupport::writeFile;

namespace {

const char* const kCountMessage = "離散化数には2以上1000未満の整数を入力してください";
const char* const kInfoMessage = "独立性判定の閾値には-1000000000から1000000000までの数値を入力してください";
const char* const kQMMessage = "情報量基準の閾値には-1000000000から1000000000までの数値を入力してください";

// The same key and value pair serves two purposes below: for a link the key is the source and the
// value the target, for a parent limit the key is the column and the value the number.
std::shared_ptr<cvapi::CAttribute> attribute(const std::string& key, const std::string& value) {
  auto a = std::make_shared<cvapi::CAttribute>();
  a->Init(key, value);
  return a;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the order of the collection, so comparisons with the result also check the order of the
// entries.
Pairs pairsOf(const std::shared_ptr<cvapi::CAttributeCollection>& c) {
  Pairs out;
  for (const auto& a : c->items()) out.emplace_back(a->key(), a->value());
  return out;
}

// The getter hands out the collection that the parameter itself uses. The tests depend on this:
// what they add through the result is seen by the dialog, and what the dialog changes is seen
// here.
std::shared_ptr<cvapi::CAttributeCollection> required(cvapi::CParamLearning& p) {
  std::shared_ptr<cvapi::CAttributeCollection> c;
  p.get_NeccessaryLink(&c);
  return c;
}
std::shared_ptr<cvapi::CAttributeCollection> forbidden(cvapi::CParamLearning& p) {
  std::shared_ptr<cvapi::CAttributeCollection> c;
  p.get_ProhibitionLink(&c);
  return c;
}
std::shared_ptr<cvapi::CAttributeCollection> parentsMax(cvapi::CParamLearning& p) {
  std::shared_ptr<cvapi::CAttributeCollection> c;
  p.get_ParentsMaxSize(&c);
  return c;
}

// Marks the columns as selected at the dialog's next opening.
void select(cvapi::CParamLearning& p, const std::vector<std::string>& names, const std::string& maxParents = "3") {
  // A column counts as selected when the parent limits hold an entry for it, so adding a limit is
  // enough to select it. The value is what the dialog shows as the maximum.
  for (const std::string& n : names) parentsMax(p)->Add(attribute(n, maxParents));
}

// A mouse click on a data cell of a grid (rows and columns as the forms
// count them).
void clickCell(platform::FlexGrid& grid, int row, int col, Qt::KeyboardModifiers mods = {}) {
  // The forms count the header as row 0 and the name column as column 0, but the model holds only
  // data cells. Form cell (2, 2) is therefore model index (1, 1).
  const QPoint at = grid.visualRect(grid.model()->index(row - 1, col - 1)).center();
  // The point is in viewport coordinates and comes from the laid-out grid, so the tests show the
  // dialog before they click cells.
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, at);
}

class LearningDialog : public ::testing::Test {
 protected:
  // One table for every test: numeric a, b, c, d, e and the text column city.
  static void SetUpTestSuite() {
    // Widgets cannot be created without a QApplication, so this comes before everything else in
    // the suite.
    app();
    root_ = new std::string(testsupport::freshFolder("learningdialog"));
    cvmodule::setHomePath(*root_ + "/home");
    std::filesystem::create_directories(*root_ + "/home");
    std::filesystem::create_directories(*root_ + "/temp");
    // Each entry is a name between double equals signs on one line and its value on the next. An
    // entry without a value still needs its empty line, or the next name would be read in its
    // place.
    writeFile(*root_ + "/sys.txt", "==systemRoot==\n" KBX_BUILD_ROOT "\n==systemUserRoot==\n" + *root_ +
                                       "\n==systemCmd==\n" KBX_BUILD_ROOT "/Cmd\n==systemIcon==\n\n==systemTemp==\n" +
                                       *root_ + "/temp\n==systemDummyData==\n\n==max_work_memory==\n100000000\n"
                                                "==number_prt_format==\n\n");
    cvmodule::NodeSystemInfo record;
    ASSERT_TRUE(cvmodule::modKBXUtil::readNodePropertyFile(*root_ + "/sys.txt", record));
    // The text column stands fourth, between numeric ones. A range from row 2 to row 5 thus
    // crosses it, which the Shift+click tests use.
    writeFile(*root_ + "/data.csv",
              "a,b,c,city,d,e\r\n1,2.5,3,tokyo,4,5\r\n2,3.5,1,osaka,6,7\r\n3,1.5,2,kyoto,8,9\r\n");
    // The CSV stays beside the table under the same base name. The dialog needs both: without this
    // twin it opens with an empty grid.
    cvmodule::modKBXUtil::convertTableFile(record, *root_ + "/data.csv", *root_ + "/data.qdt");
    ASSERT_TRUE(std::filesystem::exists(*root_ + "/data.qdt"));
  }

  void SetUp() override {
    const std::string ini = *root_ + "/home/CVModule.ini";
    // The maximum 4 differs from the 2 and 3 that the tests give through select, so the text box
    // shows which source was used.
    writeFile(ini, "[learning]\r\nmax_parents=4\r\n");
    cvmodule::modSingleton::getProperty().setPath(ini);
    // The dialog works on this object directly, so each test starts with a new one.
    param_ = std::make_shared<cvapi::CParamLearning>();
  }

  std::string data() const { return *root_ + "/data.qdt"; }
  std::string property() const { return *root_ + "/sys.txt"; }

  // A fresh dialog opened on the table.
  std::unique_ptr<frmMakeNetwork> open(const std::vector<NodeDivision>& pairs = {}, const std::string& method = "") {
    auto d = std::make_unique<frmMakeNetwork>();
    // The method is set before Init, since Init is what fills the controls from it.
    d->setDividMethod(method);
    d->Init(data(), property(), pairs, param_);
    return d;
  }

  static platform::FlexGrid& nodes(frmMakeNetwork& d) { return *child<platform::FlexGrid>(d, "grdNodes"); }
  static platform::FlexGrid& links(frmMakeNetwork& d) { return *child<platform::FlexGrid>(d, "grdTo"); }
  static QLineEdit& box(frmMakeNetwork& d, const char* name) { return *child<QLineEdit>(d, name); }
  // click() works on a hidden dialog as well, so the confirm tests need not show it first.
  static void press(frmMakeNetwork& d, const char* name) { child<QPushButton>(d, name)->click(); }

  static std::vector<std::string> column(platform::FlexGrid& g, int col) {
    std::vector<std::string> out;
    // Row 0 holds the headings and is left out, so entry i of the result belongs to grid row i +
    // 1.
    for (int r = 1; r < g.Rows(); ++r) out.push_back(g.text(r, col));
    return out;
  }

  // Set once for the suite, since the table is converted only once. The tests read the files in it
  // and put their own changes elsewhere or rewrite the ini file.
  static std::string* root_;
  std::shared_ptr<cvapi::CParamLearning> param_;
};

std::string* LearningDialog::root_ = nullptr;

TEST_F(LearningDialog, OpensOnTheTableWithTheRememberedSelection) {
  select(*param_, {"b", "city"}, "2");
  required(*param_)->Add(attribute("b", "city"));
  param_->put_InfoCriterion(1);
  param_->put_QualityMeasure(0);
  param_->put_InfoThreshold(2.5);
  // Must exist before the dialog opens: it records a message box that Init might raise, where a
  // real one would wait for a user.
  platform::ScriptedMsgBox boxes;
  // The first pair of b with a count gives the cell; a category pair none.
  auto d = open({{"b", "カテゴリ"}, {"b", "7"}, {"city", "カテゴリ"}, {"a", "9"}}, "等数");
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(d->windowTitle(), QStringLiteral("モデル構築"));

  platform::FlexGrid& g = nodes(*d);
  EXPECT_EQ(g.Cols(), 4);
  EXPECT_EQ(g.text(0, 0), "　列名　");
  EXPECT_EQ(child<QLabel>(g, "cornerText")->text(), QStringLiteral("　列名　"));  // shown over the corner
  EXPECT_EQ((std::vector<std::string>{g.text(0, 1), g.text(0, 2), g.text(0, 3)}),
            (std::vector<std::string>{"属性", "列選択", "離散化数"}));
  // The rows follow the column order of the table, and unselected columns are listed too.
  EXPECT_EQ(column(g, 0), (std::vector<std::string>{"a", "b", "c", "city", "d", "e"}));
  EXPECT_EQ(column(g, 1), (std::vector<std::string>{"数値", "数値", "数値", "カテゴリ", "数値", "数値"}));
  EXPECT_EQ(column(g, 2), (std::vector<std::string>{"", "■", "", "■", "", ""}));
  // The counts do not depend on the selection: a shows 9 although it is not marked. For b the
  // category pair is passed over and 7 is used.
  EXPECT_EQ(column(g, 3), (std::vector<std::string>{"9", "7", "", "", "", ""}));
  EXPECT_EQ(child<QLabel>(*d, "lblNodes")->text(), QStringLiteral("6"));
  EXPECT_TRUE(child<QLineEdit>(*d, "txtCell")->isHidden());

  automation::SafeArray flags;
  param_->get_TargetColumn(&flags);
  // After opening there is one flag for each column of the table, selected or not. A confirm
  // shortens the array, as a later test shows.
  ASSERT_EQ(flags.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(flags.at(i).toBool(), i == 1 || i == 3) << i;

  // The codes are positions in the lists: criterion 1 shows BIC and measure 0 shows AIC.
  EXPECT_EQ(child<QComboBox>(*d, "cmbInfoType")->currentText(), QStringLiteral("BIC"));
  EXPECT_EQ(child<QComboBox>(*d, "cmbQMType")->currentText(), QStringLiteral("AIC"));
  EXPECT_EQ(child<QComboBox>(*d, "cmbDivMethod")->currentText(), QStringLiteral("等数"));
  EXPECT_EQ(box(*d, "txtInfoThresh").text(), QStringLiteral("2.5"));
  // The test did not set this threshold, so the box shows the default of the parameter.
  EXPECT_EQ(box(*d, "txtQMThresh").text(), QStringLiteral("0"));
  // The box has one number for all columns. It is taken from the limits that select stored, not
  // from the 4 in the ini file.
  EXPECT_EQ(box(*d, "txtMaxPrnt").text(), QStringLiteral("2"));

  // The options page lists the selection with b's link to city.
  auto* from = child<QListWidget>(*d, "lstFrom");
  ASSERT_EQ(from->count(), 2);
  EXPECT_EQ(from->currentRow(), 0);
  EXPECT_EQ(from->item(1)->text(), QStringLiteral("city"));
  EXPECT_EQ(links(*d).text(0, 0), "ノード名");
  EXPECT_EQ(links(*d).text(0, 1), "リンク");
  // The source itself is left out of its targets. With b current and b and city selected, only
  // city remains.
  EXPECT_EQ(column(links(*d), 0), (std::vector<std::string>{"city"}));
  EXPECT_EQ(column(links(*d), 1), (std::vector<std::string>{"必須"}));
  EXPECT_EQ(child<QTabWidget>(*d, "TabMain")->currentIndex(), 0);

  // The buttons stand left to right under the tab strip, ending at its right edge.
  std::vector<int> lefts;
  for (const char* name : {"cmdHelp", "cmdRun", "cmdEdit", "cmdCancel"}) lefts.push_back(child<QPushButton>(*d, name)->x());
  EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
  auto* tab = child<QTabWidget>(*d, "TabMain");
  // One pixel of tolerance is left for rounding in the layout.
  EXPECT_NEAR(child<QPushButton>(*d, "cmdCancel")->geometry().right(), tab->geometry().right(), 1);
  EXPECT_GT(child<QPushButton>(*d, "cmdCancel")->y(), tab->geometry().bottom());
}

TEST_F(LearningDialog, NewParametersTakeTheEngineDefaultsAndTheSettingsMaximum) {
  platform::ScriptedMsgBox boxes;
  auto d = std::make_unique<frmMakeNetwork>();
  // With no parameter handed in, the dialog makes its own, and the caller gets it through
  // LearningParam.
  d->Init(data(), property(), {}, nullptr);
  ASSERT_NE(d->LearningParam(), nullptr);
  EXPECT_EQ(child<QComboBox>(*d, "cmbInfoType")->currentText(), QStringLiteral("AIC"));
  EXPECT_EQ(child<QComboBox>(*d, "cmbQMType")->currentText(), QStringLiteral("CHM"));
  EXPECT_EQ(child<QComboBox>(*d, "cmbDivMethod")->currentText(), QStringLiteral("等間隔"));
  EXPECT_EQ(box(*d, "txtInfoThresh").text(), QStringLiteral("1"));
  // There is no selection to take a limit from, so the maximum comes from the ini file written in
  // SetUp.
  EXPECT_EQ(box(*d, "txtMaxPrnt").text(), QStringLiteral("4"));
  EXPECT_EQ(column(nodes(*d), 2), std::vector<std::string>(6, ""));
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(LearningDialog, AMissingOrEmptyTwinOrUnreadableColumnsLeaveTheGridEmpty) {
  const std::string folder = testsupport::freshFolder("twins");
  // Only the table is copied, so the new folder starts without the CSV twin and each case can
  // supply its own.
  std::filesystem::copy_file(data(), folder + "/t.qdt");
  struct Case {
    const char* what;
    const char* twin;  // null: none
    std::string property;
    std::string message;
  } cases[] = {
      {"no twin", nullptr, property(), cvmodule::loadResString(122)},
      {"empty first line", "\r\na,b\r\n", property(), cvmodule::loadResString(122)},
      {"unreadable property file", "a,b,c,city,d,e\r\n", folder + "/none.txt", "入力データの列情報が取得できません"},
  };
  // Pins the text of the resource, so the cases above do not merely compare one lookup with
  // another.
  EXPECT_EQ(cvmodule::loadResString(122), "データソース内にノードデータが見つかりませんでした");
  for (const Case& c : cases) {
    // The cases share one folder, so the twin of the case before has to go first. Removing a file
    // that is not there is not an error.
    std::filesystem::remove(folder + "/t.csv");
    if (c.twin) writeFile(folder + "/t.csv", c.twin);
    platform::ScriptedMsgBox boxes;
    frmMakeNetwork d;
    d.Init(folder + "/t.qdt", c.property, {}, param_);
    // Exactly one message is expected: a failure at opening must not raise a second one further
    // on.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_TRUE(d.getSelNodes().empty()) << c.what;
    // Rows() includes the header, so at most one more row may remain.
    EXPECT_LE(nodes(d).Rows(), 2) << c.what;
    // With nothing marked a confirm names the missing selection.
    boxes.clear();
    press(d, "cmdRun");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"対象ノードが選択されていません"}) << c.what;
    EXPECT_FALSE(d.OnOK()) << c.what;
  }
}

// Each case changes one thing in a dialog that would otherwise pass its checks, presses the run
// button and compares the message. The pairs of accepted and refused values sit directly at the
// limits: 2 and 999 pass where 1 and 1000 do not.
TEST_F(LearningDialog, ConfirmChecksInOrder) {
  // a and b numeric, city a category; b gets the count under test.
  struct Case {
    const char* what;
    // Gets the dialog and the parameter, because some cases change a control and others add links
    // behind the dialog's back.
    std::function<void(frmMakeNetwork&, cvapi::CParamLearning&)> set;
    std::string message;  // "" when the confirm passes
  } cases[] = {
      {"count 1", [](auto& d, auto&) { nodes(d).setText(2, 3, "1"); }, kCountMessage},
      {"count 1000", [](auto& d, auto&) { nodes(d).setText(2, 3, "1000"); }, kCountMessage},
      {"count 2.0", [](auto& d, auto&) { nodes(d).setText(2, 3, "2.0"); }, kCountMessage},
      {"count empty", [](auto& d, auto&) { nodes(d).setText(2, 3, ""); }, kCountMessage},
      {"count 2", [](auto& d, auto&) { nodes(d).setText(2, 3, "2"); }, ""},
      {"count 999", [](auto& d, auto&) { nodes(d).setText(2, 3, "999"); }, ""},
      // A count on an unselected numeric row is not checked.
      {"unselected count", [](auto& d, auto&) { nodes(d).setText(3, 3, "abc"); }, ""},
      {"threshold -1e9", [](auto& d, auto&) { box(d, "txtInfoThresh").setText("-1000000000"); }, ""},
      {"threshold 1e9", [](auto& d, auto&) { box(d, "txtQMThresh").setText("1000000000"); }, ""},
      {"threshold 1e9+1", [](auto& d, auto&) { box(d, "txtInfoThresh").setText("1000000001"); }, kInfoMessage},
      {"quality threshold 1e9+1", [](auto& d, auto&) { box(d, "txtQMThresh").setText("1000000001"); }, kQMMessage},
      {"maximum 10001", [](auto& d, auto&) { box(d, "txtMaxPrnt").setText("10001"); },
       "親の最大数には0以上10000以下の整数を入力してください"},
      {"maximum 1, two required links into city",
       [](auto& d, auto& p) {
         // The links are added after opening and without the link grid. Two links end at city and
         // the maximum is 1, so the confirm must count them itself and name city.
         box(d, "txtMaxPrnt").setText("1");
         required(p)->Add(attribute("a", "city"));
         required(p)->Add(attribute("b", "city"));
       },
       "cityを終点ノードとする必須リンクの個数が親ノードの最大数を超えています"},
      {"maximum 2, two required links into city",
       [](auto& d, auto& p) {
         // Two links against a maximum of 2: reaching the limit is allowed, only exceeding it is
         // refused.
         box(d, "txtMaxPrnt").setText("2");
         required(p)->Add(attribute("a", "city"));
         required(p)->Add(attribute("b", "city"));
       },
       ""},
      // A required link from a column deselected since the options page
      // was shown still counts.
      {"required link from a deselected column",
       [](auto& d, auto& p) {
         // Only a, b and city are selected, yet the link from c is counted. The total is 2 against
         // a maximum of 1, so the confirm is refused.
         box(d, "txtMaxPrnt").setText("1");
         required(p)->Add(attribute("a", "city"));
         required(p)->Add(attribute("c", "city"));
       },
       "cityを終点ノードとする必須リンクの個数が親ノードの最大数を超えています"},
  };
  for (const Case& c : cases) {
    // A new parameter for each case keeps the links and thresholds of one case out of the next.
    param_ = std::make_shared<cvapi::CParamLearning>();
    select(*param_, {"a", "b", "city"});
    platform::ScriptedMsgBox boxes;
    // a and b get accepted counts and city needs none, so a message can come only from the change
    // made by the case.
    auto d = open({{"a", "3"}, {"b", "4"}, {"city", "カテゴリ"}});
    ASSERT_TRUE(boxes.texts().empty()) << c.what;
    // Applied after opening, because Init would overwrite the controls from the parameter.
    c.set(*d, *param_);
    press(*d, "cmdRun");
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.texts().empty()) << c.what;
      EXPECT_TRUE(d->OnOK()) << c.what;
    } else {
      // One box only: the checks stop at the first failure and do not collect messages.
      ASSERT_EQ(boxes.shown().size(), 1u) << c.what;
      EXPECT_EQ(boxes.shown()[0].text, c.message) << c.what;
      EXPECT_EQ(boxes.shown()[0].style, platform::vbOKOnly) << c.what;  // level 3: no icon
      EXPECT_FALSE(d->OnOK()) << c.what;
      EXPECT_EQ(d->getSelNodesDivids().size(), 3u) << c.what;  // still the pairs handed in
    }
  }
}

TEST_F(LearningDialog, ConfirmHandsBackTheSelectionAndParameters) {
  select(*param_, {"a", "c", "city"});
  required(*param_)->Add(attribute("a", "city"));
  forbidden(*param_)->Add(attribute("c", "a"));
  auto d = open({{"a", "5"}, {"c", "3"}, {"city", "カテゴリ"}});
  platform::FlexGrid& g = nodes(*d);
  // Writing the cell text does not go through a mouse click, so this shows that the confirm reads
  // the marks from the grid at the time it is pressed.
  g.setText(3, 2, "");  // c deselected on the grid only
  // The list position is the code that the confirm stores: 2 for the criterion here and 1 for the
  // measure below.
  child<QComboBox>(*d, "cmbInfoType")->setCurrentIndex(2);
  child<QComboBox>(*d, "cmbQMType")->setCurrentIndex(1);
  child<QComboBox>(*d, "cmbDivMethod")->setCurrentIndex(1);
  box(*d, "txtMaxPrnt").setText("6");
  platform::ScriptedMsgBox boxes;
  press(*d, "cmdEdit");
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(d->OnOK());
  // The edit button confirms like the run button and differs in the start type: 0 here, 1 for run.
  EXPECT_EQ(d->startType(), 0);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->getSelNodes(), (std::vector<std::string>{"a", "city"}));
  // A selected column without a count still gets a pair, with the category word in place of the
  // number.
  EXPECT_EQ(d->getSelNodesDivids(), (std::vector<NodeDivision>{{"a", "5"}, {"city", "カテゴリ"}}));
  EXPECT_EQ(d->DividMethod(), "等数");
  // The parameter handed in is changed in place and not replaced, so the caller's pointer stays
  // valid for the checks below.
  EXPECT_EQ(d->LearningParam(), param_);
  automation::SafeArray flags;
  param_->get_TargetColumn(&flags);
  // The flags now cover only the two columns handed back, so all of them are true. At opening
  // there was one for each of the six table columns.
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_TRUE(flags.at(0).toBool() && flags.at(1).toBool());
  int32_t info = 0, measure = 0;
  param_->get_InfoCriterion(&info);
  param_->get_QualityMeasure(&measure);
  EXPECT_EQ(info, 2);
  EXPECT_EQ(measure, 1);
  EXPECT_EQ(pairsOf(required(*param_)), (Pairs{{"a", "city"}}));
  // The forbidden link ran from c to a. It goes with c, although a is still selected.
  EXPECT_TRUE(forbidden(*param_)->items().empty());
  // The one number in the box is written to each selected column, and the old entry for c is gone.
  EXPECT_EQ(pairsOf(parentsMax(*param_)), (Pairs{{"a", "6"}, {"city", "6"}}));

  // 実行 gives start type 1 through the modal show.
  auto again = open({{"a", "5"}, {"city", "カテゴリ"}});
  {
    // showModal does not return until the dialog closes, so the click has to be arranged
    // beforehand. The inner block ends the responder before the results are checked.
    optionstest::Responder run([](QDialog& dialog) {
      child<QPushButton>(dialog, "cmdRun")->click();
      return dialog.result();
    });
    again->showModal();
  }
  EXPECT_TRUE(again->OnOK());
  EXPECT_EQ(again->startType(), 1);
}

TEST_F(LearningDialog, CancelKeepsTheEditsButConfirmsNothing) {
  select(*param_, {"a", "b"});
  auto d = open({{"a", "5"}, {"b", "6"}});
  d->show();
  box(*d, "txtInfoThresh").setText("7.5");
  child<QTabWidget>(*d, "TabMain")->setCurrentIndex(1);
  // Row 1 is b, the only target of the current source a. One click on its empty link cell makes
  // the link required.
  clickCell(links(*d), 1, 1);
  press(*d, "cmdCancel");
  EXPECT_FALSE(d->OnOK());
  double threshold = 0;
  param_->get_InfoThreshold(&threshold);
  // The boxes and the link grid write to the parameter at once. Cancel does not take that back, so
  // a caller must look at OnOK before using the parameter.
  EXPECT_EQ(threshold, 7.5);
  EXPECT_EQ(pairsOf(required(*param_)), (Pairs{{"a", "b"}}));
}

TEST_F(LearningDialog, ShiftClickMarksAndClearsARowRange) {
  // Nothing is selected at the start, but b and d have counts, so the later clearing of the counts
  // can be seen.
  auto d = open({{"b", "4"}, {"d", "8"}});
  d->show();
  platform::FlexGrid& g = nodes(*d);
  // A plain click toggles its own row and also becomes the start of the next Shift+click range.
  clickCell(g, 2, 2);  // b marked
  EXPECT_EQ(column(g, 2), (std::vector<std::string>{"", "■", "", "", "", ""}));
  // The clicked cell decides for the whole range. d was empty, so rows 2 to 5 are all marked,
  // including b, which was marked already and is not toggled off.
  clickCell(g, 5, 2, Qt::ShiftModifier);  // d unmarked: b to d marked
  EXPECT_EQ(column(g, 2), (std::vector<std::string>{"", "■", "■", "■", "■", ""}));
  clickCell(g, 2, 2);  // b cleared alone
  EXPECT_EQ(column(g, 2), (std::vector<std::string>{"", "", "■", "■", "■", ""}));
  // d is marked this time, so the range from b to d is cleared. b was empty before and stays so.
  clickCell(g, 5, 2, Qt::ShiftModifier);  // d marked: b to d cleared with their counts
  EXPECT_EQ(column(g, 2), std::vector<std::string>(6, ""));
  // The counts 4 and 8 given at opening are gone along with the marks.
  EXPECT_EQ(column(g, 3), (std::vector<std::string>{"", "", "", "", "", ""}));

  // A drag without a modifier changes nothing and closes the cell editor.
  clickCell(g, 1, 3);
  QLineEdit& cell = box(*d, "txtCell");
  ASSERT_FALSE(cell.isHidden());
  cell.setText("x");
  // Pressed on row 2 and released on row 4 of the selection column. Had the release been taken as
  // a click, a mark would appear in one of these rows.
  QTest::mousePress(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(1, 1)).center());
  QTest::mouseMove(g.viewport(), g.visualRect(g.model()->index(3, 1)).center());
  // The block is set directly, so the test does not depend on how the simulated mouse move extends
  // the selection.
  g.selectBlock(4, 2, 2, 2);  // the selection the drag makes
  QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(3, 1)).center());
  EXPECT_EQ(column(g, 2), std::vector<std::string>(6, ""));
  EXPECT_TRUE(cell.isHidden());
  EXPECT_EQ(g.text(1, 3), "x");  // leaving the cell kept the edit
}

TEST_F(LearningDialog, CountsAreEditedOnNumericRowsOnly) {
  // c and e stay unselected, so the range below contains a numeric row that must not receive the
  // count.
  select(*param_, {"a", "b", "city", "d"});
  auto d = open({{"a", "3"}});
  d->show();
  platform::FlexGrid& g = nodes(*d);
  QLineEdit& cell = box(*d, "txtCell");
  // The category row has no count, so the editor must stay closed and the cell cannot be typed
  // into.
  clickCell(g, 4, 3);  // city: a category row
  EXPECT_TRUE(cell.isHidden());
  clickCell(g, 1, 3);
  ASSERT_FALSE(cell.isHidden());
  EXPECT_EQ(cell.text(), QStringLiteral("3"));
  // visualRect is relative to the viewport. Adding the viewport's position in the grid and the
  // grid's position in its parent gives the coordinates in which the editor is placed.
  const QRect under = g.visualRect(g.model()->index(0, 2)).translated(g.pos() + g.viewport()->pos());
  EXPECT_EQ(cell.pos(), under.topLeft());  // over the cell it edits
  cell.setText("6");
  // A Shift+click over a range copies the editor's text into the selected
  // numeric rows, then edits the clicked one.
  clickCell(g, 5, 3, Qt::ShiftModifier);
  // Of rows 1 to 5, a, b and d take the 6. c is numeric but not selected, and city is a category,
  // so both stay empty.
  EXPECT_EQ(column(g, 3), (std::vector<std::string>{"6", "6", "", "", "6", ""}));
  ASSERT_FALSE(cell.isHidden());
  // The count typed last is taken by a confirm.
  cell.setText("9");
  platform::ScriptedMsgBox boxes;
  // The 9 is still only in the open editor over row d. The confirm has to store it before it
  // checks and collects the counts.
  press(*d, "cmdRun");
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(d->getSelNodesDivids(),
            (std::vector<NodeDivision>{{"a", "6"}, {"b", "6"}, {"city", "カテゴリ"}, {"d", "9"}}));
}

TEST_F(LearningDialog, TheLinkCellCyclesAndTheCollectionsFollow) {
  select(*param_, {"a", "b", "c"});
  auto d = open();
  d->show();
  child<QTabWidget>(*d, "TabMain")->setCurrentIndex(1);
  platform::FlexGrid& g = links(*d);
  // The first selected column, a, is the current source, so the targets are the other two.
  ASSERT_EQ(column(g, 0), (std::vector<std::string>{"b", "c"}));
  // What the cell shows after one click, with the contents of both collections at that moment.
  struct Step {
    std::string cell;
    Pairs required, forbidden;
  } steps[] = {
      {"必須", {{"a", "b"}}, {}},
      {"禁止", {}, {{"a", "b"}}},
      {"", {}, {}},
  };
  // Each click moves the same cell on by one state, so the steps depend on their order. A link is
  // in one collection at a time: it leaves the required ones when it enters the forbidden ones.
  for (const Step& s : steps) {
    clickCell(g, 1, 1);
    EXPECT_EQ(g.text(1, 1), s.cell);
    EXPECT_EQ(pairsOf(required(*param_)), s.required) << s.cell;
    EXPECT_EQ(pairsOf(forbidden(*param_)), s.forbidden) << s.cell;
  }
  // A Shift+click sets the whole range after the cell where it ends.
  clickCell(g, 1, 1);
  // Row 2 goes from empty to required and row 1 takes the same state. Row 1 was required already
  // and is not moved on to forbidden.
  clickCell(g, 2, 1, Qt::ShiftModifier);
  EXPECT_EQ(column(g, 1), (std::vector<std::string>{"必須", "必須"}));
  EXPECT_EQ(pairsOf(required(*param_)), (Pairs{{"a", "b"}, {"a", "c"}}));
  // Another source shows its own links.
  auto* from = child<QListWidget>(*d, "lstFrom");
  // List rows count from 0, so this is c. Its cells are empty because the links just made belong
  // to the source a.
  from->setCurrentRow(2);
  EXPECT_EQ(column(g, 0), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(column(g, 1), (std::vector<std::string>{"", ""}));
}

TEST_F(LearningDialog, DeselectingAColumnDropsItsConstraints) {
  // The four links are chosen so that each collection has one that touches a and one that does
  // not.
  select(*param_, {"a", "b", "c"});
  required(*param_)->Add(attribute("a", "b"));
  required(*param_)->Add(attribute("b", "c"));
  forbidden(*param_)->Add(attribute("c", "a"));
  forbidden(*param_)->Add(attribute("c", "b"));
  auto d = open();
  d->show();
  // Only the mark is removed here. The effect on the links is checked after the options page has
  // been shown.
  clickCell(nodes(*d), 1, 2);  // a unmarked
  auto* tab = child<QTabWidget>(*d, "TabMain");
  tab->setCurrentIndex(1);
  // Both ends count: a->b is dropped because its source is gone, and c->a among the forbidden
  // links because its target is gone.
  EXPECT_EQ(pairsOf(required(*param_)), (Pairs{{"b", "c"}}));
  EXPECT_EQ(pairsOf(forbidden(*param_)), (Pairs{{"c", "b"}}));
  EXPECT_EQ(pairsOf(parentsMax(*param_)), (Pairs{{"b", "3"}, {"c", "3"}}));
  auto* from = child<QListWidget>(*d, "lstFrom");
  ASSERT_EQ(from->count(), 2);
  EXPECT_EQ(from->item(0)->text(), QStringLiteral("b"));
  // The list now starts with b, whose only target is c, and the link between them has survived.
  EXPECT_EQ(column(links(*d), 1), (std::vector<std::string>{"必須"}));
}

TEST_F(LearningDialog, TypedNumbersGoIntoTheParametersThroughTheDigitFilter) {
  select(*param_, {"a", "b"});
  auto d = open();
  d->show();
  QLineEdit& info = box(*d, "txtInfoThresh");
  info.clear();
  info.setFocus();
  // Real key events are needed, because setText would bypass the filter. The x is dropped and the
  // other characters stay, so the box holds -12.5.
  QTest::keyClicks(&info, "-1x2.5");
  EXPECT_EQ(info.text(), QStringLiteral("-12.5"));
  double v = 0;
  param_->get_InfoThreshold(&v);
  EXPECT_EQ(v, -12.5);
  // A text set by the program reaches the parameter as well, without a key press or a loss of
  // focus.
  box(*d, "txtQMThresh").setText("0.25");
  param_->get_QMThreshold(&v);
  EXPECT_EQ(v, 0.25);
  box(*d, "txtMaxPrnt").setText("8");
  // The maximum has no field of its own in the parameter: each selected column gets the number as
  // its limit.
  EXPECT_EQ(pairsOf(parentsMax(*param_)), (Pairs{{"a", "8"}, {"b", "8"}}));
}

TEST_F(LearningDialog, HelpOpensTopic2000AndTheFactoryMakesThisDialog) {
  std::vector<platform::OpenRequest> opened;
  // The opener is shared by the process. The replacement records the request and starts no viewer,
  // and the one before is kept to be put back below.
  auto previous = platform::setDocumentOpener([&](const platform::OpenRequest& r) {
    opened.push_back(r);
    return true;
  });
  // appHelpFile returns a reference, so this assignment changes the path for the whole process
  // until it is emptied again.
  cvmodule::appHelpFile() = *root_ + "/CVModule.chm";
  writeFile(cvmodule::appHelpFile(), "help");
  frmMakeNetwork d;
  press(d, "cmdHelp");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].path, *root_ + "/CVModule.chm");
  EXPECT_EQ(opened[0].command, platform::HelpCommand::Topic);
  EXPECT_EQ(opened[0].context, 2000);
  cvmodule::appHelpFile() = "";
  platform::setDocumentOpener(previous);

  netnodes::installLearningDialog();
  // Goes through the installed factory, as a caller that knows only the interface does. The cast
  // then shows which class was made.
  auto made = netnodes::makeLearningDialog();
  EXPECT_NE(dynamic_cast<frmMakeNetwork*>(made.get()), nullptr);
  // An empty factory takes the registration back, so it does not reach tests that run later in the
  // same process.
  netnodes::setLearningDialogFactory({});
}

}  // namespace
