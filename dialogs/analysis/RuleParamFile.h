#pragma once
// Pieces of the positional node parameter files of the interactive-rule and
// relation-diagram dialogs: the two leading blocks (the input's columns and
// the six result columns) and the reading of a saved file for the script
// listing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rulefile {

// n, the n lines "name,type", "6" and the six result columns.
std::vector<std::string> headLines(const std::vector<std::string>& names, const std::vector<int16_t>& types);

// A saved file read for the listing: the input's column names, the
// `valueCount` lines after both blocks and every further line whose first
// field is not empty; nullopt on a read error.
struct Listing {
  std::vector<std::string> names, values, items;
};
std::optional<Listing> readListing(const std::string& path, int valueCount);

// The names whose entry in the comma list is "1", joined by ",".
std::string flaggedNames(const std::string& flags, const std::vector<std::string>& names);

}  // namespace rulefile
