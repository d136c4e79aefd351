#pragma once
// The window routines of modOthers: the icon of a node-server window and the
// topmost state of a window.
#include <QIcon>
#include <string>

class QWidget;

namespace modOthers {

// The picture systemIcon + "/" + iconFile; a null icon when it cannot be loaded.
// The CSV-data, model, model-data and result-display servers use "zelto1.ico",
// the result-to-spreadsheet server and the spreadsheet interface "v32_3.ico".
QIcon loadIconPicture(const std::string& iconFile = "zelto1.ico");
// Puts the window into the topmost layer or takes it out, keeping its place
// and size.
void setWindowTopmost(QWidget& form, bool flag);

}  // namespace modOthers
