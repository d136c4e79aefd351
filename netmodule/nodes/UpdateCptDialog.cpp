#include "netmodule/nodes/UpdateCptDialog.h"

namespace netnodes {
namespace {
UpdateCptDialogFactory& factory() {
  static UpdateCptDialogFactory f;
  return f;
}
}  // namespace

void setUpdateCptDialogFactory(UpdateCptDialogFactory f) { factory() = std::move(f); }

std::unique_ptr<UpdateCptDialog> makeUpdateCptDialog() {
  return factory() ? factory()() : nullptr;
}

}  // namespace netnodes
