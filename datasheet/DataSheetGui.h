#pragma once
// Connects the data-sheet window and the column-type dialog to the rest of
// the workbench: the web graph's rule table after its run and the shell's
// column-type dialog.
namespace datasheet {

void installDataSheetGui();

}  // namespace datasheet
