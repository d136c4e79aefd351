// The editor watcher over a scripted editor program: saves copied into the
// node, the watch ending with the editor, and the start checks.
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "NodeTestSupport.h"
#include "ScratchFiles.h"
#include "execution/RunEditorForm.h"
#include "execution/RunServices.h"
#include "platform/MsgBox.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Runs RunEditorForm against a real child program and checks what reaches a node's model file. The
// fixture prepares a node of kind 36 with a model file, and a separate edited file with the same
// text. order() hands the child a text to save or "quit"; the watcher's timer then notices the
// newer file, so the tests wait with the event loop running. What a copy sets off is read from
// three records: forgotten, refreshed and the flow's arrowRedraws.
void ensureApp() {
  if (QCoreApplication::instance()) return;
  // Static because QCoreApplication keeps a reference to argc and the argv pointer for as long as
  // it lives.
  static int argc = 1;
  static char arg0[] = "editor_watch_tests";
  static char* argv[] = {arg0, nullptr};
  new QCoreApplication(argc, argv);
}

class RunEditorFormTest : public NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    ensureApp();
    flow.workPath = testsupport::freshFolder("editor");
    // Counts refreshes of this fixture's flow alone. The lambda holds `this`, so TearDown must put
    // the default services back before the fixture goes.
    execution::runServices().refreshIcon = [this](NodeFlowWindow* f) { refreshed += f == &flow; };
    model = make(36, "model");
    fs::create_directories(fs::path(model->myNodeZeltoModelDefPathName()).parent_path());
    writeFile(model->myNodeZeltoModelDefPathName(), "var x;\n");
    edited = flow.workPath + "/edited.mod";
    writeFile(edited, "var x;\n");
    forgotten.clear();  // what making the node forgot
  }
  void TearDown() override {
    execution::runServices() = execution::RunServices{};
    NodeFixture::TearDown();
  }

  // Hands the editor an order and waits, with the event loop running, until
  // the editor has taken it.
  static void order(const std::string& file, const std::string& text) {
    // Written under another name and then renamed, so the polling editor cannot read a
    // half-written order.
    writeFile(file + ".part", text);
    fs::rename(file + ".part", file + ".order");
    // The editor removes the order before acting on it, so a return means taken, not saved.
    // Callers wait for the result themselves.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(file + ".order"); }, 10000));
  }

  qelNode* model = nullptr;
  std::string edited;
  int refreshed = 0;
};

TEST_F(RunEditorFormTest, EverySaveIsCopiedIntoTheNodeUntilTheEditorEnds) {
  RunEditorForm watcher;
  ASSERT_TRUE(watcher.launchEditor(SCRIPTED_EDITOR, edited, model));
  EXPECT_EQ(watcher.timer()->interval(), 100);
  EXPECT_TRUE(watcher.isWatching());

  for (const std::string text : {"var y;\n", "var z;\n"}) {
    order(edited, text);
    // Each copy is awaited before the next order. Two saves between two polls could be seen as
    // one, and the counts of two below would no longer hold.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(model->myNodeZeltoModelDefPathName()) == text; }, 10000));
  }
  EXPECT_EQ(forgotten, (std::vector<std::pair<int, bool>>{{model->key(), true}, {model->key(), true}}));
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(flow.arrowRedraws, 2);

  order(edited, "quit");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.isWatching(); }, 10000));
  // Nothing polls any more: a later change stays where it is.
  EXPECT_FALSE(watcher.timer()->isActive());
  EXPECT_EQ(readFile(model->myNodeZeltoModelDefPathName()), "var z;\n");
  EXPECT_EQ(forgotten.size(), 2u);
}

TEST_F(RunEditorFormTest, OnlyANewerTimeIsASave) {
  // The node's own model file, last saved well before now.
  const std::string file = model->myNodeZeltoModelDefPathName();
  // Far enough back that the time set below, one second later, is still in the past: a save is
  // judged against the last time seen, not against the clock.
  const auto kept = fs::file_time_type::clock::now() - std::chrono::seconds(100);
  fs::last_write_time(file, kept);
  RunEditorForm watcher;
  ASSERT_TRUE(watcher.startEditor(SCRIPTED_EDITOR, model));
  watcher.timer()->stop();  // the test polls by hand

  writeFile(file, "changed, same time\n");
  // Writing set the time to now; putting it back leaves new content under an old time, which the
  // poll must not take for a save.
  fs::last_write_time(file, kept);
  watcher.m_Timer_processChecker_Timer();
  EXPECT_TRUE(forgotten.empty());

  fs::last_write_time(file, kept + std::chrono::seconds(1));
  watcher.m_Timer_processChecker_Timer();
  EXPECT_EQ(forgotten.size(), 1u);
  // Copying the file into itself is no new save.
  watcher.m_Timer_processChecker_Timer();
  watcher.m_Timer_processChecker_Timer();
  EXPECT_EQ(forgotten.size(), 1u);
  EXPECT_EQ(readFile(file), "changed, same time\n");
  order(file, "quit");
}

TEST_F(RunEditorFormTest, AFailedCopyShowsTheInternalErrorAndTheWatchGoesOn) {
  // Without its folder the model file cannot be written, so the copy fails while the edited file
  // itself is fine.
  fs::remove_all(fs::path(model->myNodeZeltoModelDefPathName()).parent_path());
  platform::ScriptedMsgBox boxes;
  RunEditorForm watcher;
  ASSERT_TRUE(watcher.launchEditor(SCRIPTED_EDITOR, edited, model));
  order(edited, "var q;\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown().empty(); }, 10000));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"internal error : RunEditorForm::m_Timer_processChecker_Timer()"});
  EXPECT_TRUE(forgotten.empty());
  EXPECT_TRUE(watcher.isWatching());
  order(edited, "quit");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.isWatching(); }, 10000));
}

TEST_F(RunEditorFormTest, AFileWithoutNodeIsWatchedButNeverCopied) {
  RunEditorForm watcher;
  ASSERT_TRUE(watcher.startEditor02(SCRIPTED_EDITOR, edited));
  order(edited, "saved\n");
  // The editor finishes a save before it looks for the next order, so the text is on disk by the
  // time it quits.
  order(edited, "quit");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.isWatching(); }, 10000));
  EXPECT_EQ(readFile(edited), "saved\n");
  EXPECT_TRUE(forgotten.empty());
  EXPECT_EQ(readFile(model->myNodeZeltoModelDefPathName()), "var x;\n");
}

TEST_F(RunEditorFormTest, TheStartChecksTheEditorTheKindAndTheFiles) {
  qelNode* other = make(10, "method");
  // The right kind, but its model file is never written.
  qelNode* noModel = make(36, "empty model");
  forgotten.clear();
  const std::string missing = flow.workPath + "/missing";
  RunEditorForm watcher;
  EXPECT_FALSE(watcher.startEditor(SCRIPTED_EDITOR, other));
  EXPECT_FALSE(watcher.startEditor(SCRIPTED_EDITOR, noModel));
  EXPECT_FALSE(watcher.startEditor(missing, model));
  EXPECT_FALSE(watcher.startEditor(SCRIPTED_EDITOR, nullptr));
  EXPECT_FALSE(watcher.startEditor02(SCRIPTED_EDITOR, missing));
  EXPECT_FALSE(watcher.startEditor02(missing, edited));
  EXPECT_FALSE(watcher.launchEditor(SCRIPTED_EDITOR, missing, model));
  // The refused starts leave the watcher idle, and the same one is started successfully below.
  EXPECT_FALSE(watcher.isWatching());
  EXPECT_FALSE(watcher.copyBackModelFile(nullptr, edited));
  EXPECT_FALSE(watcher.copyBackModelFile(model, missing));

  // The model node's own file: the editor saves it in place.
  ASSERT_TRUE(watcher.startEditor(SCRIPTED_EDITOR, model));
  order(model->myNodeZeltoModelDefPathName(), "var w;\n");
  // Source and target are one file here, so its content cannot show that the poll has run; the
  // forgotten entry can.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !forgotten.empty(); }, 10000));
  EXPECT_EQ(forgotten, (std::vector<std::pair<int, bool>>{{model->key(), true}}));
  EXPECT_EQ(readFile(model->myNodeZeltoModelDefPathName()), "var w;\n");
  order(model->myNodeZeltoModelDefPathName(), "quit");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.isWatching(); }, 10000));
}

}  // namespace
