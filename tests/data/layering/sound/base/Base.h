#pragma once
int base();
// Declared here and defined in this layer (Base.cpp) as well as above it
// (top/Top.cpp, another namespace there): the lowest definition counts.
class Shared;
// Defined in mid/ and known in the layer file.
class MidKnown;
struct BaseThing {
  friend class TopThing;  // a friend names no dependency
  // class TopThing;
  int n = 0;
};
