// The node dialogs of the preprocessing methods in the form factory.
#include "dialogs/prep/CleaningFrm.h"
#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/MergeForm.h"
#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SampleForm.h"
#include "dialogs/prep/SummaryForm.h"
#include "dialogs/prep/colRetypeFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "dialogs/prep/frmGrouping.h"
#include "dialogs/prep/sortForm.h"
#include "commonui/NodeFormWidget.h"

namespace modNewForm {

namespace {
// The cast is unchecked, so this function may be registered only for widgets that derive from
// NodeForm.
void reset(QWidget& window) { static_cast<::NodeForm&>(window).initEnvSet(); }
}  // namespace

// Each entry ties a name to a maker and to the common reset. The makers are lambdas, so a dialog
// is constructed only when its maker is called, and the caller receives a plain pointer to a new
// window. A further dialog needs its own line here, with a class derived from NodeForm because of
// the cast in reset.
void registerPrepForms() {
  shell::registerNodeFormWidget("SampleForm", [] { return new SampleForm; }, reset);
  shell::registerNodeFormWidget("fileDivideFrm", [] { return new fileDivideFrm; }, reset);
  shell::registerNodeFormWidget("FltrFrm", [] { return new FltrFrm; }, reset);
  shell::registerNodeFormWidget("colRetypeFrm", [] { return new colRetypeFrm; }, reset);
  shell::registerNodeFormWidget("sortForm", [] { return new sortForm; }, reset);
  shell::registerNodeFormWidget("SummaryForm", [] { return new SummaryForm; }, reset);
  shell::registerNodeFormWidget("MergeForm", [] { return new MergeForm; }, reset);
  shell::registerNodeFormWidget("CleaningFrm", [] { return new CleaningFrm; }, reset);
  shell::registerNodeFormWidget("frmGrouping", [] { return new frmGrouping; }, reset);
}

void installPrepForms() { registerPrepForms(); }

}  // namespace modNewForm
