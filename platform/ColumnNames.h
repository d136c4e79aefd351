#pragma once
// The column names of a result table: a table never holds two columns of
// one name.  The first column of a name keeps it; a later one becomes the
// name + "_2" (or "_3", ..., the first that no column has), told by a line
// of the message window.
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The names made unique as above; each renamed column is added to renamed
// as (old, new).
std::vector<std::string> uniqueColumnNames(const std::vector<std::string>& names,
                                           std::vector<std::pair<std::string, std::string>>& renamed);

// The names a table was given before uniqueColumnNames made them those of
// `unique` (a renamed column taken back to the name met before it), as far
// as they can be told: a list whose renaming does not give `unique` again
// is given back as it is.
std::vector<std::string> namesBeforeUnique(const std::vector<std::string>& unique);

// The line that tells a renamed column of a result.
std::string renamedColumnText(const std::string& from, const std::string& to);

}  // namespace platform
