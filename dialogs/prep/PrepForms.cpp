// The node dialogs of the preprocessing methods in the form factory.
#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SampleForm.h"
#include "dialogs/prep/fileDivideFrm.h"

namespace modNewForm {

void registerPrepForms() {
  registerNodeForm(10, [] { return new SampleForm; });
  registerNodeForm(24, [] { return new fileDivideFrm; });
}

}  // namespace modNewForm
