#pragma once
// Texts the setup tests compare parameter files and listings with.
#include <string>

namespace setuptest {

// The text without its CR characters.
inline std::string normalised(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// The four header lines the test node writes (PrepFixture's node).
inline const std::string kHead = "function=サンプリング\nkey=3\nicon_name=抽出\nmemo=月次\n";

}  // namespace setuptest
