#pragma once
// The sampling node's parameters as its dialog holds them, and what the
// dialog does with them without a window: defaults, method labels, field
// checks, the "##Sampling" parameter file, restoring saved files of both
// layouts and the script-option block.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace sampling {

inline const std::string kCaption = "サンプリング";
inline const std::string kFromTop = "先頭から";
inline const std::string kInterval = "一定間隔";
inline const std::string kRandom = "ランダム";
inline const std::vector<std::string> kMethods = {kFromTop, kInterval, kRandom};

// The values of the dialog's controls.
struct SampleParams {
  std::string method = kFromTop;  // Combo1
  std::string count = "1";        // Text3: integer, or number followed by "%"
  std::string option = "2";       // Text1: interval or random seed
  std::vector<std::string> available;  // List1
  std::vector<std::string> selected;   // List2, in output order
  std::vector<std::string> keys;       // List3: the columns that are not real
  std::vector<bool> keyChecked;        // one per List3 item
};

// Lists after loadObject: every column available, the non-real ones as key
// candidates, the count "100%"; the other values stay.
void fillFromTable(SampleParams& p, const nodedlg::TableInfo& table);

// Captions and visibility that follow the method.
struct MethodLabels {
  std::string countLabel;   // Label5
  bool countVisible = true;  // Label5 and Text3
  std::string optionLabel;  // Label3
  bool optionVisible = false;  // Text1, Label3, VScroll2
};
MethodLabels methodLabels(const std::string& method, int32_t nRows);

// Field checks in the dialog's order; rewrites count and option as the checks
// give them.  Returns "" when every check passed, else the message-box text.
// An over-large count prints its notice to the message window and goes on.
std::string checkFields(SampleParams& p, int32_t nRows);

// Spin button of the count: steps the number before a "%" or "％" and
// writes it back followed by "%".
std::string stepCount(const std::string& text, int delta);

// The "##Sampling" parameter file.  Throws std::runtime_error when the file
// cannot be written.
void writeParameterFile(const std::string& path, const qelNode* node, const SampleParams& p,
                        const nodedlg::TableInfo& table);

// Restores from the file just read into the reader ("##" layout; entries by
// position).
void restoreFromInfo(SampleParams& p, const clsInfoReader& reader);
// Restores from an older positional file; false on a read error (what was
// read so far stays).
bool restoreFromPositional(SampleParams& p, const std::string& path);
// Restores from a saved file of either layout.
void restoreSaved(SampleParams& p, const std::string& path);

// Appends the parameter list of an older positional file to the open file
// fn; false (nothing written) for a file that is not in that layout.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace sampling
