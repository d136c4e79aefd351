// The network window's pop-up menus: their items in order with the
// localised captions, and one event per item.
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "netmodule/windows/frmPrjWndMenu.h"
#include "tests/netmodule/WindowsTestKit.h"

using namespace cvmodule;

namespace {

// Flattens a menu into strings, with "-" for a separator, so that order, wording and grouping are
// compared in one step. The first test reads the three menus and two submenus this way. The second
// puts a spy on each listed signal and triggers the actions directly, without opening a menu. Both
// start with wintest::app(), because Qt needs an application object before any widget.
std::vector<std::string> captions(QMenu* menu) {
  std::vector<std::string> out;
  for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

TEST(PrjWndMenu, MenusHoldTheItemsInOrderWithTheirTexts) {
  wintest::app();
  frmPrjWndMenu form;
  EXPECT_EQ(form.PrjMenu()->objectName(), QStringLiteral("mnuPrjWnd"));
  EXPECT_EQ(form.NodeMenu()->objectName(), QStringLiteral("mnuNode"));
  EXPECT_EQ(form.RinkMenu()->objectName(), QStringLiteral("mnuRink"));
  EXPECT_EQ(captions(form.PrjMenu()),
            (std::vector<std::string>{"リンクの作成(&C)...", "ノードの作成(&A)...", "ノードの再配置(&R)", "CPT更新", "-",
                                      "拡大解除", "プロパティ(&I)"}));
  // In the outer list a submenu shows only as its parent's caption, so its own items are read
  // through the parent action's menu().
  EXPECT_EQ(captions(form.item("mnuPrjWndReposition")->menu()),
            (std::vector<std::string>{"円形配置", "階層的配置", "自動配置"}));
  EXPECT_EQ(captions(form.item("mnuPrjWndUpdateCPT")->menu()),
            (std::vector<std::string>{"完全データによるCPT更新", "不完全データからのCPT更新"}));
  EXPECT_EQ(captions(form.NodeMenu()),
            (std::vector<std::string>{"プロパティ(&I)", "-", "State モニター(&S)", "-", "削除(&D)"}));
  EXPECT_EQ(captions(form.RinkMenu()), (std::vector<std::string>{"削除(&D)"}));
}

TEST(PrjWndMenu, EachItemRaisesItsOwnEventAndSubmenuParentsNone) {
  wintest::app();
  frmPrjWndMenu form;
  const struct {
    const char* item;
    void (frmPrjWndMenu::*event)();
  } items[] = {
      {"mnuPrjWndAddNode", &frmPrjWndMenu::OnAddNode},
      {"mnuPrjWndAddLink", &frmPrjWndMenu::OnAddLink},
      {"mnuPrjWndRepositionCircular", &frmPrjWndMenu::OnReposCircular},
      {"mnuPrjWndRepositionLinear", &frmPrjWndMenu::OnReposLinear},
      {"mnuPrjWndRepositionFree", &frmPrjWndMenu::OnreposFree},
      {"mnuPrjWndResetZoom", &frmPrjWndMenu::OnResetZoom},
      {"mnuPrjWndProp", &frmPrjWndMenu::OnProperty},
      {"mnuNodeProp", &frmPrjWndMenu::OnNodeProperty},
      {"mnuNodeState", &frmPrjWndMenu::OnNodeState},
      {"mnuNodeDelete", &frmPrjWndMenu::OnNodeDelete},
      {"mnuRinkDelete", &frmPrjWndMenu::OnRinkDelete},
      {"mnuPrjWndUpdateCPTComplete", &frmPrjWndMenu::OnUpdateCPT},
      {"mnuPrjWndUpdateCPTInomplete", &frmPrjWndMenu::OnUpdateEM},
  };
  // A QSignalSpy can be neither copied nor moved, so the vector holds pointers.
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (const auto& i : items) spies.push_back(std::make_unique<QSignalSpy>(&form, i.event));
  // The parents are triggered before any item, while all counts must still be zero; a parent wired
  // to a signal would show up here.
  for (const char* parent : {"mnuPrjWndReposition", "mnuPrjWndUpdateCPT"}) {
    ASSERT_NE(form.item(parent), nullptr);
    form.item(parent)->trigger();
  }
  for (const auto& s : spies) EXPECT_EQ(s->count(), 0);
  for (size_t i = 0; i < std::size(items); ++i) {
    QAction* action = form.item(items[i].item);
    ASSERT_NE(action, nullptr) << items[i].item;
    action->trigger();
    // Counts add up over the loop: after the third item (i = 2) spies 0 to 2 stand at one and the
    // rest at zero. This catches an item that raises a second signal, the wrong one, or its own
    // twice.
    for (size_t j = 0; j < spies.size(); ++j) EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << items[i].item;
  }
}

}  // namespace
