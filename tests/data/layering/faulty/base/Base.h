#pragma once
int base();
// Types of the layer above, declared so that no include shows them.
namespace mid_ns { class MidThing; }
template <typename T> struct MidBox;
