/*
 * Holds one pointer to the current data window without owning it; forgetting another window leaves
 * the entry alone.
 */
#include "system/DataEditWindow.h"

namespace shell {
namespace {
DataEditWindow* g_active = nullptr;
}

DataEditWindow* activeDataEditWindow() { return g_active; }
void setActiveDataEditWindow(DataEditWindow* window) { g_active = window; }
void forgetDataEditWindow(DataEditWindow* window) {
  if (g_active == window) g_active = nullptr;
}

}  // namespace shell
