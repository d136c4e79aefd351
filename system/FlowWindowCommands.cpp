/*
 * Keeps a raw pointer to the installed command set; installing another replaces it without
 * deleting.
 */
#include "system/FlowWindowCommands.h"

namespace shell {
namespace {
FlowWindowCommands* g_commands = nullptr;
}  // namespace

FlowWindowCommands* flowWindowCommands() { return g_commands; }
void setFlowWindowCommands(FlowWindowCommands* commands) { g_commands = commands; }

}  // namespace shell
