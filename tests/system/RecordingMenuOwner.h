#pragma once
// A pop-up menu owner that records the members the menus call on it.
#include <string>
#include <vector>

#include "system/PopUpMenuOwner.h"

class RecordingMenuOwner : public shell::PopUpMenuOwner {
 public:
  bool callMenuMember(const std::string& member) override {
    calls.push_back(member);
    return true;
  }
  std::vector<std::string> calls;
};
