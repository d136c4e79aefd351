/*
 * Supplies the windows that S node runs ask for through splusNodeHooks(). Installing first calls
 * install(), then sets one hook that shows a finished report and one that creates a graph-sheet
 * window. Both kinds are allocated here and handed over without an owner. The graph-sheet window
 * joins the GSPagesForm widget to the GraphSheetWindow interface, so the node code can drive it
 * without knowing the widget.
 */
#include "execution/gui/SplusNodeWindows.h"

#include "execution/SplusNodeRun.h"
#include "execution/gui/GSPagesForm.h"
#include "commonui/ShellGui.h"
#include "commonui/repWindow.h"

namespace execution::splusNode {
namespace {

// The graph-sheet window as the S nodes drive it; it deletes itself when it
// closes, so the node never owns it.
class NodeGraphSheetWindow : public GSPagesForm, public GraphSheetWindow {
 public:
  NodeGraphSheetWindow() { setAttribute(Qt::WA_DeleteOnClose); }
  void setCaption(const std::string& caption) override { setWindowTitle(QString::fromStdString(caption)); }
  void setMemoN(const std::string& memo) override { GSPagesForm::memoN() = memo; }
  // The form's accessor is non-const because it returns a reference; the cast is harmless to the
  // object as the text is only copied out.
  std::string memoN() const override { return const_cast<NodeGraphSheetWindow*>(this)->GSPagesForm::memoN(); }
  void setDataSetName(const std::string& name) override { GSPagesForm::dataSetName() = name; }
  void showTopmost() override {
    initGS::setWindowTopmost(*this, true);
    show();
  }
  bool loadGS(const std::string& sObject, const std::string& graphFile, bool parentIsSysFun) override {
    // The qualified name is needed: an unqualified call would find this override again and recurse
    // without end.
    return GSPagesForm::loadGS(sObject, graphFile, parentIsSysFun);
  }
  bool initGGS(const std::string& graphFile, const std::string& sObject, bool protect) override {
    return GSPagesForm::initGGS(graphFile, sObject, protect);
  }
  // Closing leads to deletion, so the node must not use its pointer after this call.
  void unload() override { close(); }
};

}  // namespace

void installSplusNodeWindows() {
  install();
  // A report window deletes itself when it closes.
  splusNodeHooks().showReport = [](const std::string& path, const std::string& caption) {
    auto* report = new repWindow;
    if (!path.empty()) report->loadFile(path);
    report->setWindowTitle(QString::fromStdString(caption));
    initGS::centerOnScreen(*report);
    initGS::setWindowTopmost(*report, true);
    report->show();
  };
  splusNodeHooks().newGraphSheetWindow = []() -> GraphSheetWindow* { return new NodeGraphSheetWindow; };
}

}  // namespace execution::splusNode
