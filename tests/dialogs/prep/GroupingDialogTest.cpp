// The grouping dialog: its records, checks, parameter file and the two
// pages' rules without a window; then the dialog offscreen on an age table
// in a node-run server double, the histogram calls answered by the export
// of BinInfo.so and the run by the real ScriptPlug and script engine.
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <filesystem>

#include "FormFixture.h"
#include "dialogs/prep/GroupingPages.h"
#include "dialogs/prep/GroupingParams.h"
#include "dialogs/prep/frmGrouping.h"
#include "execution/RunServices.h"
#include "model/clsInfoReader.h"
#include "framework/DllCallRecord.h"
#include "platform/qt/Twips.h"
#include "system/NodeFormFactory.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;
using namespace grouping;

namespace {

// A numeric column specified at 30 and 60 with the default names.
Column ageColumn() {
  // The lists run in parallel: group i starts at splitLower[i] and is named splitNames[i]. The
  // first bound is the text -inf, so three groups need just two real split points.
  Column c;
  c.name = "age";
  c.type = nodedlg::kTypeInteger;
  c.resultName = "age.Grp";
  c.binCount = 20;
  c.splitLower = std::vector<std::string>{"-inf", "30", "60"};
  c.splitNames = {"G01", "G02", "G03"};
  return c;
}

// A string column of three values in two groups; a typed member " x " and
// the blank entry in group 2.
Column cityColumn() {
  Column c;
  c.name = "city";
  c.type = nodedlg::kTypeString;
  c.resultName = "city.Grp";
  // The arguments are the values, their row counts and the number of groups. assignValues then
  // takes a group counted from 1 and value positions counted from 0, so group 2 gets tokyo.
  makeDefaultGroups(c, {"kobe", "osaka", "tokyo"}, {21, 21, 21}, 2);
  assignValues(c, 2, {2});
  assignValues(c, 1, {0, 1});
  // Members start at table row 3, where tokyo stands, so row 4 is the blank entry of group 2. The
  // blanks around x are there to show that members are written untrimmed.
  storeCell(c, 4, 2, " x ");
  return c;
}

}  // namespace

// ---------------------------------------------------------------- without a window

TEST(GroupingParams, ColumnEntriesWriteEveryNameWholeAndMembersUntrimmed) {
  // After the result name come the bin count 20 and the group count 3, then one pair of lower
  // bound and name per group.
  EXPECT_EQ(columnEntry(ageColumn()), "age,数値,age.Grp,20,3,-inf,G01,30,G02,60,G03");
  // Here the group count 2 is followed by pairs of member and group name. The blank entry that
  // ends each group is left out of the file.
  EXPECT_EQ(columnEntry(cityColumn()), "city,カテゴリ,city.Grp,2,kobe,G01,osaka,G01,tokyo,G02, x ,G02");
  EXPECT_EQ(entryText(ageColumn()), "age.数値列<<指定済み>>");
  Column plain = ageColumn();
  // For a numeric column the presence of splitLower is what makes it specified; the names alone do
  // not.
  plain.splitLower.reset();
  EXPECT_EQ(entryText(plain), "age.数値列");
  EXPECT_EQ(entryText(Column{}), ".文字列");
}

TEST(GroupingParams, TheRunChecksResultNamesAndWhatTheFileCannotHold) {
  // Each case gets its own fresh set of three columns and one change, so no case depends on
  // another. The income column has no split points and therefore counts as unspecified.
  auto columns = [](auto change) {
    std::vector<Column> all{ageColumn(), cityColumn(), Column{}};
    all[2].name = "income";
    all[2].type = nodedlg::kTypeReal;
    all[2].resultName = "income.Grp";
    change(all);
    return all;
  };
  struct Case {
    const char* what;
    std::vector<Column> columns;
    std::string message;  // "" passes
  } cases[] = {
      {"defaults", columns([](auto&) {}), ""},
      {"its own name", columns([](auto& a) { a[0].resultName = "age"; }), "結果列名(age)が重複しています。"},
      {"another input column, the last of the table",
       columns([](auto& a) { a[1].resultName = "income"; }), "結果列名(income)が重複しています。"},
      {"another specified column", columns([](auto& a) { a[1].resultName = "age.Grp"; }),
       "結果列名(age.Grp)が重複しています。"},
      {"an unspecified column may share it", columns([](auto& a) { a[2].resultName = "age.Grp"; }), ""},
      {"nothing specified",
       columns([](auto& a) {
         // The two kinds are unspecified in different ways: a numeric column by having no split
         // points, a string column by its prepared flag.
         a[0].splitLower.reset();
         a[1].prepared = false;
       }),
       "対象列を一件も指定されていません."},
      {"a comma in a result name", columns([](auto& a) { a[0].resultName = "a,b"; }),
       "指定内容(a,b)にカンマまたは二重引用符が含まれています。"},
      {"a quote in a numeric group name", columns([](auto& a) { a[0].splitNames[1] = "G\"2"; }),
       "指定内容(G\"2)にカンマまたは二重引用符が含まれています。"},
      {"a comma in a typed member", columns([](auto& a) { storeCell(a[1], 4, 2, "p,q"); }),
       "指定内容(p,q)にカンマまたは二重引用符が含まれています。"},
      {"a comma in a target column's name", columns([](auto& a) { a[0].name = "a,ge"; }),
       "列名(a,ge)にカンマが含まれているため、パラメータに指定できません。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // paramCheck fills one flag per column, and does so even when it ends with a message, which is
    // why the size is checked in every case.
    std::vector<bool> specified;
    const Check check = paramCheck(c.columns, specified);
    EXPECT_EQ(check.ok, c.message.empty());
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(specified.size(), 3u);
  }
}

// ---------------------------------------------------------------- numeric page rules

TEST(GroupingNumericPage, GroupCountClearAndTypedSplitPoints) {
  // A column without split points still gives two rows, the fewest that can hold one split point.
  // The fields are lower bound, upper bound, name and count.
  std::vector<SplitRow> rows = splitRows(Column{});
  EXPECT_EQ(rows, (std::vector<SplitRow>{{"-inf", "", "G01", ""}, {"", "inf", "G02", ""}}));
  // A split point is stored twice, as the upper bound of its row and the lower bound of the next;
  // storeUpper keeps both in step.
  storeUpper(rows, 0, "50");
  EXPECT_EQ(rows[1].lower, "50");
  rows[1].name = "old";
  // A new count keeps the split points already set but puts the default names back, so old is
  // lost. The inf of the former last row is blanked and moves to the new last row.
  changeGroupCount(rows, 4);
  EXPECT_EQ(rows, (std::vector<SplitRow>{
                      {"-inf", "50", "G01", ""}, {"50", "", "G02", ""}, {"", "", "G03", ""}, {"", "inf", "G04", ""}}));
  // Shrinking cuts row 4 off and closes row 3 with inf again, so the last row stays open upwards.
  changeGroupCount(rows, 3);
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].upper, "inf");
  rows[0].count = "7";
  // Clearing empties the inner bounds and the counts but keeps the three rows and the two infinite
  // ends.
  clearRows(rows);
  EXPECT_EQ(rows, (std::vector<SplitRow>{{"-inf", "", "G01", ""}, {"", "", "G02", ""}, {"", "inf", "G03", ""}}));

  std::vector<SplitRow> four(4);
  // Point i becomes the upper bound of row i and the lower bound of row i + 1, so four rows take
  // three points. Numbers are rounded to four decimals and keep at least one: 3.14159 gives 3.1416
  // and 7 gives 7.0.
  applyEqualSplit(four, {12.5, 3.14159, 7});
  EXPECT_EQ(four[1].lower, "12.5");
  EXPECT_EQ(four[2].lower, "3.1416");
  EXPECT_EQ(four[3].lower, "7.0");
  EXPECT_EQ(four[2].upper, "7.0");
  EXPECT_EQ(four[0].lower, "-inf");
  EXPECT_EQ(four[3].upper, "inf");

  // Unusable bounds count no row.
  EXPECT_EQ(intervalBounds({{"-inf", "x", "", ""}, {"", "inf", "", ""}, {"1.5", "2", "", ""}}),
            (std::vector<double>{-1e20, -1e20, 1e20, 1e20, 1.5, 2}));
}

TEST(GroupingNumericPage, TheSplitTableCheck) {
  // The upper bounds are left empty because the check works from the lower bounds and the names.
  // Rows without a given name get the default one, so that a case about bounds does not fail over
  // names.
  auto table = [](std::vector<std::string> lower, std::vector<std::string> names = {}) {
    std::vector<SplitRow> rows;
    for (size_t i = 0; i < lower.size(); ++i)
      rows.push_back({lower[i], "", i < names.size() ? names[i] : defaultGroupName(int(i + 1)), ""});
    return rows;
  };
  struct Case {
    const char* what;
    std::vector<SplitRow> rows;
    std::string message;
  } cases[] = {
      {"10, 30, 20: each above the first", table({"-inf", "10", "30", "20"}), ""},
      {"30 then 10", table({"-inf", "30", "10"}), "分割点(30)>=分割点(10)となっています"},
      {"equal points", table({"-inf", "2.5", "2.5"}), "分割点(2.5)>=分割点(2.5)となっています"},
      {"a lower bound that is not a number", table({"-inf", "30", "abc"}), "型が一致しません。"},
      {"an empty lower bound", table({"-inf", "", "30"}), "型が一致しません。"},
      {"a blank group name", table({"-inf", "30"}, {"A", "  "}), "グループ名が設定されていないものがあります"},
      {"names equal after trimming", table({"-inf", "30"}, {"A", " A"}), "グループ名が重複しています"},
      {"a comma in a name", table({"-inf", "30"}, {"A", "B,C"}),
       "指定内容(B,C)にカンマまたは二重引用符が含まれています。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty message means the table passes, so one comparison covers both outcomes.
    EXPECT_EQ(checkSplitRows(c.rows), c.message);
  }

  // The commit keeps the lists, or drops them when no split point is filled.
  Column column;
  column.type = nodedlg::kTypeReal;
  // A rejected table must not reach the column: splitLower is still unset afterwards.
  EXPECT_EQ(commitNumeric(column, table({"-inf", "30", "10"})), "分割点(30)>=分割点(10)となっています");
  EXPECT_FALSE(column.splitLower);
  EXPECT_EQ(commitNumeric(column, table({"-inf", "10", "30"})), "");
  EXPECT_EQ(*column.splitLower, (std::vector<std::string>{"-inf", "10", "30"}));
  // With no split point filled in, the commit succeeds and removes the list stored just before,
  // which turns the column back into an unspecified one. Beside a filled point, an empty bound is
  // an error, as in the table above.
  EXPECT_EQ(commitNumeric(column, table({"-inf", " "})), "");
  EXPECT_FALSE(column.splitLower);

  // A result name the file cannot hold keeps a specified column on the page.
  column.resultName = "x\"y";
  // The bad result name does no harm while no split point is filled, since nothing of this column
  // would be written. With the split point 10 the same name stops the commit.
  EXPECT_EQ(commitPage(column, table({"-inf", " "})), "");
  EXPECT_EQ(commitPage(column, table({"-inf", "10"})), "指定内容(x\"y)にカンマまたは二重引用符が含まれています。");
}

TEST(GroupingNumericPage, HistogramFigures) {
  // The tallest bar fills the picture; an empty bin keeps a 100-twip stub.
  const Bar tall = barGeometry(3, 10, 8, 8, 5000, 2000);
  EXPECT_EQ(tall.top, 0);
  EXPECT_EQ(tall.height, 2000);
  // Ten bins over 5000 twips are 500 apart. Each bar starts 5 twips early and is 5 wider, so bin 3
  // runs from 1495 to 2000 and bin 0 starts at -5.
  EXPECT_EQ(tall.left, 1495);
  EXPECT_EQ(tall.width, 505);
  const Bar empty = barGeometry(0, 10, 0, 8, 5000, 2000);
  EXPECT_EQ(empty.height, 100);
  EXPECT_EQ(empty.left, -5);
  // The count is scaled over the height left above the stub: 100 + 1900 * 4 / 8 = 1050.
  EXPECT_EQ(barGeometry(1, 10, 4, 8, 5000, 2000).height, 1050);

  Column c;
  // Four bins over 18 to 80 are 15.5 wide, which gives the lower edges 18, 33.5, 49 and 64.5.
  storeHistogram(c, 4, 80, 18, 20, {10, 20, 0, 33});
  EXPECT_EQ(c.binLower, (std::vector<double>{18, 33.5, 49, 64.5}));
  // The tip shows the bin's lower edge, its own count and the running total: 10 + 20 = 30 here,
  // and 63 after the last bin.
  EXPECT_EQ(barTip(c, 1), "33.5(20/30)");
  EXPECT_EQ(barTip(c, 3), "64.5(33/63)");
  // The first label lies one seventh of the way along the range: 18 + 62 / 7 = 26.857.
  EXPECT_EQ(axisLabel(c, 0), "26.857");
  // Fractions lose the zero before the point, also behind a minus sign, while whole numbers gain a
  // .0.
  EXPECT_EQ(formatAxis(0.5), ".5");
  EXPECT_EQ(formatAxis(-0.25), "-.25");
  EXPECT_EQ(formatAxis(12), "12.0");
}

// ---------------------------------------------------------------- category page rules

TEST(GroupingCategoryPage, AssignRemoveTypeAndGroupCount) {
  Column c;
  makeDefaultGroups(c, {"a", "b", "c", "d"}, {5, 6, 7, 8}, 2);
  EXPECT_EQ(listEntries(c).size(), 4u);
  // The positions are given out of order, but the group ends up in the order of the values,
  // followed by the blank entry. Position -1 marks an entry that is no value of the input.
  assignValues(c, 2, {3, 0, 2});
  EXPECT_EQ(c.groups[1], (std::vector<Member>{{"a", 0}, {"c", 2}, {"d", 3}, {"", -1}}));
  EXPECT_EQ(listEntries(c), (std::vector<std::pair<int32_t, std::string>>{{1, "b ... 6"}}));
  auto t = groupTable(c);
  // Three fixed rows (heading, name, count) and the four entries of the longest group make seven
  // rows.
  EXPECT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0][2], "ｸﾞﾙｰﾌﾟ2");
  EXPECT_EQ(t[1][2], "G02");
  // The count row adds up the assigned values: a, c and d give 5 + 7 + 8 = 20.
  EXPECT_EQ(t[2][2], "20");
  EXPECT_EQ(t[3][2], "< a >");
  EXPECT_EQ(t[6][2], "");
  EXPECT_EQ(t[3][0], "1");

  // A typed member shows plain and is not counted.
  EXPECT_FALSE(canEditCell(c, 3, 2));
  EXPECT_TRUE(canEditCell(c, 6, 2));
  EXPECT_TRUE(canEditCell(c, 1, 1));
  EXPECT_FALSE(canEditCell(c, 2, 1));
  storeCell(c, 6, 2, "zz");
  storeCell(c, 1, 2, "High");
  t = groupTable(c);
  EXPECT_EQ(t[6][2], "zz");
  EXPECT_EQ(t[2][2], "20");
  EXPECT_EQ(t[1][2], "High");

  // Delete on rows 3 to 4 gives a and c back to the list.
  EXPECT_FALSE(removeMembers(c, 0, 3, 4));
  EXPECT_FALSE(removeMembers(c, 2, 2, 4));
  EXPECT_TRUE(removeMembers(c, 2, 3, 4));
  // Typing zz turned the old blank entry into a member, and a new blank one was put behind it. It
  // must stay last after a removal, as it is the cell to type into.
  EXPECT_EQ(c.groups[1], (std::vector<Member>{{"d", 3}, {"zz", -1}, {"", -1}}));
  EXPECT_EQ(listEntries(c).size(), 3u);

  // Lowering then raising the count: members return, old names come back.
  setGroupCount(c, 4);
  c.groupNames[2] = "Third";
  // Group 3 takes b, which has to go back to the list when the count drops to 2. The list then
  // holds a, b and c again.
  assignValues(c, 3, {1});
  setGroupCount(c, 2);
  EXPECT_EQ(listEntries(c).size(), 3u);
  // Setting the count it already has must not change anything.
  setGroupCount(c, 2);
  setGroupCount(c, 4);
  EXPECT_EQ(c.groupNames[2], "Third");
  EXPECT_EQ(c.groupNames[3], "G04");
  // The name of a hidden group is remembered but its members are not: group 3 returns as Third
  // with just the blank entry.
  EXPECT_EQ(c.groups[2], (std::vector<Member>{{"", -1}}));
}

TEST(GroupingCategoryPage, ThePageCheck) {
  // Of three groups the first ones get one value each, so filled(2) leaves group 3 empty and
  // filled(3) leaves none empty.
  auto filled = [](int groups) {
    Column c;
    makeDefaultGroups(c, {"a", "b", "c"}, {1, 1, 1}, 3);
    for (int g = 1; g <= groups; ++g) assignValues(c, g, {g - 1});
    return c;
  };
  Column two = filled(2);
  EXPECT_EQ(checkCategory(two), "未指定グループがあります");
  // A refused commit leaves the column prepared, so the user's groups are still there to be
  // completed.
  EXPECT_EQ(commitCategory(two), "未指定グループがあります");
  EXPECT_TRUE(two.prepared);

  Column none = filled(0);
  // With every group empty there is nothing to specify: the commit succeeds and the prepared flag
  // goes down, where a partly filled set is an error.
  EXPECT_EQ(commitCategory(none), "");
  EXPECT_FALSE(none.prepared);

  Column twice = filled(3);
  storeCell(twice, 4, 1, " q");
  // Typed members are compared after trimming, so q in groups 1 and 3 counts as the same member
  // although both cells hold different blanks.
  storeCell(twice, 4, 3, "q ");
  EXPECT_EQ(checkCategory(twice), "指定内容(q)が重複しています。");
  // A typed text also clashes with a value picked from the list: b is already the member of group
  // 2.
  storeCell(twice, 4, 3, "b");
  EXPECT_EQ(checkCategory(twice), "指定内容(b)が重複しています。");
  storeCell(twice, 4, 3, "r\"");
  EXPECT_EQ(checkCategory(twice), "指定内容(r\")にカンマまたは二重引用符が含まれています。");
  storeCell(twice, 4, 3, "r");
  EXPECT_EQ(commitCategory(twice), "");
  EXPECT_TRUE(twice.prepared);
}

TEST(GroupingCategoryPage, RestoreKeepsAMissingValueAsTyped) {
  Column c;
  // The last list holds pairs of member and group name. Groups are created in the order their
  // names first appear, so gone, though no longer a value, makes X the first group.
  restoreCategory(c, {"a", "b", "c"}, {4, 5, 6}, {"gone", "X", "b", "X", "c", "Y", "a", "X"});
  EXPECT_EQ(c.groupCount, 2);
  EXPECT_EQ(c.groupNames, (std::vector<std::string>{"X", "Y"}));
  // Values still in the input come first, in the order of the file, and the missing one follows
  // with position -1. Unlike in a group filled by assignValues, no blank entry follows.
  EXPECT_EQ(c.groups[0], (std::vector<Member>{{"b", 1}, {"a", 0}, {"gone", -1}}));
  EXPECT_EQ(c.groups[1], (std::vector<Member>{{"c", 2}}));
  EXPECT_TRUE(listEntries(c).empty());
  EXPECT_TRUE(c.prepared);
}

// ---------------------------------------------------------------- the dialog

namespace {

// Ages 18 to 80, a city cycling kobe, osaka, tokyo and an income.
class GroupingDialogTest : public ScriptFormFixture {
 protected:
  void SetUp() override {
    ScriptFormFixture::SetUp();
    plugintest::Rows rows;
    const char* cities[] = {"kobe", "osaka", "tokyo"};
    // 63 consecutive ages cycle evenly through three cities, so each city has 21 rows.
    for (int age = 18; age <= 80; ++age)
      rows.push_back({std::to_string(age), cities[age % 3], std::to_string(age * 1.5)});
    ages = server->addSheet(plugintest::makeSheet({"age", "city", "income"}, {2, 1, 3}, rows));
    input.setDataSheetP(ages);
    // The histogram library's calls: a copy of the input sheet handed to
    // the export of BinInfo.so, as the node-run server hands it over.
    execution::runServices().runDll = [this](DllCallRec& rec, const std::string&) {
      binCalls.push_back(rec.funName);
      PluginEntryFn* fn = plugintest::loadExport("BinInfo.so", rec.funName);
      dslib::DataSheet* sheet = server->sheet(rec.lngArgs[0]);
      if (!fn || !sheet) return false;
      // The sheet is reopened before it is written out. The export then works on a copy read back
      // from the file, so the sheet in the double's store stays as it was.
      sheet->reopen();
      const std::string copy = root + "/bin.qdt";
      if (!sheet->write_to_binary_file(copy)) return false;
      auto* given = new dslib::DataSheet(dslib::DataSheet::budget_bytes(100));
      if (!given->read_from_binary_file(copy)) return false;
      // The call record holds 32-bit handles, but the export expects a pointer in the first place,
      // so the handles are widened into an array of their own for the call.
      std::vector<intptr_t> handles(rec.lngArgs.begin(), rec.lngArgs.end());
      handles[0] = reinterpret_cast<intptr_t>(given);
      fn(rec.intArgs.data(), rec.dblArgs.data(), handles.data(), "", "", nullptr);
      for (size_t i = 0; i < handles.size(); ++i) rec.lngArgs[i] = static_cast<int32_t>(handles[i]);
      return true;
    };
  }
  void TearDown() override {
    // Removed before the base class takes the server double down, since the function reaches into
    // it.
    execution::runServices().runDll = nullptr;
    ScriptFormFixture::TearDown();
  }

  std::vector<std::string> countCells(frmGrouping& form) {
    std::vector<std::string> out;
    for (const SplitRow& r : form.splitTable()) out.push_back(r.count);
    return out;
  }

  int32_t ages = 0;
  std::vector<std::string> binCalls;
};

// Rows are the widget's own: in the split table row 0 is the heading and split row 1 is grid row
// 1. A cell without an item reads as empty, so a missing cell and a blank one look alike here.
std::string gridCell(QTableWidget* grid, int row, int col) {
  auto* item = grid->item(row, col);
  return item ? item->text().toStdString() : "";
}

}  // namespace

TEST_F(GroupingDialogTest, TheNumericPageDrawsSplitsCountsAndWritesTheFile) {
  frmGrouping form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  EXPECT_EQ(form.Combo4->count(), 3);
  EXPECT_EQ(form.Combo4->itemText(1).toStdString(), "city.文字列");
  EXPECT_EQ(form.Label21->text(), "63");
  // Loading a table without saved parameters selects no column, so neither page is shown until one
  // is chosen.
  EXPECT_EQ(form.currentColumn(), -1);
  EXPECT_FALSE(form.Frame1->isVisible() || form.Frame2->isVisible());

  form.Combo4_Click(0);
  EXPECT_TRUE(form.Frame2->isVisible());
  EXPECT_EQ(form.Label19->text().toStdString(), "18～80");
  // The bars are read by index below, so too few of them must stop the test here.
  ASSERT_GE(form.barCount(), 20);
  // Bins of 3.1: four ages in bins 0, 10 and 19, three elsewhere.
  EXPECT_EQ(form.barTwips(0).height(), platform::pixelsToTwips(form.Picture1->height()));
  // Bin 1 starts at 18 + 3.1 = 21.1 and holds the ages 22 to 24; with the four ages of bin 0 the
  // running total is 7.
  EXPECT_EQ(form.Label3[1]->toolTip().toStdString(), "21.1(3/7)");
  EXPECT_EQ(form.Text1->text(), "age.Grp");

  // Typing 50 as row 1's upper bound fills row 2's lower bound and counts.
  ASSERT_TRUE(form.openEditor(form.MSFlexGrid1, 1, 2));
  EXPECT_FALSE(form.openEditor(form.MSFlexGrid1, 2, 2));  // the last row's upper bound
  ASSERT_TRUE(form.openEditor(form.MSFlexGrid1, 1, 2));
  form.Text4->setText("50");
  form.storeEditor(form.MSFlexGrid1);
  EXPECT_EQ(gridCell(form.MSFlexGrid1, 2, 1), "50");
  // An age equal to the split point belongs to the upper group: 18 to 49 are 32 rows and 50 to 80
  // are 31.
  EXPECT_EQ(countCells(form), (std::vector<std::string>{"32", "31"}));

  // Four groups, then the equal-count split: ranks 16, 32 and 48.
  form.VScroll1->setValue(4);
  EXPECT_EQ(form.Text2->text(), "4");
  EXPECT_EQ(gridCell(form.MSFlexGrid1, 2, 2), "");
  EXPECT_EQ(gridCell(form.MSFlexGrid1, 4, 2), "inf");
  EXPECT_EQ(gridCell(form.MSFlexGrid1, 4, 3), "G04");
  form.Command1_Click();
  // Rank 16 of the sorted ages is 33, rank 32 is 49 and rank 48 is 65. As a split point opens the
  // upper group, the first group keeps the 15 ages below 33 and the others get 16 each.
  EXPECT_EQ(form.splitTable(), (std::vector<SplitRow>{{"-inf", "33.0", "G01", "15"},
                                                     {"33.0", "49.0", "G02", "16"},
                                                     {"49.0", "65.0", "G03", "16"},
                                                     {"65.0", "inf", "G04", "16"}}));
  // Clicking a bar while row 1's upper bound is current sets it to the bar's edge.
  form.MSFlexGrid1->setCurrentCell(1, 2);
  // Bar 4 starts at 18 + 4 * 3.1 = 30.4. The click acts on the current cell, so the cell has to be
  // chosen first.
  form.Label3_Click(4);
  EXPECT_EQ(gridCell(form.MSFlexGrid1, 1, 2), "30.4");
  EXPECT_EQ(gridCell(form.MSFlexGrid1, 2, 1), "30.4");

  // Back to two groups split at 30 and 60 as in the file's example.
  form.VScroll1->setValue(3);
  form.Command5_Click();
  ASSERT_TRUE(form.openEditor(form.MSFlexGrid1, 1, 2));
  form.Text4->setText("30");
  form.storeEditor(form.MSFlexGrid1);
  ASSERT_TRUE(form.openEditor(form.MSFlexGrid1, 2, 2));
  form.Text4->setText("60");
  form.storeEditor(form.MSFlexGrid1);
  // 18 to 29, 30 to 59 and 60 to 80 make 12, 30 and 21 rows. The run below must arrive at the same
  // sizes.
  EXPECT_EQ(countCells(form), (std::vector<std::string>{"12", "30", "21"}));

  // Leaving the column commits it.
  form.Combo4_Click(2);
  // The mark in the column box appears only through the commit, so it shows that the split points
  // left the page and reached the column.
  EXPECT_EQ(form.Combo4->itemText(0).toStdString(), "age.数値列<<指定済み>>");
  extrun::ModalDriver driver;
  form.cmdOK_Click();
  EXPECT_EQ(server->lastFunName, "grouping");
  EXPECT_EQ(readFile(resultFile()).substr(0, 10), "grouping,0");
  const std::string file = readFile(infoPath);
  EXPECT_NE(file.find("指定列数=1\r\n指定列1=age,数値,age.Grp,20,3,-inf,G01,30,G02,60,G03\r\n"), std::string::npos)
      << file;
  EXPECT_NE(file.find("input=age,2\r\n"), std::string::npos);
  dslib::DataSheet* out = server->sheet(form.callRecord().lngArgs[0]);
  ASSERT_NE(out, nullptr);
  out->reopen();
  // The result column is added behind the input columns, which makes it row[3] in the count below.
  EXPECT_EQ(out->column_names(), (std::vector<std::string>{"age", "city", "income", "age.Grp"}));
  std::map<std::string, int> sizes;
  for (const auto& row : plugintest::cells(*out)) ++sizes[row[3]];
  EXPECT_EQ(sizes, (std::map<std::string, int>{{"G01", 12}, {"G02", 30}, {"G03", 21}}));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(GroupingDialogTest, TheCategoryPageAndTheRestore) {
  {
    frmGrouping form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
    form.show();
    form.Combo4_Click(1);
    EXPECT_TRUE(form.Frame1->isVisible());
    ASSERT_EQ(form.List1->count(), 3);
    EXPECT_EQ(form.List1->item(0)->text().toStdString(), "kobe ... 21");
    form.List1->item(0)->setSelected(true);
    form.List1->item(2)->setSelected(true);
    // The column of the current cell decides which group receives the selected values; the row
    // plays no part in what is checked here.
    form.MSFlexGrid2->setCurrentCell(1, 2);
    form.MSFlexGrid2_DblClick();
    EXPECT_EQ(form.List1->count(), 1);
    EXPECT_EQ(gridCell(form.MSFlexGrid2, 3, 2), "< kobe >");
    // kobe and tokyo have 21 rows each.
    EXPECT_EQ(gridCell(form.MSFlexGrid2, 2, 2), "42");
    // Group 1 left empty: the page refuses to leave the column.
    form.Combo4_Click(0);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"未指定グループがあります"}));
    EXPECT_EQ(form.currentColumn(), 1);
    // A typed member in group 1; the table grows a row to type into.
    ASSERT_TRUE(form.openEditor(form.MSFlexGrid2, 3, 1));
    form.Text3->setText("nara");
    form.storeEditor(form.MSFlexGrid2);
    EXPECT_EQ(gridCell(form.MSFlexGrid2, 3, 1), "nara");
    // A typed member adds nothing to the count, but it is enough to make the group count as
    // filled.
    EXPECT_EQ(gridCell(form.MSFlexGrid2, 2, 1), "0");
    // The result name may not be an input column's name.
    form.Text1->setText("income");
    extrun::ModalDriver driver;
    // The name is checked before anything starts: the message is shown and the server double sees
    // no run.
    form.cmdOK_Click();
    EXPECT_EQ(boxes.texts().back(), "結果列名(income)が重複しています。");
    EXPECT_EQ(server->runs, 0);
    form.Text1->setText("area");
    // osaka is still in the list at this point. Values left unassigned do not keep the page from
    // being committed, only groups left empty do.
    form.Combo4_Click(0);
    EXPECT_EQ(form.Combo4->itemText(1).toStdString(), "city.文字列<<指定済み>>");
  }
  // Restored: the first restored column is shown, the others are marked.
  writeFile(infoPath, "## Grouping\r\nfunction=x\r\nkey=3\r\nicon_name=抽出\r\nmemo=\r\n指定列数=2\r\n"
                      "指定列1=age,数値,age.Grp,20,3,-inf,G01,30,G02,60,G03\r\n"
                      "指定列2=city,カテゴリ,area,2,kobe,East,gone,West,tokyo,East\r\n"
                      "input_qdt_file=\r\nmax_memory=512\r\ninput=age,2,city,1\r\n");
  frmGrouping again;
  ASSERT_TRUE(again.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(again.currentColumn(), 0);
  EXPECT_EQ(again.Combo4->currentIndex(), 0);
  EXPECT_EQ(again.Combo4->itemText(1).toStdString(), "city.文字列<<指定済み>>");
  EXPECT_EQ(again.splitTable()[1].lower, "30");
  // Row counts are not in the file; the 21 ages from 60 up are counted anew from the input when
  // the column is shown.
  EXPECT_EQ(again.splitTable()[2].count, "21");
  const Column& city = again.columns()[1];
  EXPECT_EQ(city.resultName, "area");
  EXPECT_EQ(city.groupNames, (std::vector<std::string>{"East", "West"}));
  // gone is not a value of the input, so it comes back as a typed member and is not dropped.
  EXPECT_EQ(city.groups[1], (std::vector<Member>{{"gone", -1}}));
  // Written again, the members are listed group by group, so gone moves behind tokyo. The pairs
  // themselves are the same as in the file.
  EXPECT_EQ(columnEntry(city), "city,カテゴリ,area,2,kobe,East,tokyo,East,gone,West");
}

TEST_F(GroupingDialogTest, KeysDriveTheCellEditorsAndDeleteRemovesMembers) {
  frmGrouping form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  form.Combo4_Click(0);
  // The event is sent straight to the widget, so the test does not depend on which window has the
  // focus offscreen.
  auto press = [](QWidget* w, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
  };
  // A character typed on a group-name cell opens the editor with it; Esc drops it.
  form.MSFlexGrid1->setCurrentCell(2, 3);
  press(form.MSFlexGrid1, Qt::Key_H, "H");
  ASSERT_TRUE(form.Text4->isVisible());
  // The typed character replaces the old name G02 in the editor and is not appended to it.
  EXPECT_EQ(form.Text4->text(), "H");
  press(form.Text4, Qt::Key_Escape);
  EXPECT_FALSE(form.Text4->isVisible());
  EXPECT_EQ(gridCell(form.MSFlexGrid1, 2, 3), "G02");
  // Typed again and taken with Enter; the count column cannot be edited.
  press(form.MSFlexGrid1, Qt::Key_H, "H");
  form.Text4->setText("High");
  press(form.Text4, Qt::Key_Return);
  EXPECT_FALSE(form.Text4->isVisible());
  EXPECT_EQ(gridCell(form.MSFlexGrid1, 2, 3), "High");
  form.MSFlexGrid1->setCurrentCell(1, 4);
  press(form.MSFlexGrid1, Qt::Key_5, "5");
  EXPECT_FALSE(form.Text4->isVisible());

  // Delete on member rows 3 and 4 of group 1 gives both values back.
  form.Combo4_Click(1);
  form.List1->selectAll();
  form.MSFlexGrid2->setCurrentCell(1, 1);
  // All three cities go to group 1 and fill rows 3 to 5, in the order kobe, osaka, tokyo.
  form.MSFlexGrid2_DblClick();
  EXPECT_EQ(form.List1->count(), 0);
  // The earlier selection is cleared first, so that the rows 3 and 4 are all that Delete finds
  // selected.
  form.MSFlexGrid2->clearSelection();
  form.MSFlexGrid2->setRangeSelected(QTableWidgetSelectionRange(3, 1, 4, 1), true);
  // The grid acts on the release of the Delete key, so the press helper would not do here.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(form.MSFlexGrid2, &release);
  EXPECT_EQ(form.List1->count(), 2);
  // The remaining member moves up to the first member row, and the count falls from 63 to 21.
  EXPECT_EQ(gridCell(form.MSFlexGrid2, 3, 1), "< tokyo >");
  EXPECT_EQ(gridCell(form.MSFlexGrid2, 2, 1), "21");
}

TEST_F(GroupingDialogTest, OlderFilesClosingAndTheFactory) {
  // An older positional file fitting the input: nothing restored.
  writeFile(infoPath, "3\r\nage,2\r\ncity,1\r\nincome,3\r\n0\r\n0\r\nage.Grp\r\nNumeric\r\n");
  {
    frmGrouping form;
    ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"旧バージョンの指定を再設定して下さい"}));
    EXPECT_EQ(form.currentColumn(), -1);
    // Closing the window writes nothing into the result file.
    form.show();
    form.close();
    // This dialog differs from the filter dialog, which records a cancel when it is closed without
    // a run.
    EXPECT_FALSE(exists(resultFile()));
  }
  // A string column without values.
  input.setDataSheetP(server->addSheet(plugintest::makeSheet({"age", "city", "income"}, {2, 1, 3}, {})));
  frmGrouping form;
  // A parameter file that does not exist is no error: the dialog loads with nothing restored.
  ASSERT_TRUE(form.loadObject(&input, "", root + "/none.ifo", false));
  // The message about the older file is dropped, so the next comparison sees just what this dialog
  // reports.
  boxes.clear();
  form.show();
  form.Combo4_Click(1);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"カテゴリ値取得失敗"}));
  EXPECT_TRUE(form.Frame1->isVisible());
  // The page opens in spite of the message, but with no groups at all, so leaving it meets no
  // empty group to complain about.
  EXPECT_EQ(form.columns()[1].groupCount, 0);
  form.Combo4_Click(0);  // nothing to commit: the column is no longer specified
  EXPECT_EQ(form.Combo4->itemText(1).toStdString(), "city.文字列");

  modNewForm::registerPrepForms();
  EXPECT_NE(dynamic_cast<frmGrouping*>(modNewForm::getNodeDialog(59, false)), nullptr);
  modNewForm::unloadNodeForms();
}

TEST_F(GroupingDialogTest, ScriptOptionsListTheOlderLayout) {
  const std::string out = root + "/options.txt";
  writeFile(infoPath, "2\r\nage,2\r\ncity,1\r\n1\r\nskipped\r\n0\r\nage.Grp\r\nNumeric\r\n3\r\n18 80\r\n"
                      "0 G01\r\n1 G02\r\n1 G03\r\na\r\n18\r\nb\r\nc\r\n40\r\nd\r\ne\r\n60\r\nf\r\n");
  int16_t fn = clsInfoReader::open_output_info_file(out);
  // The listing names each group from the second on with its lower split point, 40 and 60. The
  // first group has no split point and does not appear.
  EXPECT_TRUE(makeScriptOptions(fn, &node, infoPath));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out), "---------- KobixStudio Parameter List ----------\r\nfunction=グルーピング\r\nSeqNo=3\r\n"
                           "Icon_Name=抽出\r\n対象列=age\r\n結果列名=age.Grp\r\n対象列属性=数値\r\n分割点=G02,40,G03,60\r\n");

  writeFile(infoPath, "2\r\nage,2\r\ncity,1\r\n0\r\n1\r\narea\r\nCategory\r\n2\r\nkobe\r\nEast\r\ntokyo\r\nWest\r\n");
  fn = clsInfoReader::open_output_info_file(out);
  // For a category column the member and group lines are joined into pairs on one line. The output
  // holds just this listing, so opening the file again replaced the earlier text.
  EXPECT_TRUE(makeScriptOptions(fn, &node, infoPath));
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out), "---------- KobixStudio Parameter List ----------\r\nfunction=グルーピング\r\nSeqNo=3\r\n"
                           "Icon_Name=抽出\r\n対象列=city\r\n結果列名=area\r\n対象列属性=カテゴリ\r\nクラス=kobe,East,tokyo,West\r\n");

  // A "##" file fails at the first number read.
  writeFile(infoPath, "## Grouping\r\nfunction=x\r\nkey=3\r\nicon_name=x\r\nmemo=\r\n指定列数=0\r\n");
  fn = clsInfoReader::open_output_info_file(out);
  EXPECT_FALSE(makeScriptOptions(fn, &node, infoPath));
  // The file number is closed after a refusal as well; the caller opened it and stays responsible
  // for it.
  clsInfoReader::close_info_file(fn);
}
