#pragma once
// The summary node's choices as its dialog keeps them, and what the dialog
// does with them without a window: list entries, the result-form boxes, the
// checks of OK, the "## Summary" parameter file, restoring saved files of both
// layouts and the script-option block.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace summarydlg {

inline const std::string kCaption = "集計";
inline const std::string kCounter = "項目カウンタ";
inline const std::string kSummary = "サマリ";
inline const std::vector<std::string> kStatistics = {"合計", "平均", "積", "分散", "標準偏差", "歪度", "尖度", "最小",
                                                      "1Q", "中央値", "3Q", "最大", "項目数", "件数", "件数割合"};

// A column as the key and target lists show it: the name and its type tag.
std::string entryText(const std::string& name, int16_t type);

// The result-form boxes: リスト, マトリックス, 合計表, 割合（横）, 割合（縦）.
enum Form { kList, kMatrix, kSum, kYoko, kTate };
using Forms = std::array<bool, 5>;
inline constexpr Forms kDefaultForms = {true, false, false, false, false};
// A box becoming ticked unticks the boxes it excludes.
void tick(Forms& forms, Form box);
// "結果形式" of the item counter; nullopt when no box is ticked.
std::optional<std::string> formValue(const Forms& forms);
// The boxes of a "結果形式" value; リスト alone for any other value.
Forms formsOf(const std::string& value);

// Shift-release range ticking: the entries between the remembered one and the
// released one (the released one included) take the remembered entry's state.
void tickRange(std::vector<bool>& ticks, int remembered, int released);

// What the dialog holds at OK.
struct Choice {
  std::string method = kCounter;
  std::vector<bool> statistics = std::vector<bool>(15, false);
  std::vector<bool> keys;     // per input column
  std::vector<bool> targets;  // per input column
  Forms forms = kDefaultForms;
};

// The message of OK's checks for the input's columns, "" when it can run.
std::string check(const Choice& choice, const nodedlg::TableInfo& table);

// The "## Summary" parameter file.  Throws std::runtime_error when the file
// cannot be made.
void writeParameterFile(const std::string& path, const qelNode* node, const Choice& choice,
                        const nodedlg::TableInfo& table);
// Restores a saved file of either layout into the choice (keys and targets
// sized to the input's columns).
void restoreSaved(Choice& choice, const std::string& path, const nodedlg::TableInfo& table);

// Appends the parameter list of an older positional file to the open file
// fn; false for a file that cannot be read in that layout.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace summarydlg
