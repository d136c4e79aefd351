#pragma once
// SheetBridge's own connection to the node-run server: always the
// stand-alone server, titled "KBX-DLL Run", its environment set to the user
// root and the command folder; released by closing only the server this
// program created.  The reference is the framework's modDLL::dllRunNode, so
// the progress window uses the same server.
#include <cstdint>
#include <string>
#include <vector>

namespace sheetbridge::modDLL {

inline constexpr const char* kTitle = "KBX-DLL Run";

void connectDllRunNode();
void disconnectDllRunNode();
// The description of a data sheet, by handle when it is not 0, else by path
// (false for neither).
bool getDataSheetInfos(const std::string& path, int32_t handle, std::vector<int16_t>& types, int32_t& rows,
                       int32_t& cols, std::vector<std::string>& titles);
// Makes the progress window use these routines.
void install();

}  // namespace sheetbridge::modDLL
