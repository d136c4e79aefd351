/*
 * Top layer: top() calls mid(), and top::Shared derives from BaseThing.
 */
#include "mid/Mid.h"
#include "../base/Base.h"
#include "not/in/the/tree.h"
namespace top {
class Shared final : public BaseThing {};
}  // namespace top
class TopThing {};
int top() { return mid(); }
