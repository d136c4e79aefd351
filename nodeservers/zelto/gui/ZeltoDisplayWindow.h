#pragma once
// The result-display node's window: the data-sheet window, installed into
// zelto::windows().showResultSheets.
namespace zelto {

void installResultSheetWindow();

}  // namespace zelto
