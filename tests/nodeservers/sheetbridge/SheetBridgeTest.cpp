// The spreadsheet-link node object driven as the workbench drives it: its
// inputs into sheets of a real workbook in Calc, the workbook's macro, its
// output sheets back into data-sheet files through the real script runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <thread>

#include "framework/DllCallRecord.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/SheetDLL.h"
#include "nodeservers/sheetbridge/clsStart.h"
#include "nodeservers/sheetbridge/modCallScript.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/FailureLog.h"
#include "platform/ScopeGuard.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Dispatch.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CsvCells.h"
#include "tests/nodeservers/sheetbridge/SheetBridgeFixture.h"
#include "tests/support/CalcTestEnvironment.h"
#include "tests/support/NodeRunTestKit.h"
#include "tests/support/ZipEntry.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;
using namespace sbtest;
using testsupport::zipEntry;

namespace {

std::string quoteRegex(const std::string& s) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(s, special, R"(\$&)");
}

// Numbers of a CSV text, row by row after the name line.
std::vector<std::vector<double>> numbers(const std::string& csv, std::string& names) {
  std::vector<std::vector<double>> rows;
  std::stringstream in(csv);
  std::string line;
  std::getline(in, names);
  if (!names.empty() && names.back() == '\r') names.pop_back();
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<double> row;
    std::stringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) row.push_back(std::stod(c));
    rows.push_back(row);
  }
  return rows;
}

class LinkRun : public SheetBridgeTest {
 protected:
  // A command folder whose kbxScript keeps each script and command line
  // before it runs the real runner.
  std::string wrapperFolder() {
    const std::string cmd = work + "/cmd";
    writeFile(cmd + "/kbxScript",
              "#!/bin/sh\n"
              "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\" >> '" + work + "/args.log'; done\n"
              "cat \"$2\" >> '" + work + "/scripts.log'\n"
              "printf '@@\\n' >> '" + work + "/scripts.log'\n"
              "exec '" + commandFolder() + "/kbxScript' \"$@\"\n");
    fs::permissions(cmd + "/kbxScript", fs::perms::owner_all);
    return cmd;
  }
  bool load(sheetbridge::clsStart& node, const std::string& property, const std::string& info,
            std::vector<std::string> inputs, std::vector<std::string> outputs) {
    Variant inFiles(automation::makeArray(inputs)), inDsp(automation::makeArray(std::vector<int32_t>(inputs.size())));
    Variant outFiles(automation::makeArray(outputs));
    Variant outDsp(automation::makeArray(std::vector<int32_t>(outputs.size())));
    return node.loadObject(property, static_cast<int32_t>(inputs.size()), inFiles, inDsp,
                           static_cast<int32_t>(outputs.size()), outFiles, outDsp, info);
  }
  // Cell (row, col) of a sheet of a workbook open in app.
  Variant cell(const ObjectPtr& app, const std::string& book, const std::string& sheet, int r, int c) {
    ObjectPtr wb = obj(automation::get(app, "Workbooks", {Variant(book)}));
    ObjectPtr ws = obj(automation::get(wb, "Worksheets", {Variant(sheet)}));
    return automation::get(obj(automation::get(ws, "Cells", {Variant(r), Variant(c)})), "Value");
  }
};

TEST_F(LinkRun, InputsFillSheetsTheMacroRunsAndRecalculatedSheetsComeBack) {
  const std::string cmd = wrapperFolder();
  const std::string book = copyBook();
  const std::string original = readFile(book);
  const std::string in = work + "/qelNode3.in.qdt", out = work + "/qelNode3.Out.qdt";
  makeQdt("x,y\r\n1,0.5\r\n2,1.5\r\n3,2.5\r\n", in);
  const std::string info = writeInfo("qelNode3.Out.ifo", book, "Finish", "In", "Out");
  sheetbridge::clsStart node;
  ASSERT_TRUE(load(node, writeProperty(cmd), info, {in}, {out}));
  std::remove(calctest::callLogPath().c_str());

  EXPECT_TRUE(node.run());
  EXPECT_FALSE(sheetbridge::running);
  EXPECT_EQ(printer->lines, (std::vector<std::string>{"Excel を取得する...", "「link.ods」への出力...",
                                                      "「link.ods」のマクロ（Finish）の実行...",
                                                      "「link.ods」からの入力..."}));

  // Out recalculated from the new inputs, with the macro's header cell.
  std::string names;
  const auto rows = numbers(qdtAsCsv(out), names);
  EXPECT_EQ(names, "x2,xy");
  EXPECT_EQ(rows, (std::vector<std::vector<double>>{{2, 0.5}, {4, 3}, {6, 7.5}}));

  // The input goes straight into its sheet; the one script, byte for byte,
  // and the runner's command line.
  const std::string csv = quoteRegex(temp) + "/0[0-9A-F]+\\.tmp\\.csv";
  const std::regex scripts("opt=\\{\"seperator\\[,\\]\",\"remove_double_quotation\",\"replace\\[,\\]\\[，\\]\","
                           "\"replace\\[\\\\n\\]\\[\\]\" \\};\r\n"
                           "a=read_file\\(\"(" + csv + ")\",\"\",opt\\);\r\n"
                           "dump_to_file\\(a,\"" + quoteRegex(out) + "\"\\);\r\n@@\n");
  std::smatch m;
  const std::string seen = readFile(work + "/scripts.log");
  EXPECT_TRUE(std::regex_match(seen, m, scripts)) << seen;
  const std::string args = readFile(work + "/args.log");
  EXPECT_TRUE(std::regex_match(args, std::regex(quoteRegex(cmd + "/kbxScript\n" + user + "\n") + quoteRegex(temp) +
                                                "/0[0-9A-F]+\\.tmp\\.txt\n300\n")))
      << args;
  // Every temporary script and CSV file of the successful steps is gone.
  for (const auto& e : fs::directory_iterator(temp))
    EXPECT_NE(e.path().filename().string().front(), '0') << e.path();

  // No application was running: the workbook was saved once the inputs were
  // in (before the macro), then closed unsaved and the application quit.
  EXPECT_NE(readFile(book), original);
  EXPECT_NE(readFile(calctest::callLogPath()).find("Application.Quit()"), std::string::npos);
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  automation::call(obj(automation::get(app, "Workbooks")), "Open", {Variant(book)});
  EXPECT_EQ(cell(app, "link.ods", "In", 2, 1).toDouble(), 1.0);
  EXPECT_EQ(cell(app, "link.ods", "Out", 1, 2).toString(), "");
  automation::call(app, "Quit");

  // getResult: every output file is there; the handles are all 0.
  Variant dsp;
  EXPECT_TRUE(node.getResult(dsp));
  EXPECT_EQ(dsp.array().items, (std::vector<Variant>{Variant(int32_t{0}), Variant(int32_t{0})}));
}

TEST_F(LinkRun, DataThatLooksLikeAFormulaArrivesAsText) {
  const std::string book = copyBook();
  const std::string in = work + "/in.qdt", out = work + "/out.qdt";
  const std::string link = "=HYPERLINK(\"https://example.com/\")";
  makeQdt("t,=u\r\n=1+1," + link + "\r\n'x,=not a formula?\r\n", in);
  const std::string info = writeInfo("qelNode7.Out.ifo", book, "", "In", "Out");
  sheetbridge::clsStart node;
  ASSERT_TRUE(load(node, writeProperty(commandFolder()), info, {in}, {out}));
  node.run();

  // The workbook was saved with the inputs in: every such cell is its text.
  auto saved = spreadsheet::CalcBook::open(book, false);
  auto sheet = saved->sheet("In");
  ASSERT_TRUE(sheet);
  struct Case {
    int row, col;
    std::string text;
  } cases[] = {{1, 2, "=u"}, {2, 1, "=1+1"}, {2, 2, link}, {3, 1, "'x"}, {3, 2, "=not a formula?"}};
  for (const auto& c : cases) {
    EXPECT_EQ(sheet->cell(c.row, c.col), Variant(c.text)) << c.row << "," << c.col;
    EXPECT_EQ(sheet->formula(c.row, c.col), "") << c.row << "," << c.col;
  }
  EXPECT_EQ(sheet->cell(1, 1), Variant("t"));
  saved->close();
}

// A text cell goes into its sheet as the text it is, whatever it reads
// like: a number's word or a number beyond the reals is no number here.
TEST_F(LinkRun, ATextThatReadsLikeNoCellsNumberArrivesAsText) {
  const std::string book = copyBook();
  const std::string in = work + "/in.qdt", out = work + "/out.qdt";
  const std::vector<std::string> texts = {"abc", "inf", "nan", "-inf", "1e400", "-1E+999", "Infinity"};
  std::string table = "t\r\n";
  for (const auto& t : texts) table += t + "\r\n";
  makeQdt(table, in);
  const std::string info = writeInfo("qelNode6.Out.ifo", book, "", "In", "Out");
  sheetbridge::clsStart node;
  ASSERT_TRUE(load(node, writeProperty(commandFolder()), info, {in}, {out}));
  node.run();
  for (const auto& line : printer->lines) EXPECT_EQ(line.find("表計算の数値にできません"), std::string::npos) << line;

  auto saved = spreadsheet::CalcBook::open(book, false);
  auto sheet = saved->sheet("In");
  ASSERT_TRUE(sheet);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(sheet->cell(static_cast<int>(i) + 2, 1), Variant(texts[i])) << texts[i];
  saved->close();
}

TEST_F(LinkRun, TheUsersApplicationKeepsItsWorkbookOrLosesOnlyOurs) {
  const std::string book = copyBook();
  const std::string original = readFile(book);
  const std::string in = work + "/in.qdt", out = work + "/out.qdt";
  makeQdt("x,y\r\n5,2\r\n6,2\r\n7,2\r\n", in);
  const std::string property = writeProperty(commandFolder());
  const std::string info = writeInfo("qelNode4.Out.ifo", book, "", "In", "Out");

  // A visible application holding the workbook: bound, left open, unsaved.
  {
    ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
    automation::put(app, "Visible", Variant(true));
    automation::call(obj(automation::get(app, "Workbooks")), "Open", {Variant(book)});
    sheetbridge::clsStart node;
    ASSERT_TRUE(load(node, property, info, {in}, {out}));
    EXPECT_TRUE(node.run());
    EXPECT_FALSE(sheetbridge::modExcel::startedHere);
    EXPECT_EQ(automation::get(obj(automation::get(app, "Workbooks")), "Count").toLong(), 1);
    EXPECT_EQ(cell(app, "link.ods", "In", 2, 1).toDouble(), 5.0);
    EXPECT_EQ(cell(app, "link.ods", "Out", 2, 1).toDouble(), 10.0);
    EXPECT_EQ(readFile(book), original);
    automation::put(obj(automation::get(app, "Workbooks", {Variant("link.ods")})), "Saved", Variant(true));
    automation::call(app, "Quit");
  }
  // A visible application without it: our workbook opens hidden there and
  // closes unsaved; the application and its own workbook stay.
  {
    ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
    automation::put(app, "Visible", Variant(true));
    automation::call(obj(automation::get(app, "Workbooks")), "Add");
    sheetbridge::clsStart node;
    ASSERT_TRUE(load(node, property, info, {in}, {out}));
    EXPECT_TRUE(node.run());
    EXPECT_TRUE(fs::exists(out));
    ObjectPtr books = obj(automation::get(app, "Workbooks"));
    EXPECT_EQ(automation::get(books, "Count").toLong(), 1);
    EXPECT_NE(automation::get(obj(automation::get(app, "Workbooks", {Variant(int32_t{1})})), "Name").toString(),
              "link.ods");
    EXPECT_TRUE(automation::get(app, "Visible").toBool());
    EXPECT_EQ(readFile(book), original);
    automation::call(app, "Quit");
  }
}

TEST_F(LinkRun, AMissingSheetOrCountStopsTheRunBeforeTheMacro) {
  const std::string book = copyBook();
  const std::string in = work + "/in.qdt", out = work + "/out.qdt";
  makeQdt("x,y\r\n1,1\r\n", in);
  const std::string property = writeProperty(commandFolder());
  struct Case {
    std::string inputs, outputs, message;
  } cases[] = {
      {"Nope", "Out", "SheetBridge: シート(Nope)を見つかりませんでした"},
      {"In", "Out,In", book + "の入出力が一致しません"},
  };
  for (const auto& c : cases) {
    printer->lines.clear();
    const std::string info = writeInfo("qelNode5.x.ifo", book, "Finish", c.inputs, c.outputs);
    sheetbridge::clsStart node;
    ASSERT_TRUE(load(node, property, info, {in}, {out}));
    writeFile(out, "old");
    EXPECT_FALSE(node.run()) << c.message;
    EXPECT_FALSE(sheetbridge::running);
    ASSERT_FALSE(printer->lines.empty());
    EXPECT_EQ(printer->lines.back(), c.message);
    for (const auto& line : printer->lines) EXPECT_EQ(line.find("マクロ"), std::string::npos) << line;
    // The old output went at the start of the run.
    EXPECT_FALSE(fs::exists(out));
    Variant dsp;
    EXPECT_FALSE(node.getResult(dsp));
  }
  // show runs the same way between its two lines.
  printer->lines.clear();
  sheetbridge::clsStart node;
  writeInfo("qelNode5.x.ifo", book, "Finish", "Nope", "Out");
  ASSERT_TRUE(load(node, property, work + "/qelNode5.x.ifo", {in}, {out}));
  node.show();
  EXPECT_FALSE(sheetbridge::running);
  EXPECT_EQ(printer->lines.front(), "「Excel」の実行が開始......");
  EXPECT_EQ(printer->lines.back(), "「Excel」の実行に失敗しました。");
}

// Each cell of the input as the link has always taken it (read from the
// saved .ods, which keeps 15 digits: the reals' bits are the installed
// tests' and the bench's): numbers as numbers, a text that is a number's own text as that number, every other text
// as the text it is, an empty text as an empty cell, the names' row by the
// same rule.  A later, smaller input leaves nothing of the earlier one.
TEST_F(LinkRun, EveryInputCellKeepsItsKindAndValueAndASmallerInputEmptiesTheRest) {
  const std::string book = copyBook();
  const std::string in = work + "/in.qdt", out = work + "/out.qdt";
  makeQdt("t,10,r\r\n"
          "abc,1,0.25\r\n"
          "007,2,1e-05\r\n"
          "1.50,3,1e+300\r\n"
          "123,4,123456.5\r\n"
          ",5,-2.5\r\n"
          "2020-01-02,6,0.1\r\n"
          "100000000000000000000,7,3\r\n"
          "+3,8,4\r\n"
          "1e5,9,5\r\n",
          in);
  const std::string info = writeInfo("qelNode7.Out.ifo", book, "", "In", "Out");
  const std::string property = writeProperty(commandFolder());
  {
    sheetbridge::clsStart node;
    ASSERT_TRUE(load(node, property, info, {in}, {out}));
    EXPECT_TRUE(node.run());
  }
  struct Case {
    int row, col;
    Variant value;
  } cases[] = {
      {1, 1, Variant("t")},      {1, 2, Variant(10.0)},        {1, 3, Variant("r")},
      {2, 1, Variant("abc")},    {2, 2, Variant(1.0)},         {2, 3, Variant(0.25)},
      {3, 1, Variant("007")},    {3, 3, Variant(1e-05)},       {4, 1, Variant("1.50")},
      {4, 3, Variant(1e+300)},                {5, 1, Variant(123.0)},
      {5, 3, Variant(123456.5)},                     {6, 1, Variant()},
      {7, 1, Variant("2020-01-02")},                           {8, 1, Variant(1e20)},
      {9, 1, Variant("+3")},     {10, 1, Variant("1e5")},      {10, 2, Variant(9.0)},
  };
  {
    auto saved = spreadsheet::CalcBook::open(book, false);
    auto sheet = saved->sheet("In");
    ASSERT_TRUE(sheet);
    for (const auto& c : cases) {
      const Variant got = sheet->cell(c.row, c.col);
      EXPECT_EQ(got, c.value) << c.row << "," << c.col << ": " << got.toString();
    }
    saved->close();
  }

  makeQdt("x\r\n1\r\n", in);
  {
    sheetbridge::clsStart node;
    ASSERT_TRUE(load(node, property, info, {in}, {out}));
    EXPECT_TRUE(node.run());
  }
  auto saved = spreadsheet::CalcBook::open(book, false);
  auto sheet = saved->sheet("In");
  ASSERT_TRUE(sheet);
  std::vector<Variant> rest(30);
  rest[0] = Variant("x");
  rest[3] = Variant(1.0);
  EXPECT_EQ(sheet->values(1, 1, 10, 3), rest);
  saved->close();
}

// A value no cell holds stops the run before the macro with the user's
// workbook, sheet and cell named (never the program's temporary file); the
// sheet keeps what it held, no output is written, and the run shown from
// the node's window ends as a failed one.
TEST_F(LinkRun, AValueNoCellHoldsIsRefusedWithItsCellAndTheSheetStaysAsItWas) {
  const std::string book = copyBook();
  const std::string in = work + "/in.qdt", out = work + "/out.qdt";
  const std::string info = writeInfo("qelNode8.Out.ifo", book, "Finish", "In", "Out");
  const std::string sheetPlace = "SheetBridge: ワークブック(" + book + ")のシート(In)";
  const std::string place = sheetPlace + "のセルB3";
  // A table wider than a sheet: refused before a cell changes.
  std::string wide;
  for (int c = 1; c <= spreadsheet::kSheetColumns + 1; ++c) wide += (c > 1 ? ",c" : "c") + std::to_string(c);
  wide += "\r\n";
  for (int c = 1; c <= spreadsheet::kSheetColumns + 1; ++c) wide += (c > 1 ? ",1" : "1");
  wide += "\r\n";
  auto inSheet = [&] {
    auto saved = spreadsheet::CalcBook::open(book, false);
    const auto sheet = saved->sheet("In");
    std::vector<Variant> cells = sheet ? sheet->values(1, 1, 4, 3) : std::vector<Variant>{};
    saved->close();
    return cells;
  };
  const std::vector<Variant> before = inSheet();
  ASSERT_FALSE(before.empty());
  struct Case {
    std::string table, refusal;
  } cases[] = {
      {"x,y\r\n1,0.5\r\n2,inf\r\n", place + "の値(inf)は表計算の数値にできません"},
      {"x,y\r\n1,0.5\r\n2,nan\r\n", place + "の値(nan)は表計算の数値にできません"},
      {"x,y\r\n1,0.5\r\n2,-inf\r\n", place + "の値(-inf)は表計算の数値にできません"},
      {"x,y\r\n1,abc\r\n2,\"a\rb\"\r\n", place + "の文字列は復帰文字(CR)を含むため表計算のセルにできません"},
      {wide, sheetPlace + "に表(2行、16385列)は入りません(シートは1048576行、16384列まで)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    makeQdt(c.table, in);
    printer->lines.clear();
    sheetbridge::clsStart node;
    ASSERT_TRUE(load(node, writeProperty(commandFolder()), info, {in}, {out}));
    EXPECT_FALSE(node.run());
    ASSERT_FALSE(printer->lines.empty());
    EXPECT_EQ(printer->lines.back(), c.refusal);
    for (const auto& line : printer->lines) {
      EXPECT_EQ(line.find("マクロ"), std::string::npos) << line;
      EXPECT_EQ(line.find(temp), std::string::npos) << line;
    }
    EXPECT_FALSE(fs::exists(out));
    printer->lines.clear();
    node.show();
    ASSERT_GE(printer->lines.size(), 2u);
    EXPECT_EQ(printer->lines[printer->lines.size() - 2], c.refusal);
    EXPECT_EQ(printer->lines.back(), "「Excel」の実行に失敗しました。");
    Variant dsp;
    EXPECT_FALSE(node.getResult(dsp));
    EXPECT_EQ(inSheet(), before);
  }
}

// A workbook in the .xls form, saved with the inputs in: the message window
// names the input cell whose number that form stores as another value.
TEST_F(LinkRun, AnXlsWorkbookSavedWithTheInputsNamesTheCellsItsFormChanges) {
  const std::string ods = copyBook();
  const std::string book = work + "/link.xls";
  {
    auto source = spreadsheet::CalcBook::open(ods, false);
    source->saveAs(book, spreadsheet::SaveFormat::ByExtension);
    source->close();
  }
  const std::string in = work + "/in.qdt", out = work + "/out.qdt";
  makeQdt("x,y\r\n1,0.5\r\n2,0.7000000000000001\r\n", in);
  const std::string info = writeInfo("qelNode9.Out.ifo", book, "Finish", "In", "Out");
  sheetbridge::clsStart node;
  ASSERT_TRUE(load(node, writeProperty(commandFolder()), info, {in}, {out}));
  // The .xls copy keeps no Basic code: the run ends at the macro, after the
  // save with the inputs in.
  node.run();
  const std::string note =
      "SheetBridge: ワークブック(" + book + ")を .xls 形式で保存したため、次のセルの値が変わりました：";
  const auto told = std::find_if(printer->lines.begin(), printer->lines.end(),
                                 [&](const std::string& line) { return line.starts_with(note); });
  ASSERT_NE(told, printer->lines.end()) << testing::PrintToString(printer->lines);
  EXPECT_NE(told->find("In!B3 0.7000000000000001→0.7"), std::string::npos) << *told;
  EXPECT_EQ(told->find("In!B2"), std::string::npos) << *told;
}

TEST_F(LinkRun, AHandleOnlyInputIsWrittenToItsFileThroughExprEval) {
  kbxtest::NodeRunTestKit kit(user);
  const std::string src = work + "/src.qdt";
  makeQdt("k,v\r\n1,10\r\n2,20\r\n", src);
  const int32_t handle = kit.readQdt(src);
  ASSERT_GT(handle, 0);
  modDLL::dllRunNode = kit.server();

  DllCallRec seen;
  std::string caption, scriptText;
  auto real = sheetbridge::modOthers::runDll;
  sheetbridge::modOthers::runDll = [&](DllCallRec& r, const std::string& c) {
    seen = r;
    caption = c;
    scriptText = readFile(r.strArg1);
    return real(r, c);
  };
  const std::string book = copyBook();
  const std::string info = writeInfo("qelNode6.Out.ifo", book, "", "In", "Out");
  const std::string property = writeProperty(commandFolder());
  const std::string in = work + "/qelNode6.in.qdt";
  sheetbridge::clsStart node;
  Variant inFiles(automation::makeArray(std::vector<std::string>{in}));
  Variant inDsp(automation::makeArray(std::vector<int32_t>{handle}));
  Variant outFiles(automation::makeArray(std::vector<std::string>{work + "/o.qdt"}));
  Variant outDsp(automation::makeArray(std::vector<int32_t>{0}));
  EXPECT_TRUE(node.loadObject(property, 1, inFiles, inDsp, 1, outFiles, outDsp, info));
  sheetbridge::modOthers::runDll = real;

  EXPECT_EQ(scriptText, "dump_to_file(a,\"" + in + "\");\r\n");
  EXPECT_EQ(caption, "Sheei-Bridge");
  EXPECT_EQ(seen.funName, "exprEval");
  EXPECT_EQ(seen.dllPath, commandFolder() + "/Norvex.dll");
  EXPECT_EQ(seen.strArg2, "a,a");
  EXPECT_EQ(seen.intLen, 1);
  EXPECT_EQ(seen.dblLen, 1);
  EXPECT_EQ(seen.dblArgs, std::vector<double>{300});
  EXPECT_EQ(seen.lngLen, 3);
  EXPECT_EQ(seen.lngArgs, (std::vector<int32_t>{1, 1, handle}));
  ASSERT_TRUE(fs::exists(in));
  EXPECT_EQ(qdtAsCsv(in), qdtAsCsv(src));
  EXPECT_EQ(inDsp.array().at(0).toLong(), 0);
  EXPECT_EQ(sheetbridge::nodeIO.inputDsp[0], 0);
  EXPECT_FALSE(fs::exists(seen.strArg1));

  // A handle the data store does not hold: the file never appears.
  printer->lines.clear();
  const std::string in2 = work + "/qelNode6.in2.qdt";
  Variant inFiles2(automation::makeArray(std::vector<std::string>{in2}));
  Variant inDsp2(automation::makeArray(std::vector<int32_t>{987654}));
  EXPECT_FALSE(node.loadObject(property, 1, inFiles2, inDsp2, 1, outFiles, outDsp, info));
  EXPECT_EQ(printer->lines, std::vector<std::string>{"Sheet Bridge: Ds->qdtファイル変換に失敗しました"});
  EXPECT_EQ(inDsp2.array().at(0).toLong(), 987654);
  // Both runs ended in the routine, neither in a crash of its process.
  EXPECT_EQ(kit.hostCrashes(), "");
}

TEST(SheetBridgeExprEval, ARunThatGivesNothingBackLeavesTheOutputs) {
  // The progress window gives no values back from a run that ended in an
  // error: the call record's own arguments must not pass for answer handles.
  auto real = sheetbridge::modOthers::runDll;
  sheetbridge::modOthers::runDll = [](DllCallRec&, const std::string&) { return false; };
  std::vector<int32_t> out{7};
  sheetbridge::modOthers::runExprEval(1, 1, "s.txt", "a,a", {42}, out, "Sheei-Bridge");
  sheetbridge::modOthers::runDll = real;
  EXPECT_EQ(out, std::vector<int32_t>{7});
}

TEST_F(LinkRun, LoadObjectChecksTheInfoFileAndItsWorkbook) {
  const std::string property = writeProperty(commandFolder());
  const std::string in = work + "/has.qdt";
  writeFile(in, "x");
  bool evaluated = false;
  auto real = sheetbridge::modOthers::runDll;
  sheetbridge::modOthers::runDll = [&](DllCallRec& r, const std::string& c) {
    evaluated = true;
    return real && real(r, c);
  };
  struct Case {
    std::string info;  // "" for none
    std::string message;
    bool result;
  } cases[] = {
      {"", "Sheet Bridge: Infoファイルが存在しません" + work + "/qelNode8.a.ifo", false},
      {work + "/nobook.ods", "Sheet Bridge: Excelファイル（\"" + work + "/nobook.ods\"）が存在しません。", false},
      {copyBook(), "", true},
  };
  for (const auto& c : cases) {
    printer->lines.clear();
    std::error_code ec;
    fs::remove(work + "/qelNode8.a.ifo", ec);
    if (!c.info.empty()) writeInfo("qelNode8.a.ifo", c.info, "", "In", "Out");
    sheetbridge::clsStart node;
    // An input with a file keeps its handle; no script is evaluated.
    Variant inFiles(automation::makeArray(std::vector<std::string>{in}));
    Variant inDsp(automation::makeArray(std::vector<int32_t>{77}));
    Variant outFiles(automation::makeArray(std::vector<std::string>{work + "/o.qdt"}));
    Variant outDsp(automation::makeArray(std::vector<int32_t>{0}));
    EXPECT_EQ(node.loadObject(property, 1, inFiles, inDsp, 1, outFiles, outDsp, work + "/qelNode8.a.ifo"), c.result);
    EXPECT_EQ(printer->lines, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(inDsp.array().at(0).toLong(), 77);
    EXPECT_FALSE(evaluated);
  }
  sheetbridge::modOthers::runDll = real;
  sheetbridge::clsStart node;
  Variant none;
  EXPECT_FALSE(node.loadObject(work + "/no-property.txt", 0, none, none, 0, none, none, work + "/qelNode8.a.ifo"));
}

// The node-run server as this program connects to it.
class NodeRunProbe : public automation::Dispatch {
 public:
  static inline int created = 0, dsStarts = 0;
  static inline std::vector<std::string> infoCalls;
  NodeRunProbe() {
    ++created;
    method("start_ds_process", [](Args&) {
      ++dsStarts;
      return Variant();
    });
    for (const char* name : {"set_process_title", "set_process_envirs", "disconnect"})
      method(name, [](Args&) { return Variant(); });
    for (const char* name : {"systemCmd1", "systemIcon1", "systemTemp1", "max_work_memory_size1", "systemRoot1",
                             "homeMessageBox1", "dllShareFile1"})
      property(name, [name, this] { return values_[name]; }, [name, this](const Variant& v) { values_[name] = v; });
    method("ds_getDataSheetInfos", [](Args& a) {
      infoCalls.push_back(a[0].toString() + "|" + std::to_string(a[1].toLong()));
      a.ref(2) = Variant(automation::makeArray(std::vector<int16_t>{1, 2}));
      a.ref(3) = Variant(int32_t{4});
      a.ref(4) = Variant(int32_t{2});
      a.ref(5) = Variant(automation::makeArray(std::vector<std::string>{"a", "b"}));
      return Variant(int32_t{1});
    });
  }

 private:
  std::map<std::string, Variant> values_;
};

TEST_F(SheetBridgeTest, TheNodeRunServerIsMadeOnceAndAskedByHandleElseByPath) {
  automation::registerClass(modDLL::kNodeRunProgId, [] { return std::make_shared<NodeRunProbe>(); });
  writeProperty(commandFolder());
  ASSERT_TRUE(sheetbridge::Module1::readPropertyFile(work + "/systemInformationsForActiveX.txt"));
  const std::string share = temp + "/kbxDllShareFile";
  sheetbridge::modDLL::connectDllRunNode();
  sheetbridge::modDLL::connectDllRunNode();
  EXPECT_EQ(NodeRunProbe::created, 1);
  EXPECT_EQ(NodeRunProbe::dsStarts, 1);
  EXPECT_TRUE(fs::exists(share));

  std::vector<int16_t> types;
  int32_t rows = 0, cols = 0;
  std::vector<std::string> titles;
  EXPECT_TRUE(sheetbridge::modDLL::getDataSheetInfos("/x.qdt", 12, types, rows, cols, titles));
  EXPECT_TRUE(sheetbridge::modDLL::getDataSheetInfos("/x.qdt", 0, types, rows, cols, titles));
  EXPECT_FALSE(sheetbridge::modDLL::getDataSheetInfos("", 0, types, rows, cols, titles));
  EXPECT_EQ(NodeRunProbe::infoCalls, (std::vector<std::string>{"|12", "/x.qdt|0"}));
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "b"}));
  sheetbridge::modDLL::disconnectDllRunNode();
  EXPECT_FALSE(modDLL::dllRunNode);
  automation::unregisterClass(modDLL::kNodeRunProgId);
}

TEST_F(SheetBridgeTest, ExportImportAndPropertyFollowTheInfoFile) {
  const std::string property = writeProperty(commandFolder());
  const std::string book = copyBook();
  const std::string info = writeInfo("qelNode3.Out.ifo", book, "Finish", "In,Out", "Out");
  sheetbridge::clsStart node;
  // export: the workbook under the info file's base name.
  EXPECT_TRUE(node.exportNode(info, work + "/prj"));
  EXPECT_EQ(readFile(work + "/prj/ExcelRealFile/qelNode3.Out.xls"), readFile(book));
  const std::string lost = writeInfo("qelNode4.Out.ifo", work + "/gone.ods", "", "In", "Out");
  EXPECT_FALSE(node.exportNode(lost, work + "/prj"));
  EXPECT_FALSE(fs::exists(work + "/prj/ExcelRealFile/qelNode4.Out.xls"));

  // import: true without the workbook line, false (and the file gone) when
  // the workbook is missing.
  const std::string bare = work + "/qelNode9.x.ifo";
  writeFile(bare, "## Excel接続\r\nfunction=\r\n");
  EXPECT_TRUE(node.importNode(property, bare));
  EXPECT_TRUE(node.importNode(property, info));
  EXPECT_FALSE(node.importNode(property, lost));
  EXPECT_FALSE(fs::exists(lost));

  auto window = std::make_shared<Printer>();
  node.dispProperty(info, window);
  node.dispProperty(work + "/none.ifo", window);
  EXPECT_EQ(window->lines, (std::vector<std::string>{"Excel Path=" + book, "呼出マクロ名=Finish", "入力=2,In,Out",
                                                     "出力=1,Out", "Excel: プロパーティファイルを見つかりません。"}));
  EXPECT_TRUE(printer->lines.empty());

  // getResult without outputs.
  sheetbridge::nodeIO = {};
  Variant dsp;
  EXPECT_TRUE(node.getResult(dsp));
  EXPECT_EQ(dsp.array().size(), 1u);
}

TEST_F(LinkRun, TheRunButtonGoesIntoWorkbooksThatKeepBasicCode) {
  const std::string book = copyBook();
  // A blank in the batch file's path, and a double quote, which Shell's
  // command line holds only inside single quotes.
  const std::string batches[] = {work + "/run node.sh", work + "/run \"q\" node.sh"};
  for (int k = 0; k < 2; ++k) {
    writeFile(batches[k], "#!/bin/sh\ntouch '" + work + "/ran" + std::to_string(k) + "'\n");
    fs::permissions(batches[k], fs::perms::owner_all);
  }
  sheetbridge::clsStart node;
  auto press = [&](const std::string& path, int k = 0) {
    Args a{Variant(""), Variant("売上集計"), Variant(path), Variant(commandFolder()), Variant(int32_t{1}),
           Variant(automation::makeArray(std::vector<std::string>{"売上集計"})), Variant(batches[k]),
           Variant(int32_t{12 + k})};
    return node.invoke("make_run_Button", automation::CallKind::Method, a).toBool();
  };
  EXPECT_TRUE(press(book));
  EXPECT_EQ(printer->lines, std::vector<std::string>{"Excel を取得する..."});
  EXPECT_TRUE(press(book, 1));
  const std::string content = zipEntry(book, "content.xml");
  EXPECT_NE(content.find("売上集計"), std::string::npos);
  EXPECT_NE(content.find("Standard.KbxButtons.kbxRunNode12"), std::string::npos);
  // The button's routine starts the batch file.
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  automation::call(obj(automation::get(app, "Workbooks")), "Open", {Variant(book)});
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(batches[k]);
    automation::call(app, "Run", {Variant("link.ods!kbxRunNode" + std::to_string(12 + k))});
    // The batch file runs on its own; a loaded machine may take long to start it.
    const std::string ran = work + "/ran" + std::to_string(k);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!fs::exists(ran) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(ran));
  }
  // The same workbook as .xls keeps no Basic code: no button.
  ObjectPtr wb = obj(automation::get(app, "Workbooks", {Variant("link.ods")}));
  automation::call(wb, "SaveAs", Args{}.add("fileName", Variant(work + "/link.xls")));
  automation::call(app, "Quit");
  printer->lines.clear();
  EXPECT_FALSE(press(work + "/link.xls"));
  EXPECT_EQ(zipEntry(work + "/link.xls", "content.xml"), "");
  EXPECT_FALSE(press(work + "/none.ods"));
  EXPECT_EQ(printer->lines.back(), "SheetBridge: Excelファイル（\"" + work + "/none.ods\"）を見つかりませんでした。");
}

TEST_F(LinkRun, APivotSheetIsPreparedFromCsvWithoutAPrompt) {
  namespace modExcel = sheetbridge::modExcel;
  ASSERT_TRUE(sheetbridge::Module1::readPropertyFile(writeProperty(commandFolder())));
  const std::string csv = work + "/data.csv";
  writeFile(csv, "k,v\n1,2\n3,4\n");
  auto sheetValue = [](const std::string& sheet, int r, int c) {
    ObjectPtr ws = obj(automation::get(modExcel::xlBook, "Worksheets", {Variant(sheet)}));
    return automation::get(obj(automation::get(ws, "Cells", {Variant(r), Variant(c)})), "Value");
  };
  // A missing workbook is made with one sheet holding the data, once.
  const std::string made = work + "/made.ods";
  ASSERT_TRUE(modExcel::prepareSheetFromCsv(made, csv, "Sum", false, true));
  EXPECT_EQ(modExcel::sheetCount, 1);
  EXPECT_EQ(modExcel::sheetNames[1], "Sum");
  EXPECT_EQ(sheetValue("Sum", 3, 1).toDouble(), 3.0);
  EXPECT_TRUE(sheetValue("Sum", 4, 1).isEmpty());
  modExcel::closeWorkbook();

  // An existing workbook: its "<sheet>.Pivot" goes without a prompt and the
  // alerts are on again afterwards.
  const std::string book = copyBook("spreadsheet/book.ods", "book.ods");
  {
    ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
    ObjectPtr wb = obj(automation::call(obj(automation::get(app, "Workbooks")), "Open", {Variant(book)}));
    automation::put(obj(automation::call(obj(automation::get(wb, "Worksheets")), "Add")), "Name", "Data.Pivot");
    automation::call(wb, "Save");
    automation::call(app, "Quit");
  }
  ASSERT_TRUE(modExcel::prepareSheetFromCsv(book, csv, "Data", false, true));
  EXPECT_EQ(automation::get(obj(automation::get(modExcel::xlBook, "Worksheets")), "Count").toLong(), 1);
  EXPECT_TRUE(automation::get(modExcel::xlApp, "DisplayAlerts").toBool());
  EXPECT_EQ(sheetValue("Data", 2, 2).toDouble(), 2.0);

  // The add-in is installed afresh; the application stays hidden.
  modExcel::reinstallAddin();
  modExcel::reinstallAddin();
  EXPECT_FALSE(automation::get(modExcel::xlApp, "Visible").toBool());
  ObjectPtr addIn = obj(automation::get(modExcel::xlApp, "AddIns", {Variant("kobixstudioApp.xla")}));
  EXPECT_TRUE(automation::get(addIn, "Installed").toBool());
  modExcel::closeWorkbook();
}

// A workbook that does not open (a folder of a workbook's name) binds
// nothing: the open fails with Calc's reason in the message window, and the
// application started for it has gone.
TEST_F(LinkRun, AWorkbookThatDoesNotOpenFailsWithCalcsReason) {
  namespace modExcel = sheetbridge::modExcel;
  const std::string folder = work + "/folder.ods";
  fs::create_directories(folder);
  for (const bool keepInstance : {false, true}) {
    printer->lines.clear();
    EXPECT_FALSE(modExcel::openWorkbook(folder, false, keepInstance)) << keepInstance;
    EXPECT_FALSE(modExcel::xlBook);
    EXPECT_FALSE(modExcel::xlApp);
    ASSERT_FALSE(printer->lines.empty()) << keepInstance;
    EXPECT_EQ(printer->lines.back().rfind("SheetBridge: ", 0), 0u) << printer->lines.back();
    // The next open starts afresh and binds the workbook.
    const std::string book = copyBook("spreadsheet/book.ods", "book.ods");
    ASSERT_TRUE(modExcel::openWorkbook(book, false, keepInstance));
    EXPECT_TRUE(modExcel::xlBook);
    modExcel::closeWorkbook();
  }
}

// A workbook its caller closed itself, in the application started for it
// and in the user's own application: closing the work asks nothing of it and
// logs nothing; the application started here has quit, the user's stays.
TEST_F(LinkRun, AWorkbookItsCallerClosedIsLetGoWithoutAnError) {
  namespace modExcel = sheetbridge::modExcel;
  std::vector<std::string> logged;
  platform::setFailureSink([&](const std::string& line) { logged.push_back(line); });
  const auto noSink = platform::onScopeExit([] { platform::setFailureSink({}); });
  const std::string book = copyBook("spreadsheet/book.ods", "book.ods");

  std::remove(calctest::callLogPath().c_str());
  ASSERT_TRUE(modExcel::openWorkbook(book, false, false));
  EXPECT_TRUE(modExcel::startedHere);
  automation::call(modExcel::xlBook, "Close", {Variant(false)});
  modExcel::closeWorkbook();
  EXPECT_EQ(logged, std::vector<std::string>{});
  EXPECT_NE(readFile(calctest::callLogPath()).find("Application.Quit()"), std::string::npos);

  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  automation::put(app, "Visible", Variant(true));
  automation::call(obj(automation::get(app, "Workbooks")), "Open", {Variant(book)});
  ASSERT_TRUE(modExcel::openWorkbook(book, false, false));
  EXPECT_FALSE(modExcel::startedHere) << "the user's application counts as started here";
  automation::call(modExcel::xlBook, "Close", {Variant(false)});
  modExcel::closeWorkbook();
  EXPECT_EQ(logged, std::vector<std::string>{});
  EXPECT_TRUE(automation::get(app, "Visible").toBool()) << "the user's application has gone";
  automation::call(app, "Quit");
}

// The object bound at the open may be a workbook closed since, which
// answers for no application (Nothing): closing the work asks it nothing.
// The workbook still open, hidden in the user's application, is closed
// through the application bound at the open, and nothing is logged.
TEST_F(LinkRun, ClosingTheWorkAsksNoClosedWorkbookForItsApplication) {
  namespace modExcel = sheetbridge::modExcel;
  std::vector<std::string> logged;
  platform::setFailureSink([&](const std::string& line) { logged.push_back(line); });
  const auto noSink = platform::onScopeExit([] { platform::setFailureSink({}); });
  const std::string book = copyBook("spreadsheet/book.ods", "book.ods");
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr wb = obj(automation::call(obj(automation::get(app, "Workbooks")), "Open", {Variant(book)}));
  struct ClosedBook : automation::Dispatch {
    ClosedBook() {
      property("Name", [] { return Variant("book.ods"); });
      property("Parent", [] { return Variant(ObjectPtr()); });
      property("Application", [] { return Variant(ObjectPtr()); });
    }
  };
  modExcel::xlRoot = std::make_shared<ClosedBook>();
  modExcel::xlApp = app;
  modExcel::xlBook = wb;
  modExcel::startedHere = false;
  modExcel::closeWorkbook();
  EXPECT_EQ(logged, std::vector<std::string>{});
  EXPECT_FALSE(modExcel::xlRoot);
  EXPECT_FALSE(automation::tryGet(app, "Workbooks", {Variant("book.ods")})) << "the hidden workbook stays open";
  automation::call(app, "Quit");
}

TEST(SheetBridgeProgram, ServesTheLinkNodeByItsProgId) {
  ObjectPtr node = automation::createObjectOrThrow("SheetBridge.clsStart");
  EXPECT_GT(automation::serverProcessId(node), 0);
  Args icons{Variant(), Variant(), Variant()};
  EXPECT_EQ(automation::call(node, "getIconImageFileName", icons).toString(), "");
  EXPECT_EQ(icons[2].toString(), "toXls.ico");
  Args help{Variant(), Variant()};
  automation::call(node, "getHelpInfo", help);
  EXPECT_EQ(help[0].toString(), "/kobixstudioHELP.chm");
  EXPECT_EQ(help[1].toLong(), 1522);
  Args format{Variant()};
  EXPECT_FALSE(automation::call(node, "getInputFormat", format).toBool());
  EXPECT_EQ(format[0].toString(), "kbx");
  EXPECT_FALSE(automation::get(node, "isRunning").toBool());
  // Only the members of its interface answer.
  EXPECT_FALSE(automation::tryCall(node, "saveResult"));
  automation::call(node, "disconnection");
}

TEST(KbxScriptCommandLine, ProgramRootScriptAndMemoryInSlashForm) {
  struct Case {
    std::string cmd, root, script, line;
  } cases[] = {
      {"/opt/kbx/Cmd", "/home/u", "/t/0A.tmp", "\"/opt/kbx/Cmd/kbxScript\" \"/home/u\" \"/t/0A.tmp\" 300"},
      {"/opt/kbx/Cmd/", "/home/u", "/t/0A.tmp", "\"/opt/kbx/Cmd/kbxScript\" \"/home/u\" \"/t/0A.tmp\" 300"},
      {"C:\\kbx\\Cmd", "C:\\u", "C:\\t\\s.txt", "\"C:/kbx/Cmd/kbxScript\" \"C:/u\" \"C:/t/s.txt\" 300"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sheetbridge::modCallScript::kbxScriptCommandLine(c.script, c.cmd, c.root, 300), c.line);
}

}  // namespace
