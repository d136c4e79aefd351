// The link dialogs and the node-removal dialog: the node lists, the tests of
// a link's ends in both dialogs, and the chosen names handed back.
#include <QListWidget>

#include "netmodule/windows/frmConnectNodesDlg.h"
#include "netmodule/windows/frmRemoveNodeDlg.h"
#include "tests/netmodule/DialogTestKit.h"

using namespace cvmodule;

namespace {

class LinkDialogs : public dlgtest::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // A -> B, and C unlinked; "a" differs from "A" only in letter case.
    openProject("net", {"A", "B", "C", "a"}, {{"A", "B"}});
  }

  // Shows the dialog, types the two names and presses OK; the message boxes
  // shown come back.
  template <class Dlg>
  std::vector<std::string> confirm(Dlg& dlg, const std::string& from, const std::string& to) {
    platform::ScriptedMsgBox boxes;
    dlg.load();
    dlg.show();
    dlg.cmbNodes(0)->setText(from);
    dlg.cmbNodes(1)->setText(to);
    press(dlg, "OKButton");
    return exclamations(boxes);
  }
};

TEST_F(LinkDialogs, BothListsHoldTheNetworksNodesWithNothingChosen) {
  frmConnectNodesDlg connect;
  frmDisconnectNodesDlg disconnect;
  connect.load();
  disconnect.load();
  EXPECT_EQ(connect.windowTitle(), QStringLiteral("Connect Nodes"));
  EXPECT_EQ(disconnect.windowTitle(), QStringLiteral("Disconnect Nodes"));
  for (frmLinkNodesDlg* dlg : {static_cast<frmLinkNodesDlg*>(&connect), static_cast<frmLinkNodesDlg*>(&disconnect)})
    for (int i : {0, 1}) {
      EXPECT_EQ(dlg->cmbNodes(i)->items(), (std::vector<std::string>{"A", "B", "C", "a"}));
      EXPECT_EQ(dlg->cmbNodes(i)->text(), "");
    }
  // Picking a list item puts it into the edit field.
  connect.cmbNodes(1)->list()->setCurrentRow(2);
  EXPECT_EQ(connect.cmbNodes(1)->text(), "C");
}

TEST_F(LinkDialogs, EachDialogTestsTheNamesInOrder) {
  const std::string none;
  const std::string noName = "ノード名が入力されていません";
  const std::string noNode = "存在しないノードが指定されました";
  const std::string same = "同一のノードが指定されています";
  const std::string exists = "指定したリンクは既に存在しています";
  const struct {
    std::string from, to;
    std::string connect, disconnect;  // the message, none for accepted
  } cases[] = {
      {"A", "", noName, noName},
      {"", "B", noName, noName},
      {"A", "Z", noNode, noNode},
      {"", "Z", noName, noName},  // the empty name is reported first
      {"B", "B", same, same},
      {"A", "B", exists, none},   // the link exists
      {"B", "A", exists, none},   // the reverse link exists
      {"A", "C", none, none},     // no link between them: disconnect accepts too
      {"a", "B", none, none},     // letter case makes another node
      {"A", "a", none, none},     // and two different names
  };
  for (const auto& c : cases) {
    for (bool connecting : {true, false}) {
      std::unique_ptr<frmLinkNodesDlg> dlg;
      if (connecting)
        dlg = std::make_unique<frmConnectNodesDlg>();
      else
        dlg = std::make_unique<frmDisconnectNodesDlg>();
      const std::string& expected = connecting ? c.connect : c.disconnect;
      const auto shown = confirm(*dlg, c.from, c.to);
      const std::string label = (connecting ? "connect " : "disconnect ") + c.from + " -> " + c.to;
      EXPECT_EQ(shown, expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected})
          << label;
      EXPECT_EQ(dlg->OnOK(), expected.empty()) << label;
      EXPECT_EQ(dlg->isVisible(), !expected.empty()) << label << ": stays open after a refusal";
      EXPECT_EQ(dlg->NodeFrom(), c.from) << label;
      EXPECT_EQ(dlg->NodeTo(), c.to) << label;
    }
  }
}

TEST_F(LinkDialogs, CancelAfterARefusalLeavesTheDialogUnconfirmed) {
  wintest::LogLines log;
  frmConnectNodesDlg dlg;
  ASSERT_EQ(confirm(dlg, "A", "B").size(), 1u);
  EXPECT_TRUE(log.has("指定したリンクは既に存在しています"));
  press(dlg, "CancelButton");
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.OnOK());
}

TEST_F(LinkDialogs, AConfirmedLinkEndsTheModalDisplay) {
  wintest::Responder responder([](QDialog& d) {
    auto& dlg = dynamic_cast<frmLinkNodesDlg&>(d);
    dlg.cmbNodes(0)->list()->setCurrentRow(1);
    dlg.cmbNodes(1)->list()->setCurrentRow(2);
    press(d, "OKButton");
    return d.result();
  });
  frmConnectNodesDlg dlg;
  EXPECT_EQ(dlg.showModal(), QDialog::Accepted);
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.NodeFrom(), "B");
  EXPECT_EQ(dlg.NodeTo(), "C");
}

TEST_F(LinkDialogs, WithoutAnActiveProjectTheListsAreEmptyAndNamesUnknown) {
  manager().ActivePrj(nullptr);
  frmDisconnectNodesDlg dlg;
  EXPECT_EQ(confirm(dlg, "A", "B"), std::vector<std::string>{"存在しないノードが指定されました"});
  EXPECT_TRUE(dlg.cmbNodes(0)->items().empty());
}

class RemoveNodeDialog : public LinkDialogs {};

TEST_F(RemoveNodeDialog, NothingSelectedIsRefused) {
  platform::ScriptedMsgBox boxes;
  frmRemoveNodeDlg dlg;
  dlg.load();
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Delete Node"));
  ASSERT_EQ(dlg.lstNodes()->count(), 4);
  press(dlg, "OKButton");
  EXPECT_EQ(exclamations(boxes), std::vector<std::string>{"ノード名が入力されていません"});
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(dlg.Nodes().empty());
}

TEST_F(RemoveNodeDialog, TheSelectedNamesComeBackInListOrder) {
  wintest::Responder responder([](QDialog& d) {
    auto& dlg = dynamic_cast<frmRemoveNodeDlg&>(d);
    // Selected out of order: the result follows the list.
    for (int row : {3, 0, 2}) dlg.lstNodes()->item(row)->setSelected(true);
    press(d, "OKButton");
    return d.result();
  });
  frmRemoveNodeDlg dlg;
  EXPECT_EQ(dlg.showModal(), QDialog::Accepted);
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.Nodes(), (std::vector<std::string>{"A", "C", "a"}));
}

}  // namespace
