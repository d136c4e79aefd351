#include "flow/mGetFileIcon.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>

#include "platform/Paths.h"

namespace mGetFileIcon {

QPixmap getFileIconPicture(const std::string& path, int size) {
  const QString file = QString::fromStdString(platform::toSlashPath(path));
  const int side = size == 2 ? 32 : 16;
  if (QFileInfo::exists(file)) {
    // An icon file is shown by its own image, as the desktop shows it.
    const QIcon icon = QImageReader(file).canRead() ? QIcon(file) : QFileIconProvider().icon(QFileInfo(file));
    if (!icon.isNull()) {
      const QPixmap p = icon.pixmap(side, side);
      if (!p.isNull()) return p;
    }
  }
  QPixmap p(file);
  return p.isNull() ? QPixmap() : p.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace mGetFileIcon
