#pragma once
// The disk steps of the tree's folder commands: each answers whether it
// worked, so that the tree changes only after the disk did.
#include <string>

namespace workspace {

// "<path> を変更できませんでした。" in the message window.
void reportUnchanged(const std::string& path);
// A name that stands for an entry of its folder: not empty, ".", ".." and
// without a separator.
bool diskNameIsSafe(const std::string& name);
// The real path, once resolved (links, "." and ".." followed), lies below the
// real folder of the tree path's area.
bool liesInsideArea(const std::string& treePath, const std::string& realPath);

// Makes the folder; true when it exists afterwards.
bool makeFolderOnDisk(const std::string& path);
// Deletes the file (read-only ones too) or the folder with everything in it;
// true when nothing is left (a missing path counts as deleted).
bool deleteOnDisk(const std::string& path);
// Copies the file or folder to a new destination; a failed copy is removed.
bool copyOnDisk(const std::string& source, const std::string& destination);
// Moves the file or folder to a new destination.  With copyFirst (a move
// into the common area) the source is copied whole and deleted only then;
// otherwise a rename is tried first.  False leaves the source where it was.
bool moveOnDisk(const std::string& source, const std::string& destination, bool copyFirst);

}  // namespace workspace
