/*
 * Sets up and clears the surroundings of tests that start the workbench as a process of its own,
 * and gives them helpers to check it. SetUp builds an install tree per test out of links to the
 * build and points the environment and the registration folder at it, so it has to run before a
 * server is started. exportedProject works inside the test process instead and leaves its archive
 * and two parameter files in base. waitFor, serverEnd and dataRows report failure only by their
 * return value, which the test has to check.
 */
#include "ClientFixture.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PluginHarness.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectArchive.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "dialogs/prep/NodeDialog.h"
#include "dialogs/prep/SampleParams.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"
#include "system/SystemPaths.h"
#include "tests/support/ScratchUserRoot.h"

namespace fs = std::filesystem;

namespace clienttest {

bool ClientWindow::has(const std::string& line) const {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// The search for part starts behind head, so letters of head itself do not count: with head "ab"
// and part "b" the line "ab" fails and "abb" passes. The default empty part is found at once,
// which leaves the test for head alone.
bool ClientWindow::hasStarting(const std::string& head, const std::string& part) const {
  for (const std::string& l : lines)
    if (l.rfind(head, 0) == 0 && l.find(part, head.size()) != std::string::npos) return true;
  return false;
}

void ClientFixture::SetUp() {
  static int argc = 1;
  static char arg0[] = "shell_automation_client_tests";
  static char* argv[] = {arg0, nullptr};
  // QApplication keeps references to argc and argv, hence the statics. The object is not deleted,
  // and a later test in the same process finds it through qApp.
  if (!qApp) new QApplication(argc, argv);
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  tree = std::make_unique<testtree::InstallTree>(name);
  base = tree->base.string();
  // The built programs, plug-ins and registrations; the folders the
  // workbench writes at run time stay this tree's own.
  const fs::path built = KBX_BUILD_ROOT;
  // Cmd is linked entry by entry into the tree's own folder. The loop over the build root then
  // finds Cmd present and passes over it.
  for (const auto& e : fs::directory_iterator(built / "Cmd"))
    if (!fs::exists(tree->root / "Cmd" / e.path().filename()))
      fs::create_symlink(e.path(), tree->root / "Cmd" / e.path().filename());
  for (const auto& e : fs::directory_iterator(built)) {
    const std::string entry = e.path().filename().string();
    if (entry == "Users" || entry == "seedDefaultDirectory" || entry == "temp") continue;
    if (!fs::exists(tree->root / entry)) fs::create_symlink(e.path(), tree->root / entry);
  }
  // What the started workbench reads: this tree's registry and settings;
  // its message boxes go to a file.
  setenv("KBX_HKLM", (tree->base / "HKLM.reg").c_str(), 1);
  // A process gets its environment when it starts, so a change made after a test has created its
  // server would not reach that server.
  setenv("KBX_HKCU", (tree->base / "HKCU.reg").c_str(), 1);
  setenv("KBX_MSGBOX_LOG", (tree->base / "boxes.txt").c_str(), 1);
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
}

void ClientFixture::TearDown() {
  automation::setRegistrationFolder("");
  for (const char* v : {"KBX_HKLM", "KBX_HKCU", "KBX_MSGBOX_LOG"}) unsetenv(v);
  tree.reset();
}

std::string ClientFixture::exportedProject() {
  const std::string root = testsupport::freshUserRoot(base + "/maker");
  initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
  fs::create_directories(root + "/temp/ds");
  // The services are shared by the whole process: copied here, silenced while the project is made,
  // and put back only after the flow is gone.
  NodeServices saved = nodeServices();
  nodeServices().prtMessage = [](const std::string&) {};
  std::string archive;
  {
    ProjectFlow flow;
    flow.setWorkPath(root + "/Work_1");
    flow.mnuPrjFlowNew();
    auto add = [&](int32_t kind, const std::string& caption) {
      qelNode* n = flow.getProject()->newNode(caption, flow.getWorkPath());
      n->setPrjFlow(&flow);
      n->capType = kind;
      n->setCaptionN(caption);
      n->initEachCapType();
      return n;
    };
    // The keys 1 to 4 come from the order of these four calls, so a new node belongs after them.
    qelNode* data = add(61, "売上");
    qelNode* sampling = add(10, "抽出");
    qelNode* pub = add(70, "公開");
    qelNode* input = add(70, "入力");
    // EXPECT and not ASSERT, because ASSERT leaves with a bare return, which does not compile in a
    // function that returns a string.
    EXPECT_TRUE(sampling->putMe(data, qelNode::emptyNode(), true));
    EXPECT_TRUE(flow.getProject()->addAafterB(pub->key(), sampling->key(), true));
    EXPECT_TRUE(flow.getProject()->addAafterB(input->key(), data->key(), true));

    plugintest::Rows rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i % 7), "1.5"});
    std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet({"id", "name", "score"}, {2, 1, 3}, rows));
    sheet->reopen();
    EXPECT_TRUE(sheet->write_to_binary_file(data->myNodeQdtPathName1()));
    auto result = std::make_shared<NodeIOData>();
    result->setQdtPathName(data->myNodeQdtPathName1());
    data->setMyResult(1, result);

    nodedlg::TableInfo table;
    table.qdtPath = data->myNodeQdtPathName1();
    table.nRows = kRows;
    table.nCols = 3;
    table.names = {"id", "name", "score"};
    table.types = {2, 1, 3};
    sampling::SampleParams p;
    sampling::fillFromTable(p, table);
    p.method = sampling::kFromTop;
    // 25% of the 40 rows, taken from the top, are 10 rows: the ids 0 to 9.
    p.count = "25%";
    p.selected = {"id", "name"};
    sampling::writeParameterFile(sampling->getMyInfoFullPath(), sampling, p, table);
    // Parameters a batch may set: a column the data lacks, a count that is
    // no number.
    nodedlg::TableInfo wider = table;
    wider.nCols = 4;
    wider.names.push_back("gone");
    wider.types.push_back(2);
    sampling::SampleParams gone = p;
    // Count and selection are set after the fill, so they hold whatever fillFromTable puts there.
    sampling::fillFromTable(gone, wider);
    gone.count = "25%";
    gone.selected = {"id", "gone"};
    sampling::writeParameterFile(base + "/gone.par", sampling, gone, wider);
    sampling::SampleParams zero = p;
    zero.count = "なし";
    sampling::writeParameterFile(base + "/zero.par", sampling, zero, table);
    EXPECT_TRUE(flow.mnuPrjFlowSave(false));
    archive = base + "/batch.prj";
    EXPECT_TRUE(sFunctions::exportProject(flow, flow.getPrjPath(), archive, {pub, input}));
    flow.tearDown();
  }
  nodeServices() = saved;
  return archive;
}

bool ClientFixture::waitFor(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is asked before the clock, so one that already holds gives true even when no
  // time is left.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

int ClientFixture::serverEnd(long pid) {
  // -1 covers a pid that is no process as well as a wait without an answer, and cannot be mistaken
  // for 0 or 128 + a signal.
  if (pid <= 0) return -1;
  return platform::process::wait(pid, std::chrono::minutes(3)).value_or(-1);
}

std::string ClientFixture::boxes() const {
  // A file that is not there reads as an empty text, the same as when no box was shown.
  std::ifstream in(base + "/boxes.txt", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

long ClientFixture::dataRows(const std::string& qdt) {
  dslib::DataSheet out(100);
  if (!out.read_from_binary_file(qdt)) return -1;
  return out.row_count();
}

}  // namespace clienttest
