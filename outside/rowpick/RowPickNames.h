#pragma once
// How the workbench reaches the row selector: its ProgID and the title under
// which its process is known.
namespace rowpick {

inline constexpr const char* kProgId = "rowPick.rowPickClass";
inline constexpr const char* kWindowTitle = "KBX-RowPick";

}  // namespace rowpick
