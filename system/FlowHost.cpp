/*
 * Keeps a raw pointer to the installed host; nothing here deletes it.
 */
#include "system/FlowHost.h"

namespace shell {
namespace {
FlowHost* g_host = nullptr;
}

FlowHost* flowHost() { return g_host; }
void setFlowHost(FlowHost* host) { g_host = host; }

}  // namespace shell
