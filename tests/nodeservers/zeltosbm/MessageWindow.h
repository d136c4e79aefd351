#pragma once
// The workbench's message window for the model node's tests: the lines
// printed into it, and what a program started by the run window wrote.
#include <string>

#include "NodeRunTestKit.h"

namespace zeltosbmtest {

class MessageWindow : public kbxtest::MessageWindowDouble {
 public:
  std::string programOutput;
  MessageWindow() {
    method("prtMessageWithoutAutoKaigyou", [this](automation::Args& a) {
      programOutput += a[0].toString();
      return automation::Variant();
    });
  }
};

}  // namespace zeltosbmtest
