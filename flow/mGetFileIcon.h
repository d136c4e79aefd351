#pragma once
// A file's icon as a picture for image lists.
#include <QPixmap>
#include <string>

namespace mGetFileIcon {

// The desktop's icon of the file (size 2: large, 32 × 32; any other value:
// small, 16 × 16); when the desktop has none, the file itself loaded as a
// 16 × 16 picture; a null picture when both fail.
QPixmap getFileIconPicture(const std::string& path, int size);

}  // namespace mGetFileIcon
