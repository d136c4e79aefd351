/*
 * Gives the SheetBridge tests their surroundings: a Qt application and a Calc environment set up
 * before main, a folder for each test, and helpers that write the files a node reads. SetUp
 * empties the folder and then fills the process-wide globals, and TearDown closes the workbook and
 * disconnects before it releases them. The fixture's file helpers build on the work path, so they
 * need SetUp first. Data sheets are made and read back by running the kbxScript program on small
 * generated scripts.
 */
#include "tests/nodeservers/sheetbridge/SheetBridgeFixture.h"

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/InfoReaderAutomation.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/gui/SheetBridgeWindows.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/Process.h"
#include "tests/support/CalcTestEnvironment.h"

namespace fs = std::filesystem;

namespace sbtest {

namespace {

// QApplication keeps references to argc and argv, so both are static and live as long as it does.
// The application is never deleted.
QApplication& app() {
  static int argc = 1;
  static char arg0[] = "sheetbridge_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// These two exist for their initialisers, which run in this order before main. The test framework
// takes ownership of the environment.
const auto* const qapp = &app();
const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

// Numbers the scripts s1.txt, s2.txt and so on within the process. They lie beside the test
// folders, so emptying one of those does not touch them.
std::string script(const std::string& text) {
  fs::create_directories("scripts");
  static int n = 0;
  const std::string path = fs::absolute("scripts/s" + std::to_string(++n) + ".txt").string();
  writeFile(path, text);
  return path;
}

// Waits for the script to end. A failed ASSERT leaves only this function, so the calling helper
// carries on, with the test already marked as failed.
void runScript(const std::string& text) {
  const std::string root = fs::absolute("scripts").string();
  platform::process::StartOptions o;
  o.stdoutFile = "/dev/null";
  const int rc = platform::process::runAndWait(
      "\"" + commandFolder() + "/kbxScript\" \"" + root + "\" \"" + script(text) + "\" 300", o);
  ASSERT_EQ(rc, 0) << text;
}

}  // namespace

// Keeps each printed message so that tests can read it. The handler holds this, so the object must
// stay where it is; SetUp keeps it behind a shared pointer.
Printer::Printer() {
  method("prtMessage", [this](automation::Args& a) {
    lines.push_back(a[0].toString());
    return automation::Variant();
  });
}

// Binary mode keeps the CRLF line ends as they are given. An existing file is replaced.
void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string commandFolder() { return std::string(KBX_BUILD_ROOT) + "/Cmd"; }

void makeQdt(const std::string& csvText, const std::string& qdt) {
  const std::string csv = qdt + ".src.csv";
  writeFile(csv, csvText);
  runScript("a=read_file(\"" + csv + "\");\r\ndump_to_file(a,\"" + qdt + "\");\r\n");
}

std::string qdtAsCsv(const std::string& qdt) {
  // The name differs from makeQdt's ".src.csv", so the source text is not overwritten.
  const std::string csv = qdt + ".back.csv";
  runScript("a=read_file(\"" + qdt + "\");\r\ndump_to_file(a,\"" + csv + "\");\r\n");
  return readFile(csv);
}

void SheetBridgeTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The folder is named after the test alone, without its suite, so test names must differ across
  // suites.
  work = fs::absolute(std::string("sb-") + info->name()).string();
  // Emptied at the start and not in TearDown, so a test's files remain after it ends.
  fs::remove_all(work);
  user = work + "/user";
  temp = user + "/temp";
  fs::create_directories(temp + "/ds");
  sheetbridge::installWindows();
  printer = std::make_shared<Printer>();
  // The node prints to the same object the fixture holds, which is how a test sees its messages.
  serverGlobals::msgWindow = printer;
  sheetbridge::infoObject = infoReaderAutomation::newReaderObject();
  sheetbridge::nodeIO = {};
  sheetbridge::running = false;
  sheetbridge::modExcel::startedHere = false;
  modDLL::dllRunNode.reset();
}

void SheetBridgeTest::TearDown() {
  sheetbridge::modExcel::closeWorkbook();
  // The conditional works as an if: an unset disconnect routine is skipped.
  modDLL::routines().disconnect ? modDLL::routines().disconnect() : void();
  serverGlobals::msgWindow.reset();
  sheetbridge::infoObject.reset();
}

// Name and value take turns, one line each, so an added entry needs both lines.
std::string SheetBridgeTest::writeProperty(const std::string& cmd) {
  const std::string path = work + "/systemInformationsForActiveX.txt";
  writeFile(path, "==systemRoot==\r\n" + work + "\r\n==systemUserRoot==\r\n" + user + "\r\n==systemCmd==\r\n" + cmd +
                      "\r\n==systemIcon==\r\n" + work + "/Icon\r\n==systemTemp==\r\n" + temp +
                      "\r\n==systemDummyData==\r\n" + work + "/dummy\r\n==max_work_memory==\r\n300\r\n"
                      "==number_prt_format==\r\n%.6f\r\n");
  return path;
}

std::string SheetBridgeTest::writeInfo(const std::string& name, const std::string& workbook, const std::string& macro,
                                       const std::string& inputs, const std::string& outputs) {
  const std::string path = work + "/" + name;
  std::string text = "## Excel接続\r\nfunction=Excel\r\nkey=3\r\nicon_name=toXls\r\nmemo=\r\nExcelファイル=" + workbook +
                     "\r\n呼出マクロ名=" + macro + "\r\n入力名=" + inputs + "\r\n出力名=" + outputs + "\r\n";
  // With no inputs the entry is left out altogether, rather than written empty.
  if (!inputs.empty()) text += "input_qdt_file1=\r\n";
  text += "max_memory=300\r\n";
  writeFile(path, text);
  return path;
}

// Tests work on a copy, so the shared test data stays unchanged; copying twice to one name
// replaces the first copy.
std::string SheetBridgeTest::copyBook(const std::string& from, const std::string& to) {
  const std::string path = work + "/" + to;
  fs::copy_file(std::string(KBX_TEST_DATA_DIR) + "/" + from, path, fs::copy_options::overwrite_existing);
  return path;
}

}  // namespace sbtest
