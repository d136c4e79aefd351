// The ZeltoCsv and ZeltoDat programs driven out of process as the workbench
// drives them, with the real node-run server and its import library.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "NodeRunTestKit.h"
#include "ZeltoFixture.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoCsvStart.h"
#include "platform/Process.h"

using namespace zeltotest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// disconnection ends the program: its process is gone soon after.
void expectDisconnectionEnds(automation::ObjectPtr& obj) {
  // The process id has to be taken first: after the disconnection and the reset no object is left
  // to ask for it. A failed assertion here leaves this helper only, and the calling test goes on.
  const long pid = automation::serverProcessId(obj);
  ASSERT_GT(pid, 0);
  automation::call(obj, "disconnection");
  obj.reset();
  // Ending takes the program a moment, so its process is polled: up to 500 waits of 10 ms, about
  // five seconds, left as soon as it is gone.
  for (int i = 0; i < 500 && platform::process::isRunning(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(platform::process::isRunning(pid));
}

// The data sheet's titles, column types and text form.
struct Sheet {
  // Titles and types run in parallel, one entry per column; the text stays empty when the file
  // could not be read or written out.
  std::vector<std::string> titles;
  std::vector<int16_t> types;
  std::string text;
};

// Reads one data-sheet file by two routes: titles and types by asking the server for the file
// itself, the text by loading it to a handle and writing that out. The handle is freed before
// returning.
Sheet readSheet(kbxtest::NodeRunTestKit& kit, const std::string& qdt) {
  Sheet s;
  // Handle 0 with a path asks about the file. The call fills the empty places: element 2 with the
  // column types, element 5 with the titles.
  Args a{Variant(qdt), Variant(int32_t{0}), Variant(), Variant(int32_t{0}), Variant(int32_t{0}), Variant()};
  const int32_t nCol = automation::call(kit.server(), "ds_getDataSheetInfos", a).toLong();
  // The loop goes by the count returned and not by the array sizes, because the arrays carry one
  // spare element past the last column.
  for (int32_t i = 0; i < nCol; ++i) {
    s.types.push_back(a[2].array().at(i).toInt());
    s.titles.push_back(a[5].array().at(i).toString());
  }
  const int32_t h = kit.readQdt(qdt);
  // Two fixed decimals make the expected text plain to write: 2.5 comes out as 2.50, while integer
  // columns keep their form.
  if (h != 0 && kit.writeText(h, "sheet.txt", "%.2f") == 0) s.text = readFile("sheet.txt");
  if (h != 0) kit.deleteSheet(h);
  return s;
}

}  // namespace

TEST(ZeltoServer, IconAnswersOfAFreshCsvObject) {
  auto obj = createServer("ZeltoCsv.clsStart");
  Args help{Variant(), Variant(int32_t{0})};
  automation::call(obj, "getHelpInfo", help);
  EXPECT_EQ(help[0].toString(), "Zelto.HLP");
  EXPECT_EQ(help[1].toLong(), 1102);
  Args icons{Variant(""), Variant(""), Variant("")};
  EXPECT_TRUE(automation::call(obj, "getIconImageFileName", icons).toBool());
  // The three arguments are outputs, and each must come back with the same icon name.
  EXPECT_EQ(icons.positional, (std::vector<Variant>(3, Variant("file1.ico"))));
  // The starting values 3 and true differ from the expected 0 and false, so the checks show that
  // the call wrote them.
  Args in{Variant(int32_t{3}), Variant(automation::makeArray(std::vector<std::string>(2))), Variant(true)};
  EXPECT_TRUE(automation::call(obj, "getInputInfo", in).toBool());
  EXPECT_EQ(in[0].toLong(), 0);
  EXPECT_FALSE(in[2].toBool());
  // The reverse of the input question: it starts from 0 and false and expects 1 and true. The one
  // output's name sits at index 1, so the array needs two elements.
  Args out{Variant(int32_t{0}), Variant(automation::makeArray(std::vector<std::string>(2))), Variant(false)};
  EXPECT_TRUE(automation::call(obj, "getOutputInfo", out).toBool());
  EXPECT_EQ(out[0].toLong(), 1);
  EXPECT_EQ(out[1].array().at(1).toString(), "data");
  EXPECT_TRUE(out[2].toBool());
  Args fmt{Variant("")};
  automation::call(obj, "getInputFormat", fmt);
  EXPECT_EQ(fmt[0].toString(), "");
  // The same argument goes through both questions, so the output format has to replace the empty
  // input format.
  automation::call(obj, "getOutputFormat", fmt);
  EXPECT_EQ(fmt[0].toString(), "zelto.csv");
  Args menu{Variant(int32_t{0}), Variant()};
  EXPECT_TRUE(automation::call(obj, "getPopupMenu", menu).toBool());
  EXPECT_EQ(menu[0].toLong(), 1);
  EXPECT_EQ(menu[1].array().at(1).toString(), "編集エディタを変更");
  expectDisconnectionEnds(obj);
}

TEST(ZeltoServer, CsvNodeRunsIntoADataSheetFile) {
  Folders dirs("csvrun");
  kbxtest::NodeRunTestKit kit(dirs.root + "/noderun");
  const std::string body = dirs.work + "/sales.csv";
  // The rows settle the column types: id holds whole numbers, price has 2.5 and 3.25 and so
  // becomes real, name is text. The last row's -1 must then appear as -1.00.
  writeFile(body, "id,price,name\r\n1,2.5,りんご\r\n2,3.25,pear\r\n30,-1,fig\r\n");
  const std::string info = dirs.work + "/qelNode4.data.ifo";

  // A model file dropped on the flow.
  auto obj = createServer("ZeltoCsv.clsStart");
  // The call gets the path of the info file to make and the path of the dropped model file; the
  // model path must become the info file's first line.
  EXPECT_TRUE(automation::call(obj, "activeXInitMakeInfoFile",
                               {Variant(dirs.propertyFile), Variant(kit.server()), Variant(info), Variant(body)})
                  .toBool());
  const auto lines = infoLines(info);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], body);
  expectDisconnectionEnds(obj);

  // Run.
  obj = createServer("ZeltoCsv.clsStart");
  // The earlier program has ended, so this object lives in a new process that knows nothing yet:
  // the node-run server and the message window are handed over before the load and the run.
  automation::put(obj, "dllRunNode", Variant(kit.server()));
  auto window = std::make_shared<kbxtest::MessageWindowDouble>();
  automation::call(obj, "setMsgWindow", {Variant(window)});
  automation::call(obj, "setIsStandAlone", {Variant(true)});
  // The object is loaded under qelNode4.ifo, while the info file made above and the result carry
  // the stem qelNode4.data.
  ASSERT_TRUE(loadObject(obj, dirs.propertyFile, 1, dirs.work + "/qelNode4.ifo"));
  ASSERT_TRUE(callBool(obj, "run"));
  EXPECT_FALSE(callBool(obj, "isRunning"));
  const std::string qdt = dirs.work + "/qelNode4.data.qdt";
  const Sheet sheet = readSheet(kit, qdt);
  EXPECT_EQ(sheet.titles, (std::vector<std::string>{"id", "price", "name"}));
  EXPECT_EQ(sheet.types, (std::vector<int16_t>{2, 3, 1}));  // integer, real, text
  EXPECT_EQ(sheet.text, "id,price,name\n1,2.50,りんご\n2,3.25,pear\n30,-1.00,fig\n");
  EXPECT_FALSE(callBool(obj, "outputFormatChanged"));
  // The array goes in with two elements of 9 and must come back as one element of 0, which shows
  // that it was replaced and not just filled.
  Args dsp{Variant(automation::makeArray(std::vector<int32_t>(2, 9)))};
  EXPECT_TRUE(automation::call(obj, "getResult", dsp).toBool());
  ASSERT_EQ(dsp[0].array().size(), 1u);
  EXPECT_EQ(dsp[0].array().at(0).toLong(), 0);
  // This call has to throw. If it returns, the line after it records the failure; if it throws,
  // the error number must say that there is no such member.
  try {
    automation::call(obj, "saveResult", {Variant("csv"), Variant(info), Variant(dirs.propertyFile), Variant()});
    ADD_FAILURE() << "saveResult answered";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), automation::kMemberNotFound);
  }

  // A body the import refuses: the run fails and leaves no stale output.
  writeFile(body, "id,price\r\n1,2\r\n3\r\n");
  // The header has two columns and the last row one cell. The data sheet of the good run above
  // still exists at this point, so its absence afterwards shows that the failing run removed it.
  EXPECT_FALSE(callBool(obj, "run"));
  EXPECT_FALSE(std::filesystem::exists(qdt));
  EXPECT_FALSE(window->lines.empty());  // the reason, in the message window
  expectDisconnectionEnds(obj);
}

TEST(ZeltoServer, DatNodeRunCopiesItsBody) {
  Folders dirs("datrun");
  const std::string body = dirs.work + "/model.dat";
  // Mixed line ends, two control bytes and no final line end: any conversion of the body as text
  // would change these bytes.
  const std::string bytes = "param n := 3;\r\nset S := a b c;\n\x01\x02";
  writeFile(body, bytes);
  writeFile(dirs.work + "/qelNode6.data.ifo", body + "\r\n");
  auto obj = createServer("ZeltoDat.clsStart");
  ASSERT_TRUE(loadObject(obj, dirs.propertyFile, 1, dirs.work + "/qelNode6.ifo"));
  EXPECT_TRUE(callBool(obj, "run"));
  EXPECT_EQ(readFile(dirs.work + "/qelNode6.data.dat"), bytes);
  Args fmt{Variant("")};
  automation::call(obj, "getOutputFormat", fmt);
  EXPECT_EQ(fmt[0].toString(), "zelto.dat");
  expectDisconnectionEnds(obj);
}

TEST(ZeltoServer, OldLayoutDataSheetIsImportedThroughTheNodeRunServer) {
  Folders dirs("oldimport");
  kbxtest::NodeRunTestKit kit(dirs.root + "/noderun");
  // An old export kept the node's data sheet as "<stem>.qdt" beside a stale csv.
  const std::string project = testsupport::freshFolder("old.kbx");
  writeFile(project + "/KBXVersionNumber.txt", "1.3\r\n");
  writeFile(project + "/qelNode3.csv", "stale\r\n");
  writeFile(dirs.work + "/src.csv", "k,v\r\n1,0.5\r\n2,1.25\r\n");
  // This object is made inside the test process, so the server can be set straight in the static
  // that its run uses.
  auto run = std::make_shared<ZeltoCsv::clsStart>();
  modDLL::dllRunNode = kit.server();
  writeFile(dirs.work + "/qelNode1.data.ifo", dirs.work + "/src.csv\r\n");
  ASSERT_TRUE(loadObject(run, dirs.propertyFile, 1, dirs.work + "/qelNode1.ifo"));
  ASSERT_TRUE(callBool(run, "run"));
  // The run above serves to produce a genuine data-sheet file, which then plays the old export's
  // sheet.
  std::filesystem::copy_file(dirs.work + "/qelNode1.data.qdt", project + "/qelNode3.qdt");

  const std::string info = dirs.work + "/qelNode3.ifo";
  // The info file names a body in another place, so the check below can tell that the import
  // rewrote its first line.
  writeFile(info, "/elsewhere/x.csv\r\n");
  auto obj = std::make_shared<ZeltoCsv::clsStart>();
  // The static is emptied first, so the import has to work with the server passed as its last
  // argument.
  modDLL::dllRunNode = nullptr;
  ASSERT_TRUE(projectCall(obj, "import", dirs.propertyFile, info, project, "表", kit.server()));
  const std::string dest = dirs.userRoot + "/old/files/表.csv";
  // The node reads this file back: each real in its shortest exact text.
  EXPECT_EQ(readFile(dest), "k,v\n1,0.5\n2,1.25\n");
  // The stale csv in the project must now hold the imported text, and further down the project's
  // info file must equal the rewritten one.
  EXPECT_EQ(readFile(project + "/qelNode3.csv"), readFile(dest));
  EXPECT_EQ(infoLines(info)[0], dest);
  EXPECT_EQ(readFile(project + "/qelNode3.ifo"), readFile(info));
  // The static outlives this test but the kit does not, so it must not keep the kit's server.
  modDLL::dllRunNode = nullptr;
}

TEST(ZeltoServer, AnOpenPropertyWindowKeepsTheProgramAfterDisconnection) {
  Folders dirs("property");
  const std::string body = dirs.work + "/b.csv";
  writeFile(body, "a\r\n");
  writeFile(dirs.work + "/qelNode2.data.ifo", body + "\r\n");
  auto obj = createServer("ZeltoCsv.clsStart");
  const long pid = automation::serverProcessId(obj);
  automation::call(obj, "dispProperty", {Variant(dirs.work + "/qelNode2.ifo"), Variant(automation::ObjectPtr())});
  automation::call(obj, "disconnection");
  obj.reset();
  // The window is on screen until the user closes it; the program waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(platform::process::isRunning(pid));
  // Nobody will close the window here, so the test has to end the process itself.
  platform::process::stop(pid);
}
