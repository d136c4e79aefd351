#pragma once
// Comparison of texts without regard to case (ASCII letters), as the
// workbench compares paths and names.
#include <string_view>

namespace shell {

bool equalsNoCase(std::string_view a, std::string_view b);
bool endsWithNoCase(std::string_view text, std::string_view suffix);

}  // namespace shell
