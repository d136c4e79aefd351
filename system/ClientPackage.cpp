/*
 * Holds the process's one client pointer, null until installed and not owned.
 */
#include "system/ClientPackage.h"

namespace shell {
namespace {
ClientPackage* g_client = nullptr;
}

ClientPackage* clientPackage() { return g_client; }
void setClientPackage(ClientPackage* client) { g_client = client; }

}  // namespace shell
