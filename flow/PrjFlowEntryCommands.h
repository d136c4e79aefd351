#pragma once
// New nodes from files and databases, new data and module nodes, and the
// replacement of a data node's file (the commands of the canvas menu's
// "新規アイコン作成" and of the main window's tools menu).
#include <cstdint>
#include <string>

#include "platform/FailureFrames.h"

class PrjFlow;

namespace entrycmd {

// At the canvas point (x, y) in twips.
void mnuEntryFile(PrjFlow& f, double x, double y);
// The chosen S object as a kind-63 node.
void mnuEntrySObj(PrjFlow& f, double x, double y);
// Client/server: the current icon's node becomes the chosen shared file of
// the server (no new icon).
void mnuEntryServerCommonFile(PrjFlow& f);
void mnuEntryDBAccess(PrjFlow& f, double x, double y);
// kind 51 (ODBC) or 68 (DB2): the node is made once the source opens.
void mnuEntryDatabase(PrjFlow& f, double x, double y, int16_t kind);
void mnuCreateIconTableData02(PrjFlow& f, double x, double y);
void mnuCreateIconZeltoData02(PrjFlow& f, double x, double y);
void mnuPrjCreateIconModule02(PrjFlow& f, double x, double y);
void mnuCreateIconModuleInput(PrjFlow& f, double x, double y);
void mnuCreateIconModuleOutput(PrjFlow& f, double x, double y);
void mnuCreateIconModuleIO(PrjFlow& f, double x, double y);
// Replaces the data file of the node of that key by newPath of the same
// column names; false (node unchanged) otherwise.
bool changeFileCore(PrjFlow& f, const std::string& newPath, int16_t key);
// The first difference between the columns of newPath and those of the data
// of the node of that key, as words ("2列目「x」がデータの「y」と違います");
// "" when they fit.  A text file fits by its column names (its import takes
// the node's column types); a data-sheet file by names and types.  A text
// file whose import gave no table answers kNotImported, with the reason in
// brackets where the disk refused it.
std::string columnMismatch(PrjFlow& f, const std::string& newPath, int16_t key);
inline constexpr std::string_view kNotImported = platform::frameOf(platform::Frame::NotImportedAsData);

// Connects the commands to the flow windows' menu commands.
void install();

}  // namespace entrycmd
