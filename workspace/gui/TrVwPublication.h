#pragma once
// The browser's publication item ("共通へコピー" / "取り込み") and the
// colouring of published projects after a rebuild.
namespace workspace {

// Registers the menu member "TrVwPastePublication", hands the publication
// steps to the paste of the folder commands and fills the tree build's
// colouring hook.
void installPublication();

}  // namespace workspace
