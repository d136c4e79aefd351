#pragma once
// The context menu of a node icon: which shared menu a node pops and the
// states of its items, by the node's kind and state.
#include <cstdint>
#include <string>

class qelNode;

namespace iconmenu {

// Sets the shared menus' items for the node and gives the menu to pop ("" for
// none: the optimisation-model kind).  The menu icon index is set to the
// node's key for script, module input/output, module and kind-0 nodes.
std::string prepareIconMenu(qelNode& nd, int16_t& menuIconIndex);

}  // namespace iconmenu
