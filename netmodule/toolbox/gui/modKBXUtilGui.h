#pragma once
// The window routines of the node toolbox: the topmost band and the question
// before probability tables are normalised.
#include <string>

class QWidget;

namespace cvmodule::modKBXUtil {

// Puts the window into the topmost band (on) or out of it, keeping its
// place and size.
void setTopMostWindow(QWidget* window, bool on);
// The error-message dialog as a modal topmost window listing the nodes, OK
// captioned "正規化"; true when the user confirms.
bool askNormalizeCPT(const std::string& nodeList);
// The same dialog before a save: the lines name the tables whose rows do not
// sum to 1; true when the user has them normalised, false cancels the save.
bool askNormalizeBeforeSave(const std::string& rowList);
// Makes askNormalizeCPT the question of checkCPTNormalized.
void installNormalizeQuestion();

}  // namespace cvmodule::modKBXUtil
