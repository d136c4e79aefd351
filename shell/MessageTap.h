#pragma once
// The lines printed to the message window while a tap lives, passed on to
// the window as ever: what a step said, for the message that reports it.
#include <functional>
#include <string>
#include <vector>

#include "system/ShellHooks.h"

namespace shell {

class MessageTap {
 public:
  MessageTap() : previous_(shellHooks::hooks().prtMessage) {
    shellHooks::hooks().prtMessage = [this](const std::string& text) {
      lines_.push_back(text);
      if (previous_) previous_(text);
    };
  }
  ~MessageTap() { shellHooks::hooks().prtMessage = previous_; }
  MessageTap(const MessageTap&) = delete;
  MessageTap& operator=(const MessageTap&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  // The lines in one text, each after `separator`.
  std::string joined(const std::string& separator = " ") const {
    std::string text;
    for (const std::string& line : lines_) text += (text.empty() ? "" : separator) + line;
    return text;
  }

 private:
  std::function<void(const std::string&)> previous_;
  std::vector<std::string> lines_;
};

}  // namespace shell
