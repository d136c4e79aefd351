/*
 * Holds the registered dialog factory in a function-local static, built on first use, so
 * registration works even during the start-up of other static objects.
 */
#include "netmodule/nodes/UpdateCptDialog.h"

namespace netnodes {
namespace {
UpdateCptDialogFactory& updateCptDialogFactory() {
  static UpdateCptDialogFactory f;
  return f;
}
}  // namespace

void setUpdateCptDialogFactory(UpdateCptDialogFactory f) { updateCptDialogFactory() = std::move(f); }

std::unique_ptr<UpdateCptDialog> makeUpdateCptDialog() {
  return updateCptDialogFactory() ? updateCptDialogFactory()() : nullptr;
}

}  // namespace netnodes
