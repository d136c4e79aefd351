// The node dialogs of the preprocessing methods in the form factory.
#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SampleForm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "shell/StartUpHooks.h"

namespace modNewForm {

void registerPrepForms() {
  registerNodeForm(10, [] { return new SampleForm; });
  registerNodeForm(24, [] { return new fileDivideFrm; });
}

void installPrepForms() {
  registerPrepForms();
  startUpHooks::hooks().resetNodeForms = forgetAllNodeForms;
}

}  // namespace modNewForm
