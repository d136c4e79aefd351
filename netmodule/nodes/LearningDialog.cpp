/*
 * Holds one factory for the whole process; makeLearningDialog calls whichever was registered last.
 */
#include "netmodule/nodes/LearningDialog.h"

namespace netnodes {
namespace {
// The local static is built on first use, so registering during another file's static
// initialisation works too.
LearningDialogFactory& learningDialogFactory() {
  static LearningDialogFactory f;
  return f;
}
}  // namespace

void setLearningDialogFactory(LearningDialogFactory f) { learningDialogFactory() = std::move(f); }

std::unique_ptr<LearningDialog> makeLearningDialog() {
  return learningDialogFactory() ? learningDialogFactory()() : nullptr;
}

}  // namespace netnodes
