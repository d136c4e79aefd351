// The chooser's project and data modes: the lists of the object browser.
#include <QLabel>
#include <vector>

#include "flow/PrjFlow.h"
#include "workspace/ObjectBrowser.h"
#include "workspace/gui/SelPrjName.h"

namespace workspace {

void SelPrjName::selectProject(const ObjectBrowser& browser, PrjFlow& flow) {
  setWindowTitle(QStringLiteral("プロジェクト選択"));
  Label1->setText(QStringLiteral("プロジェクト名"));
  kind_ = Kind::project;
  // The function keeps a reference to flow, not a copy, so the flow window must still exist when
  // the stored function is called.
  openProject_ = [&flow](const std::string& name) { return flow.mnuPrjFlowOpen(name); };
  projectIsOpened_ = false;
  int n = 0;
  std::vector<std::string> keys;
  const auto projects = browser.TrVwPrjList(n, keys);
  // Only the names and their count reach the list; the keys are not read here.
  fillList(projects, n);
}

void SelPrjName::selectData(const ObjectBrowser& browser, std::function<void(const std::string&)> changeObject) {
  setWindowTitle(QStringLiteral("データ選択"));
  Label1->setText(QStringLiteral("データ名"));
  kind_ = Kind::data;
  changeObject_ = std::move(changeObject);
  // Clears the result of an earlier use of the dialog, so projectIsOpened() does not report an old
  // choice.
  projectIsOpened_ = false;
  int n = 0;
  const auto items = browser.TrVwDataList(n);
  fillList(items, n);
}

}  // namespace workspace
