#pragma once
// The file division node's parameters as its dialog holds them, and what the
// dialog does with them without a window: the ratio boxes' rule, the
// "##File Divide" parameter file and restoring saved files of both layouts.
#include <string>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace filedivide {

inline const std::string kCaption = "ファイル分割";
inline const std::string kAutoSeed = "自動";

struct DivideParams {
  std::string learn = "8";  // Text1
  std::string check = "2";  // Text2
  bool autoSeed = true;     // Option4 "自動" (else Option5 "手動")
  std::string seed = "0";   // Text5
};

// A ratio box's text after a change: a text that is not a number above 0
// becomes "1"; any other text stays as typed.
std::string ratioPart(const std::string& text);
// The spin buttons of the ratio boxes.
std::string stepRatio(const std::string& text, int delta);

// The "##File Divide" parameter file.  Throws std::runtime_error when the
// file cannot be written.
void writeParameterFile(const std::string& path, const qelNode* node, const DivideParams& p,
                        const nodedlg::TableInfo& table);

// Restores by entry name from the file just read into the reader.
void restoreFromInfo(DivideParams& p, const clsInfoReader& reader);
// Restores the ratio from an older positional file; false on a read error.
bool restoreFromPositional(DivideParams& p, const std::string& path);
void restoreSaved(DivideParams& p, const std::string& path);

}  // namespace filedivide
