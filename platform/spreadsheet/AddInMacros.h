#pragma once
// The macros of the system's add-in workbook "kobixstudioApp.xla", provided
// by the application itself (see registerBuiltinMacro).
namespace spreadsheet {

// kbxInsertNewButton(icon name, batch file, input count, icon names, key,
// workbook name): a button captioned with the icon name on the workbook's
// first sheet, whose Basic action starts the batch file.  A workbook whose
// format keeps no Basic code gets no button and the value False.
// makePivot: see PivotMacro.h.
void registerAddInMacros();

}  // namespace spreadsheet
