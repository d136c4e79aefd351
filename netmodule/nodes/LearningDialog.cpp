#include "netmodule/nodes/LearningDialog.h"

namespace netnodes {
namespace {
LearningDialogFactory& factory() {
  static LearningDialogFactory f;
  return f;
}
}  // namespace

void setLearningDialogFactory(LearningDialogFactory f) { factory() = std::move(f); }

std::unique_ptr<LearningDialog> makeLearningDialog() {
  return factory() ? factory()() : nullptr;
}

}  // namespace netnodes
