// The members the network node objects answer alike in the workbench's
// add-on protocol, for each node class.
#include <gtest/gtest.h>

#include "netmodule/nodes/clsKBXIInference.h"
#include "netmodule/nodes/clsKBXILearning.h"
#include "netmodule/nodes/clsKBXIUpdateCPT.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "platform/automation/Automation.h"
#include "tests/netmodule/NodeTestKit.h"

using automation::Args;
using automation::SafeArray;
using automation::Variant;

namespace {

// Adds nothing to NodeFixture, whose TearDown sets the global message window back to null, so the
// window this test leaves there does not reach the next one.
class NodeProtocol : public nodetest::NodeFixture {};

TEST_F(NodeProtocol, TheSharedMembersAnswerPerClass) {
  // Each name list ends in an empty string that the node returns in its array but leaves out of
  // its count: {"table", ""} goes with a count of 1.
  const struct {
    automation::ObjectPtr node;
    int32_t help;
    std::string icon;
    std::vector<std::string> inputs, outputs;
  } cases[] = {
      {netnodes::newKBXILearningObject(), 2000, "cvpro-lrng32.ico", {"table", ""}, {"result", "cpt", ""}},
      {netnodes::newKBXIInferenceObject(), 5000, "cvpro-prpgt32.ico", {"model", "table", ""}, {"MAP", "Belief", ""}},
      {netnodes::newKBXIUpdateCPTObject(), 3000, "cvpro-lrng32.ico", {"model", "table", ""}, {"result", "cpt", ""}},
  };
  for (const auto& c : cases) {
    const auto& node = c.node;
    // The node answers by writing into its arguments, so the Args must be a named object that can
    // be read after the call; the Variants start out empty.
    Args help{Variant(), Variant()};
    automation::call(node, "getHelpInfo", help);
    EXPECT_EQ(help.positional[0].toString(), "CVModule.chm");
    EXPECT_EQ(help.positional[1].toLong(), c.help);

    // The file names come back in the first three arguments, all the same for one node, while the
    // return value is an empty string.
    Args icons{Variant(), Variant(), Variant(), Variant(int32_t{9})};
    EXPECT_EQ(automation::call(node, "getIconImageFileName", icons).toString(), "");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(icons.positional[i].toString(), c.icon);

    Args in{Variant(), Variant(), Variant(true)};
    EXPECT_TRUE(automation::call(node, "getInputInfo", in).toBool());
    EXPECT_EQ(in.positional[0].toLong(), static_cast<int32_t>(c.inputs.size() - 1));
    EXPECT_EQ(in.positional[1], Variant(automation::makeArray(c.inputs, 1)));
    // The flag went in as true, so false here can only come from the node writing it.
    EXPECT_FALSE(in.positional[2].toBool());
    Args out{Variant(), Variant(), Variant(true)};
    EXPECT_TRUE(automation::call(node, "getOutputInfo", out).toBool());
    EXPECT_EQ(out.positional[0].toLong(), static_cast<int32_t>(c.outputs.size() - 1));
    EXPECT_EQ(out.positional[1], Variant(automation::makeArray(c.outputs, 1)));

    for (const char* member : {"getInputFormat", "getOutputFormat"}) {
      Args format{Variant()};
      EXPECT_TRUE(automation::call(node, member, format).toBool());
      EXPECT_EQ(format.positional[0].toString(), "kbx");
    }
    // The 5 is a value the node has to overwrite: a count still at 5 would mean the argument was
    // never written.
    Args menu{Variant(int32_t{5}), Variant()};
    EXPECT_FALSE(automation::call(node, "getPopupMenu", menu).toBool());
    EXPECT_EQ(menu.positional[0].toLong(), 0);
    EXPECT_EQ(menu.positional[1].array().lbound(), 1);
    // A menu count of 0 still comes with an array of one element, at index 1, so a caller always
    // gets a dimensioned array.
    EXPECT_EQ(menu.positional[1].array().size(), 1u);
    // Nothing is read back from these four calls, so temporary arguments will do. RunMenu and
    // dispProperty answer true, export and import false.
    EXPECT_TRUE(automation::call(node, "RunMenu", {Variant("x")}).toBool());
    EXPECT_FALSE(automation::call(node, "export", {Variant("a"), Variant("b")}).toBool());
    EXPECT_FALSE(automation::call(node, "import", {Variant("a"), Variant("b")}).toBool());
    EXPECT_TRUE(automation::call(node, "dispProperty", {Variant("a"), Variant("b")}).toBool());
    EXPECT_FALSE(automation::get(node, "isRunning").toBool());

    // Two zero handles whatever the workbench passed, and no result without
    // an output file.
    for (size_t size : {0u, 1u, 5u}) {
      // The sizes cover arrays shorter and longer than the answer's two elements, and the filling
      // of 3 would show up if an element of the input were kept.
      Args handles{Variant(automation::makeArray(std::vector<int32_t>(size, 3)))};
      EXPECT_FALSE(automation::call(node, "getResult", handles).toBool());
      EXPECT_EQ(handles.positional[0], Variant(automation::makeArray(std::vector<int32_t>{0, 0})));
    }

    // The message window, by either member.
    auto window = std::make_shared<nodetest::MessageWindow>();
    // This window is a different object from the one SetUp installed, so the comparison below
    // proves that the call replaced it.
    automation::call(node, "setMsgWindow", {Variant(window)});
    EXPECT_EQ(cvmodule::g_hostMsgWindow(), window);
    // Cleared between the two ways of setting it; otherwise the check after messageBox would pass
    // on the window setMsgWindow had left.
    cvmodule::g_hostMsgWindow() = nullptr;
    automation::put(node, "messageBox", Variant(window));
    EXPECT_EQ(cvmodule::g_hostMsgWindow(), window);

    // Settings only stored, and calls that do nothing here.
    for (const char* member : {"StartApp", "EndApp", "disconnection"}) EXPECT_NO_THROW(automation::call(node, member));
    // These values are not read back; the test asks only that the node accepts them without an
    // exception.
    EXPECT_NO_THROW(automation::call(node, "setIsStandAlone", {Variant(true)}));
    EXPECT_NO_THROW(automation::call(node, "setHostInfo", {Variant("h"), Variant("1.2.3.4")}));
    EXPECT_NO_THROW(automation::put(node, "dllRunNode", Variant(window)));
    EXPECT_NO_THROW(automation::put(node, "nodeObject", Variant(window)));
  }
}

}  // namespace
