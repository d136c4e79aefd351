#include "execution/gui/DbNodeDialogs.h"

#include <QGuiApplication>
#include <QScreen>
#include <memory>

#include "datasheet/SQLFrm.h"
#include "execution/DbNodeRun.h"
#include "model/CapType.h"
#include "model/qelNode.h"
#include "platform/qt/Modal.h"
#include "workspace/gui/SelPrjName.h"

namespace execution {
namespace {

// The SQL dialog of one run.  It closes itself after OK, Cancel or a run;
// unload only hides it (a second close would record a cancel over the run's
// result), and the dialog goes with the run.
class SqlNodeDialog : public DbNodeDialog {
 public:
  explicit SqlNodeDialog(qelNode& node) : form_(std::make_unique<SQLFrm>()) { form_->myQelnode = &node; }
  bool loadDb(qelNode& source, const std::string& infoPath, int16_t kind, bool parflg) override {
    return form_->loadObject(&source, infoPath, kind, parflg);
  }
  bool runStored() override { return form_->run(); }
  void showModal() override { form_->showModal(); }
  void unload() override { form_->hide(); }
  DllCallRec& callRecord() override { return form_->callRecord(); }

 private:
  std::unique_ptr<SQLFrm> form_;
};

// The table chooser of one run, centred on the screen.  A successful
// hand-over closes it; closing it before that records a cancel.
class TableNodeDialog : public DbNodeDialog {
 public:
  explicit TableNodeDialog(qelNode& node) : form_(std::make_unique<workspace::SelPrjName>()) {
    form_->orgQelNode = &node;
  }
  bool loadDb(qelNode& source, const std::string& infoPath, int16_t kind, bool parflg) override {
    if (!form_->loadObject(&source, infoPath, kind, parflg ? 1 : 0)) return false;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = form_->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      form_->move(frame.topLeft());
    }
    return true;
  }
  bool runStored() override { return form_->runST(false); }
  void showModal() override { platform::execModal(*form_); }
  void unload() override { form_->hide(); }
  DllCallRec& callRecord() override { return form_->callRecord(); }

 private:
  std::unique_ptr<workspace::SelPrjName> form_;
};

}  // namespace

void installDbNodeDialogs() {
  dbNodeServices().makeDialog = [](int32_t kind, qelNode& node) -> std::unique_ptr<DbNodeDialog> {
    if (kind == nodekind::SqlQuery) return std::make_unique<SqlNodeDialog>(node);
    if (kind == nodekind::TableSelection) return std::make_unique<TableNodeDialog>(node);
    return nullptr;
  };
}

}  // namespace execution
