#pragma once
// The window-side helpers of the module's utilities: numeric text boxes,
// file dialogs, fonts, control arrays and localisation of forms.
#include <QFont>
#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace cvmodule::modUtility {

// Removes the first character a whole-number box refuses (a minus sign not
// in front, blank to comma, slash, anything after "9"), beeps and puts the
// caret at the end; true when it removed one.  Called on each text change,
// it removes one character per call.
bool checkIntTextBox(QLineEdit* box);

// Shows the open (save false) or save dialog starting from `file`; on a
// choice `file` becomes the chosen path, trimmed (letter case kept), and the
// result is true; on cancel `file` stays as it was.
bool showFileDialog(QWidget* parent, const std::string& title, bool save,
                    const std::string& defaultExtension, const std::string& filter,
                    std::string& file);

// The first index of the control array that holds no loaded control (null),
// or the array's size when every one is loaded; 0 is given as 1.
int getFreeCtlIndex(const std::vector<QWidget*>& controls);

// "bold,italic,name,size" with the flags written "True" or "False".
QFont makeFont(const std::string& spec);
std::string fontToSpec(const QFont& font);

// Fills a form's texts from the string table by the numbers its controls
// carry (the "Tag" property, or a numeric caption or tool tip); texts that
// name no string stay.
void localizeForm(QWidget* form);

}  // namespace cvmodule::modUtility
