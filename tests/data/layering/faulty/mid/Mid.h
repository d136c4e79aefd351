/*
 * Upper layer, building on base and defining types Base.h merely declares.
 */
#pragma once
#include "base/Base.h"
int mid();
namespace mid_ns {
class MidThing
{
};
}  // namespace mid_ns
template <typename T>
struct MidBox {
  T value;
};
