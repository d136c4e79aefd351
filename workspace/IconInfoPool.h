#pragma once
// The process-wide pool of object-browser records.  Every record made by
// makePaletteIconInfo gets the next tree-node number as its key; the tree
// node that stands for it is keyed "num" followed by that number.
#include <cstdint>
#include <memory>
#include <string>

#include "flow/IconInfo.h"

namespace workspace {

using IconInfoPtr = std::shared_ptr<IconInfo>;

// Empties the pool and both counters.
void clearIconInfoPool();
// The one factory of pool records: rewrites the image by the image rule,
// advances both counters and stores the record.
IconInfoPtr makePaletteIconInfo(const std::string& path, const std::string& caption,
                                const std::string& image);
// Advances the tree-node counter for a node that has no record (a palette
// category); answers the new count.
int32_t advanceTreeNodeCount();
IconInfoPtr findIconInfoByKey(int32_t key);
IconInfoPtr findIconInfoByCaption(const std::string& caption);
int32_t iconInfoCount();
int32_t treeNodeCount();

// The image rule of the records: caption first, then the path's extension.
std::string paletteImageFor(const std::string& path, const std::string& caption,
                            const std::string& image);

}  // namespace workspace
