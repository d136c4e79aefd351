/*
 * Keeps one non-owning pointer to the current menu owner.
 */
#include "system/PopUpMenuOwner.h"

namespace shell {
namespace {
PopUpMenuOwner* g_owner = nullptr;
}

PopUpMenuOwner::~PopUpMenuOwner() {
  // Another window that has since become owner stays set.
  if (g_owner == this) g_owner = nullptr;
}

PopUpMenuOwner* popUpMenuOwner() { return g_owner; }
void setPopUpMenuOwner(PopUpMenuOwner* owner) { g_owner = owner; }

}  // namespace shell
