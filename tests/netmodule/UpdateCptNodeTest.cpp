// The CPT-update node object in this process: the EM update of a two-node
// model from a table with missing cells (the fixed point known by hand) and
// its failures, the editor opened on the updated model, the start types of
// the info file, the missing model, and the CPT-update dialog confirmed or
// cancelled.
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <filesystem>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Node.h"
#include "model/InfoReaderAutomation.h"
#include "netmodule/nodes/UpdateCptDialog.h"
#include "netmodule/nodes/clsKBXILearning.h"
#include "netmodule/nodes/clsKBXIUpdateCPT.h"
#include "netmodule/nodes/gui/frmUpdateCPT.h"
#include "netmodule/windows/clsCVProApp.h"
#include "netmodule/windows/frmMain.h"
#include "platform/automation/Automation.h"
#include "tests/netmodule/NodeTestKit.h"

using namespace cvmodule;
using namespace netnodes;
using automation::Variant;
using nodetest::files;
namespace fs = std::filesystem;

namespace {

// A -> B with tables far from the data's, scored by chm; with `cycle`
// B -> A as well.
std::string pairModel(bool cycle) {
  // The first part must be a std::string: the conditional gives a plain pointer, and two pointers
  // cannot be joined with +. With the cycle A has a parent, so its table needs four numbers
  // instead of two.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<BIF VERSION=\"0.3\">\r\n<NETWORK>\r\n<NAME>pair</NAME>\r\n"
             "<VARIABLE TYPE=\"nature\"><NAME>A</NAME><OUTCOME>a0</OUTCOME><OUTCOME>a1</OUTCOME></VARIABLE>\r\n"
             "<VARIABLE TYPE=\"nature\"><NAME>B</NAME><OUTCOME>b0</OUTCOME><OUTCOME>b1</OUTCOME></VARIABLE>\r\n") +
         (cycle ? "<DEFINITION><FOR>A</FOR><GIVEN>B</GIVEN><TABLE>0.9 0.1 0.5 0.5</TABLE>"
                : "<DEFINITION><FOR>A</FOR><TABLE>0.9 0.1</TABLE>") +
         "<PROPERTY>info_chm = 0</PROPERTY></DEFINITION>\r\n"
         "<DEFINITION><FOR>B</FOR><GIVEN>A</GIVEN><TABLE>0.1 0.9 0.8 0.2</TABLE>"
         "<PROPERTY>info_chm = 0</PROPERTY></DEFINITION>\r\n"
         "</NETWORK>\r\n</BIF>\r\n";
}

// Complete rows a0 b0 3, a0 b1 1, a1 b0 2, a1 b1 4, then B missing in
// "a0" 2 and "a1" 3 rows.
std::string pairTable() {
  std::string csv = "A,B\r\n";
  // Fifteen rows: a0 has 3 + 1 + 2 = 6 and a1 has 2 + 4 + 3 = 9. The NULL cells match the "missing
  // value" line in kEmLines.
  const std::vector<std::pair<std::string, int>> rows = {{"a0,b0", 3}, {"a0,b1", 1},   {"a1,b0", 2},
                                                         {"a1,b1", 4}, {"a0,NULL", 2}, {"a1,NULL", 3}};
  for (const auto& [row, times] : rows)
    for (int i = 0; i < times; ++i) csv += row + "\r\n";
  return csv;
}

// The text ends with the StartType line, so the EM settings can be added straight after it.
std::string header(const std::string& kind) {
  return "##ベイジアンネットCPT更新\r\nfunction=Model:CVModule.clsKBXIUpdateCPT\r\nkey=1\r\n"
         "icon_name=ベイジアンネットCPT更新\r\nmemo=ベイジアンネットCPT更新\r\nStartType=" +
         kind + "\r\n";
}

// The three file lines hold only "x", yet the EM test finds its result at the paths given to
// loadObject, so these lines do not decide where the run reads and writes.
constexpr const char* kEmLines =
    "input file=x\r\noutput file=x\r\nmodel file=x\r\ninference type=1\r\ninference value=1000\r\n"
    "missing value=NULL,NA\r\niteration=300\r\n";

// Reads the table column by column: all states of the node for the first parent state, then for
// the next. For B that is b0|a0, b1|a0, b0|a1, b1|a1, the same order as the numbers in the model
// file.
std::vector<double> tableOf(const std::string& model, const std::string& name) {
  auto net = cvapi::test::loadNetwork(model);
  std::shared_ptr<cvapi::CCPTable> cpt;
  cvapi::test::node(*net, name)->get_CPT(&cpt);
  int32_t rows = 0, cols = 0;
  cpt->get_RowSize(&rows);
  cpt->get_ColSize(&cols);
  std::vector<double> values;
  for (int32_t c = 0; c < cols; ++c)
    for (int32_t r = 0; r < rows; ++r) {
      double v = 0;
      cpt->get_Data(r, c, &v);
      values.push_back(v);
    }
  return values;
}

// The CPT-update dialog as a test plays it.
struct DialogScript {
  // False makes showModal return without touching anything, which is how a cancelled dialog looks
  // to the node.
  bool confirm = true;
  // The start type the dialog reports once confirmed, whatever type it was loaded with.
  int32_t chosen = eStartTypeEM;
  // Counts the openings over the whole test, not per dialog object.
  int opened = 0;
  std::vector<std::string> loaded;  // input, output, info, model, start type
};

// Stands in for the real dialog behind the same interface. It writes what the node hands over into
// the script and answers from it, so no window is needed.
class ScriptedUpdateDialog : public UpdateCptDialog {
 public:
  // Holds the script by reference: the fixture owns it, and the recorded values can still be read
  // after the dialog is destroyed.
  explicit ScriptedUpdateDialog(DialogScript& s) : s_(s) {}
  int32_t startType() const override { return type_; }
  // Must come before makeInfoFile, which reads the recorded paths by position. The node goes on to
  // open the dialog even though this returns false.
  bool loadFile(const std::string& input, const std::string& output, const std::string& info,
                const std::string& model, int32_t type) override {
    s_.loaded = {input, output, info, model, std::to_string(type)};
    type_ = type;
    // The dialog counts as cancelled from the start, and only a confirmed showModal clears the
    // flag. Without this, a flag left by an earlier confirmation would make a cancelled dialog
    // look confirmed.
    g_isUpdateDlgCanceled = true;
    return false;
  }
  // When cancelled, the loaded start type and the cancelled flag both stay as loadFile set them.
  void showModal() override {
    ++s_.opened;
    if (!s_.confirm) return;
    type_ = s_.chosen;
    g_isUpdateDlgCanceled = false;
  }
  // Prints the settings lines into the file already open under fileNo. The lines up to StartType
  // are not printed here, though the finished file has them, and the order of the pairs is the
  // order the tests expect in the file.
  bool makeInfoFile(int16_t fileNo, bool) override {
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"input file", s_.loaded[0]}, {"output file", s_.loaded[1]}, {"model file", s_.loaded[3]},
             {"inference type", "1"}, {"inference value", "1000"}, {"missing value", "NULL,NA"},
             {"iteration", "300"}})
      automation::call(g_infoReader, "print_one_line", {Variant(fileNo), Variant(key), Variant(value)});
    return true;
  }

 private:
  DialogScript& s_;
  int32_t type_ = 0;
};

// Prepares a plain and a cyclic model, a table with missing cells and the paths of the outputs.
// Each test writes its own info file, since the start type in it decides what a run does.
class UpdateCptNode : public nodetest::NodeFixture {
 protected:
  // The base set-up comes first because the files below are written into the folder it provides.
  void SetUp() override {
    NodeFixture::SetUp();
    // The factory captures this fixture, so it must not outlive it; TearDown puts an empty one in
    // its place.
    setUpdateCptDialogFactory([this] { return std::make_unique<ScriptedUpdateDialog>(script_); });
    testsupport::writeFile(dir_ + "/model.mod", pairModel(false));
    testsupport::writeFile(dir_ + "/cyclic.mod", pairModel(true));
    table_ = makeTable(dir_ + "/data.csv", pairTable());
    info_ = dir_ + "/node.ifo";
    updated_ = dir_ + "/result.mod";
  }
  // The order matters: the editor is closed while its node still exists, then the node is
  // released, and the factory that points at this fixture is cleared before the base cleans up.
  void TearDown() override {
    closeEditor(node_.get());
    node_.reset();
    setUpdateCptDialogFactory({});
    NodeFixture::TearDown();
  }
  // Makes a new node each time, so no state of an earlier load carries over within a test. The
  // model is named as a .qdt path although the tests only write the .mod beside it.
  bool load(const std::string& model = "model") {
    node_ = std::make_shared<clsKBXIUpdateCPT>();
    return automation::call(node_, "loadObject",
                            {Variant(property_), Variant(int32_t{2}), files({dir_ + "/" + model + ".qdt", table_}),
                             Variant(), Variant(int32_t{2}), files({dir_ + "/result.qdt", dir_ + "/cpt.qdt"}),
                             Variant(), Variant(info_)})
        .toBool();
  }
  bool run() { return automation::call(node_, "Run").toBool(); }
  // Gives only the yes or no of getResult; what the call does with the handle array is checked in
  // the server test.
  bool result() {
    return automation::call(node_, "getResult", {Variant(automation::makeArray(std::vector<int32_t>{9}))}).toBool();
  }

  DialogScript script_;
  std::string table_, info_, updated_;
  std::shared_ptr<clsKBXIUpdateCPT> node_;
};

// With B missing, a row says nothing about P(B|A), so the complete rows alone fix it. For a0 that
// is 3/4, and the two missing rows shared out by it confirm the value: (3 + 0.75 * 2) / 6 = 0.75.
TEST_F(UpdateCptNode, EmOnATableWithNullCellsReachesTheKnownTables) {
  testsupport::writeFile(info_, header("em algorithm") + kEmLines);
  ::unsetenv("ROOTDIR");
  // ROOTDIR was removed just before, so the value checked after the run was set by the node and
  // not inherited from the environment.
  ASSERT_TRUE(load());
  EXPECT_EQ(node_->startType(), eStartTypeEM);
  // Drops whatever the load printed, so the comparison below sees the lines of the run alone.
  window_->lines.clear();
  platform::ScriptedMsgBox boxes;
  EXPECT_TRUE(run());
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(lines(), (std::vector<std::string>{"開始: 不完全データによる CPT 更新", "終了: 不完全データによる CPT 更新"}));
  ASSERT_NE(std::getenv("ROOTDIR"), nullptr);
  EXPECT_EQ(std::string(std::getenv("ROOTDIR")), record_.systemUserRoot);

  // P(A) from every row, P(B|A) from the complete rows: normalised and far
  // from the model's own tables.
  const std::vector<double> a = tableOf(updated_, "A"), b = tableOf(updated_, "B");
  // A uses all 15 rows, 6 and 9. B uses the complete rows: 3 and 1 of 4 under a0, 2 and 4 of 6
  // under a1.
  const std::vector<double> wantA = {6.0 / 15, 9.0 / 15}, wantB = {0.75, 0.25, 2.0 / 6, 4.0 / 6};
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 4u);
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(a[i], wantA[i], 1e-6) << i;
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(b[i], wantB[i], 1e-6) << i;
  // The update goes to result.mod; the input model must keep its own numbers.
  EXPECT_EQ(tableOf(dir_ + "/model.mod", "B"), (std::vector<double>{0.1, 0.9, 0.8, 0.2}));

  // The settings file and the converted tables are working files of the run and must not stay
  // behind after a success.
  for (const char* gone : {"data.em.ifo", "data.transe.qdt", "data.revise.csv", "result.csv", "cpt.csv"})
    EXPECT_FALSE(fs::exists(dir_ + "/" + gone)) << gone;
  EXPECT_TRUE(result());
  EXPECT_NE(tableText(dir_ + "/cpt.qdt").find("B,b0,A,a0,0.75"), std::string::npos) << tableText(dir_ + "/cpt.qdt");
  EXPECT_NE(tableText(dir_ + "/result.qdt").find("ノード総数,2"), std::string::npos);
}

// A failed update must leave nothing that could be taken for a result, not even an older file at
// the same path.
TEST_F(UpdateCptNode, AFailedEmUpdateDeletesTheUpdatedModel) {
  testsupport::writeFile(info_, header("em algorithm") + kEmLines);
  // A cyclic model is refused when the node is loaded.
  EXPECT_FALSE(load("cyclic"));
  cvmodule::modCVError::saveErrInfo(nullptr);
  // A settings file that cannot be written (a folder holds its name).
  const struct {
    const char* model;
    bool blockSettings;
  } cases[] = {{"model", true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(load(c.model)) << c.model;
    // The inner folder keeps data.em.ifo from being empty, so a simple remove cannot clear it out
    // of the way before the settings are written.
    if (c.blockSettings) fs::create_directories(dir_ + "/data.em.ifo/keep");
    // Written after the load, so its absence below can only come from the failed run.
    testsupport::writeFile(updated_, "old");
    window_->lines.clear();
    platform::ScriptedMsgBox boxes;
    EXPECT_FALSE(run()) << c.model;
    EXPECT_TRUE(boxes.shown().empty()) << c.model;
    // The failure is reported as a line in the message window, in place of the end line, and no
    // message box may appear.
    EXPECT_EQ(lines(), (std::vector<std::string>{"開始: 不完全データによる CPT 更新",
                                                 "不完全データによる CPT 更新 に失敗しました"}))
        << c.model;
    EXPECT_FALSE(fs::exists(updated_)) << c.model;
    EXPECT_FALSE(fs::exists(dir_ + "/result.qdt")) << c.model;
    EXPECT_FALSE(fs::exists(dir_ + "/data.transe.qdt")) << c.model;
    EXPECT_FALSE(fs::exists(dir_ + "/data.revise.csv")) << c.model;
    EXPECT_FALSE(result()) << c.model;
    cvmodule::modCVError::saveErrInfo(nullptr);
  }
}

TEST_F(UpdateCptNode, EditOpensTheEditorLockedAndConvertsTheUpdatedModelAtOnce) {
  testsupport::writeFile(info_, header("edit"));
  // Puts a model at the output path, where the editor looks for the updated one. Its b0|a0 of 0.1
  // is the number looked for in cpt.qdt below.
  fs::copy_file(dir_ + "/model.mod", updated_);
  ASSERT_TRUE(load());
  EXPECT_EQ(node_->startType(), eStartTypeEdit);
  window_->lines.clear();
  EXPECT_TRUE(run());
  EXPECT_TRUE(g_isStructureFixed);
  frmMain* form = node_->app()->mainForm();
  ASSERT_NE(form, nullptr);
  // Run has already returned true, yet the node still counts as running because the editor stays
  // open. TearDown closes it.
  EXPECT_TRUE(automation::call(node_, "isRunning").toBool());
  for (const char* name : {"mnuFileOpen", "mnuFileSaveAs"})
    EXPECT_FALSE(form->findChild<QAction*>(QString::fromLatin1(name))->isEnabled()) << name;
  for (int i : {0, 1, 2}) EXPECT_FALSE(form->basicButton(i)->isEnabled()) << i;
  EXPECT_FALSE(form->editButton(0)->isEnabled());
  // The tables of the model as it was opened, before any edit.
  EXPECT_NE(tableText(dir_ + "/cpt.qdt").find("B,b0,A,a0,0.1"), std::string::npos);
  EXPECT_TRUE(lines().empty());
}

TEST_F(UpdateCptNode, StartTypesOfTheInfoFile) {
  // readUpdateMode is called below without a loaded node, so the test supplies the global reader
  // itself.
  g_infoReader = infoReaderAutomation::newReaderObject();
  const struct {
    std::string text;
    // What readUpdateMode must give. "edit,1" shows that text after a comma is ignored;
    // "inference" falls back to the CPT update, and so does an info file that is not there.
    int32_t type;
  } cases[] = {{"", eStartTypeCPTUpdate},
               {header("edit,1"), eStartTypeEdit},
               {header("learning"), eStartTypeLearning},
               {header("cpt update"), eStartTypeCPTUpdate},
               {header("em algorithm") + kEmLines, eStartTypeEM},
               {header("inference"), eStartTypeCPTUpdate}};
  for (const auto& c : cases) {
    // Without this the file of the case before would remain, and the case with no file would not
    // be tested.
    fs::remove(info_);
    if (!c.text.empty()) testsupport::writeFile(info_, c.text);
    EXPECT_EQ(clsKBXIUpdateCPT::readUpdateMode(info_), c.type) << c.text;
  }

  // "learning" runs no update but converts the updated model there is.
  testsupport::writeFile(info_, header("learning"));
  fs::copy_file(dir_ + "/model.mod", updated_);
  ASSERT_TRUE(load());
  window_->lines.clear();
  // False here means that no update ran, not that nothing was done: the two tables checked below
  // are still written from the copied model.
  EXPECT_FALSE(run());
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(fs::exists(dir_ + "/result.qdt"));
  EXPECT_TRUE(fs::exists(dir_ + "/cpt.qdt"));
}

// No window was handed to this node and no file was named, so Run has to answer false without
// relying on either.
TEST_F(UpdateCptNode, RunBeforeALoadGivesFalse) {
  node_ = std::make_shared<clsKBXIUpdateCPT>();
  EXPECT_FALSE(run());
  EXPECT_TRUE(lines().empty());
}

TEST_F(UpdateCptNode, LoadRefusalsArePrintedNotShown) {
  // A model whose node A is numeric, against the table's text column A.
  std::string numeric = pairModel(false);
  // A replace of length 0 inserts the properties in front of the first outcome of A and leaves the
  // rest of the model as it was.
  numeric.replace(numeric.find("<OUTCOME>a0"), 0, "<PROPERTY>001 = 0</PROPERTY><PROPERTY>002 = 5</PROPERTY>");
  testsupport::writeFile(dir_ + "/numeric.mod", numeric);
  const struct {
    std::string model, property;
    // The exact lines expected in the message window. The list is empty for the absent property
    // file, where the load fails without a line.
    std::vector<std::string> printed;
  } cases[] = {
      {"none", property_, {"モデルが存在しません"}},
      {"numeric", property_, {"Aの列属性が異なります"}},
      {"model", dir_ + "/no-property.txt", {}},
  };
  for (const auto& c : cases) {
    // load() passes property_ on, so changing the member is what selects the property file for
    // each case.
    property_ = c.property;
    window_->lines.clear();
    platform::ScriptedMsgBox boxes;
    EXPECT_FALSE(load(c.model)) << c.model;
    EXPECT_TRUE(boxes.shown().empty()) << c.model;
    EXPECT_EQ(lines(), c.printed) << c.model;
  }
}

TEST_F(UpdateCptNode, ShowConfirmedRewritesTheInfoFileAndRunsCancelledLeavesNoResult) {
  testsupport::writeFile(info_, header("cpt update"));
  ASSERT_TRUE(load());
  window_->lines.clear();
  automation::call(node_, "Show");
  EXPECT_EQ(script_.opened, 1);
  // The dialog gets the CSV and .mod paths although the node was loaded with .qdt names. The final
  // "2" is the start type read from the info file, the CPT update.
  EXPECT_EQ(script_.loaded, (std::vector<std::string>{dir_ + "/data.csv", updated_, info_, dir_ + "/model.mod", "2"}));
  // The StartType line changes from "cpt update" to "em algorithm", the type chosen in the dialog,
  // and the settings follow it.
  EXPECT_EQ(testsupport::readFile(info_),
            header("em algorithm") + "input file=" + dir_ + "/data.csv\r\noutput file=" + updated_ +
                "\r\nmodel file=" + dir_ + "/model.mod\r\ninference type=1\r\ninference value=1000\r\n"
                "missing value=NULL,NA\r\niteration=300\r\n");
  // Show does not stop at writing the file: a confirmed dialog starts the update at once, with the
  // same lines as Run.
  EXPECT_EQ(lines(), (std::vector<std::string>{"開始: 不完全データによる CPT 更新", "終了: 不完全データによる CPT 更新"}));
  EXPECT_TRUE(result());

  // Cancelled: the info file stays and there is no result.
  script_.confirm = false;
  const std::string before = testsupport::readFile(info_);
  window_->lines.clear();
  automation::call(node_, "Show");
  EXPECT_EQ(script_.opened, 2);
  // The second dialog starts from the EM type because the first one rewrote the info file.
  EXPECT_EQ(script_.loaded[4], "4");
  EXPECT_EQ(testsupport::readFile(info_), before);
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(g_resultInvalid);
  // The first Show did give a result; cancelling the second withdraws it.
  EXPECT_FALSE(result());
}

TEST_F(UpdateCptNode, TheModuleDialogConfirmedForEmWritesItsSettingsAndRuns) {
  // Replaces the scripted factory from SetUp with the module's own dialog, so it must come before
  // Show.
  installUpdateCptDialog();
  testsupport::writeFile(info_, header("cpt update"));
  ASSERT_TRUE(load());
  window_->lines.clear();
  std::vector<std::string> seen;
  // Runs when the modal dialog opens. The option is clicked before OK, because OK confirms
  // whatever is chosen at that moment.
  wintest::Responder dialogs([&seen](QDialog& d) {
    seen.push_back(d.objectName().toStdString());
    d.findChild<QRadioButton*>(QStringLiteral("opMissing"))->click();
    d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    return d.result();
  });
  automation::call(node_, "Show");
  // Exactly one dialog may open; a second one would add its name to the list.
  EXPECT_EQ(seen, std::vector<std::string>{"frmUpdateCPT"});
  // Same layout as with the scripted dialog, but the iteration count is 100: nothing was typed, so
  // this is the dialog's own starting value.
  EXPECT_EQ(testsupport::readFile(info_),
            header("em algorithm") + "input file=" + dir_ + "/data.csv\r\noutput file=" + updated_ +
                "\r\nmodel file=" + dir_ + "/model.mod\r\ninference type=1\r\ninference value=1000\r\n"
                "missing value=NULL,NA\r\niteration=100\r\n");
  EXPECT_EQ(lines(), (std::vector<std::string>{"開始: 不完全データによる CPT 更新", "終了: 不完全データによる CPT 更新"}));
  EXPECT_TRUE(result());
  EXPECT_NEAR(tableOf(updated_, "B")[0], 0.75, 1e-6);
}

}  // namespace
