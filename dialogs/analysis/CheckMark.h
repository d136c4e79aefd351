#pragma once
// The check-mark picture of the key-column grids: the picture the
// application loaded from "myCheck.ico" at start-up, else a drawn tick.
#include <QIcon>

namespace analysisdlg {

QIcon checkMarkPicture();

}  // namespace analysisdlg
