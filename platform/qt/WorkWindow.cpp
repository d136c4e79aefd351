/*
 * The mark is a dynamic property on the dialog itself; unset, it reads as false.
 */
#include "platform/qt/WorkWindow.h"

#include <QDialog>
#include <QVariant>

namespace platform {

void markWorkWindow(QDialog& dialog) { dialog.setProperty("kbxWorkWindow", true); }

bool isWorkWindow(const QDialog& dialog) { return dialog.property("kbxWorkWindow").toBool(); }

}  // namespace platform
