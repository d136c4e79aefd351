// The node-form factory over its kind table: shared and private dialogs, the
// kinds that share one dialog, kinds without a dialog, reset on every
// hand-out, placement near the main window, release and unload.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "system/NodeFormFactory.h"
#include "system/ShellHooks.h"

namespace {

// Owned by the fixture and referenced by the forms, which write to it from their destructors, so
// it has to outlive them.
struct Log {
  std::vector<std::string> unloaded;  // class names, in unload order
  int alive = 0;
};

class RecordingForm : public modNewForm::NodeForm {
 public:
  // With hasInit false the form stands for a dialog whose reset fails.
  RecordingForm(std::string cls, Log& log, bool hasInit) : cls_(std::move(cls)), log_(log), hasInit_(hasInit) {
    ++log_.alive;
  }
  // Destruction is what the tests count as unloading, so the log shows when the owner really let
  // go of a form.
  ~RecordingForm() override {
    --log_.alive;
    log_.unloaded.push_back(cls_);
  }
  void initEnvSet() override {
    if (!hasInit_) throw std::runtime_error("no initEnvSet");
    ++resets;
  }
  void setTopmost(bool on) override { topmost = on; }
  void move(double l, double t) override {
    left = l;
    top = t;
  }
  void setVisible(bool v) override { visible = v; }

  int resets = 0;
  bool topmost = false;
  bool visible = true;
  // -1 marks a form that was never moved.
  double left = -1, top = -1;

 private:
  std::string cls_;
  Log& log_;
  bool hasInit_;
};

class NodeFormFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each class gets a maker that builds a recording form under its own name; SummaryForm alone
    // is given a failing initEnvSet.
    for (const std::string& cls : modNewForm::nodeFormClasses())
      modNewForm::registerNodeForm(cls, [this, cls] {
        return std::make_unique<RecordingForm>(cls, log, cls != "SummaryForm");
      });
    // The numbers all differ, so mixing up an edge with a size would change the expected position.
    modNewForm::setMainWindowRect([](double& l, double& t, double& w, double& h) {
      l = 1500, t = 3000, w = 10000, h = 8000;
      return true;
    });
    shellHooks::hooks().prtMessage = [this](const std::string& s) { messages.push_back(s); };
  }
  void TearDown() override {
    // Comes first because the shared forms write to the fixture's log when destroyed, and the
    // makers hold a pointer to the fixture.
    modNewForm::unloadNodeForms();
    for (const std::string& cls : modNewForm::nodeFormClasses()) modNewForm::unregisterNodeForm(cls);
    modNewForm::setMainWindowRect(nullptr);
    shellHooks::hooks().prtMessage = nullptr;
  }
  RecordingForm* get(int kind, bool newInstance) {
    // The downcast is valid because the makers registered in SetUp build nothing but
    // RecordingForm; a null result stays null.
    return static_cast<RecordingForm*>(modNewForm::getNodeForm(kind, newInstance));
  }

  Log log;
  std::vector<std::string> messages;
};

// 25 kinds map to 23 classes, so some kinds share a dialog. The set proves that no class is listed
// twice, and each kind must name a listed class.
TEST_F(NodeFormFactoryTest, TableHasTheKindsAndClassesOfTheWorkbench) {
  EXPECT_EQ(modNewForm::nodeFormKinds().size(), 25u);
  EXPECT_EQ(modNewForm::nodeFormClasses().size(), 23u);
  std::set<std::string> classes(modNewForm::nodeFormClasses().begin(),
                                modNewForm::nodeFormClasses().end());
  EXPECT_EQ(classes.size(), 23u);
  for (const auto& k : modNewForm::nodeFormKinds()) EXPECT_EQ(classes.count(k.className), 1u) << k.capType;
  EXPECT_EQ(modNewForm::nodeFormClass(10), "SampleForm");
  EXPECT_EQ(modNewForm::nodeFormClass(24), "fileDivideFrm");
  EXPECT_EQ(modNewForm::nodeFormClass(58), "ModuleParameterForm");
  EXPECT_EQ(modNewForm::nodeFormClass(1), std::nullopt);
}

TEST_F(NodeFormFactoryTest, SharedPrivateAndSharingKindsOverTheWholeTable) {
  std::map<std::string, RecordingForm*> sharedByClass;
  for (const auto& k : modNewForm::nodeFormKinds()) {
    SCOPED_TRACE(k.capType);
    RecordingForm* shared = get(k.capType, false);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(get(k.capType, false), shared);  // the same object again
    // emplace keeps the first dialog stored for a class, so a later kind of that class is compared
    // with it.
    auto [it, first] = sharedByClass.emplace(k.className, shared);
    if (!first) EXPECT_EQ(it->second, shared);  // kinds of one class share it
    RecordingForm* own1 = get(k.capType, true);
    RecordingForm* own2 = get(k.capType, true);
    EXPECT_NE(own1, shared);
    EXPECT_NE(own2, own1);
    // The shared dialog already exists here, so releasing a private one destroys it without making
    // another.
    modNewForm::releaseNodeForm(k.capType, own1);
    modNewForm::releaseNodeForm(k.capType, own2);
  }
  EXPECT_EQ(sharedByClass.size(), 23u);
  EXPECT_EQ(get(34, false), get(71, false));
  EXPECT_EQ(get(35, false), get(34, false));
  // These kinds have no dialog and give null silently, unlike a kind whose class is known but not
  // registered, which also gives a message.
  for (int kind : {0, 1, 2, 20, 57, 61, 70, 72, 999, -1}) {
    EXPECT_EQ(modNewForm::getNodeForm(kind, false), nullptr) << kind;
    EXPECT_EQ(modNewForm::getNodeForm(kind, true), nullptr) << kind;
  }
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(log.alive, 23);  // every private instance was unloaded again
}

TEST_F(NodeFormFactoryTest, EveryHandOutResetsRaisesAndPlacesTheDialog) {
  RecordingForm* f = get(10, false);
  EXPECT_EQ(f->resets, 1);
  EXPECT_TRUE(f->topmost);
  // The offset is a tenth of the main window's size: 1500 + 10000 / 10 = 2500 from the left and
  // 3000 + 8000 / 10 = 3800 from the top.
  EXPECT_DOUBLE_EQ(f->left, 1500 + 1000);
  EXPECT_DOUBLE_EQ(f->top, 3000 + 800);
  // Moved away so that the next hand-out must place the dialog again to pass.
  f->left = f->top = 0;
  get(10, false);
  EXPECT_EQ(f->resets, 2);
  EXPECT_DOUBLE_EQ(f->left, 2500);
  // A dialog whose initEnvSet fails is served all the same.
  RecordingForm* summary = get(19, false);
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(summary->topmost);
  // Without a main window the dialog keeps its place.
  modNewForm::setMainWindowRect(nullptr);
  RecordingForm* own = get(11, true);
  EXPECT_DOUBLE_EQ(own->left, -1);
}

// Releasing a private dialog asks for the shared one of its class, which creates it if there is
// none. The count of live forms therefore stays at 1: the private one goes and the shared one
// appears.
TEST_F(NodeFormFactoryTest, ReleaseHidesTheSharedAndUnloadsAPrivateDialog) {
  RecordingForm* own = get(12, true);  // the shared FltrFrm was never asked for
  EXPECT_EQ(log.alive, 1);
  modNewForm::releaseNodeForm(12, own);
  EXPECT_EQ(log.unloaded, std::vector<std::string>{"FltrFrm"});
  // ... which made the shared one, not shown.
  RecordingForm* shared = static_cast<RecordingForm*>(modNewForm::sharedNodeForm("FltrFrm"));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(log.alive, 1);
  modNewForm::releaseNodeForm(12, shared);
  EXPECT_FALSE(shared->visible);
  EXPECT_EQ(log.alive, 1);
  // Compared relative to this value, because only the single reset made by the next hand-out
  // matters.
  const int resets = shared->resets;
  EXPECT_EQ(get(12, false), shared);
  EXPECT_EQ(shared->resets, resets + 1);
  modNewForm::releaseNodeForm(12, nullptr);  // nothing to do
  EXPECT_EQ(log.alive, 1);
}

// The unload order does not follow the order of requests: SampleForm, kind 10, is asked for second
// but unloaded third.
TEST_F(NodeFormFactoryTest, UnloadUnloadsTheSharedDialogsInOrderAndForgetsThem) {
  for (int kind : {60, 10, 9, 34, 58}) get(kind, false);
  RecordingForm* own = get(27, true);
  modNewForm::unloadNodeForms();
  EXPECT_EQ(log.unloaded, (std::vector<std::string>{"CleaningFrm", "NodeSpecDefineForm", "SampleForm",
                                                     "SequentialFrm", "ModuleParameterForm"}));
  // The lookup does not create a dialog, so null shows that the shared one was forgotten.
  EXPECT_EQ(modNewForm::sharedNodeForm("SampleForm"), nullptr);
  EXPECT_EQ(log.alive, 1);  // a private dialog belongs to its caller
  modNewForm::releaseNodeForm(27, own);
  EXPECT_EQ(log.alive, 1);  // ... gone; the shared KMeansFrm was made by the release
}

// Forgetting drops the factory's hold without destroying the dialog, so whoever still uses it has
// to release it.
TEST_F(NodeFormFactoryTest, ResetForgetsWithoutUnloading) {
  RecordingForm* before = get(13, false);
  modNewForm::resetNodeForms();
  EXPECT_TRUE(log.unloaded.empty());
  EXPECT_EQ(modNewForm::sharedNodeForm("kNNFrm"), nullptr);
  // The old dialog is still alive, so its address cannot be reused and a different pointer proves
  // a new object.
  EXPECT_NE(get(13, false), before);
  // The node that still holds the forgotten dialog releases it: unloaded.
  modNewForm::releaseNodeForm(13, before);
  // The forgotten dialog is no longer the shared one, so its release destroys it like a private
  // dialog instead of hiding it.
  EXPECT_EQ(log.unloaded, std::vector<std::string>{"kNNFrm"});
}

TEST_F(NodeFormFactoryTest, AKindWhoseDialogIsNotBuiltGivesNoneWithAMessage) {
  modNewForm::unregisterNodeForm("PredictFrm");
  EXPECT_FALSE(modNewForm::isNodeFormRegistered("PredictFrm"));
  EXPECT_EQ(modNewForm::getNodeForm(31, false), nullptr);
  EXPECT_EQ(modNewForm::getNodeForm(31, true), nullptr);
  // Each failed request gives its own message, whether it asked for a shared or a private dialog.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("PredictFrm"), std::string::npos);
  EXPECT_EQ(log.alive, 0);
}

}  // namespace
