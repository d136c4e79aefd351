#pragma once
// The reporting object "KBXReport.KBXWriterOfFiles": the workbench asks it
// once at start-up for the file extension of the icon pictures it writes into
// reports (property iconfileextension).
namespace kbxreport {

inline constexpr const char* kProgId = "KBXReport.KBXWriterOfFiles";
inline constexpr const char* kIconFileExtension = "png";

// Makes the class creatable by its ProgID in this process.
void registerKBXWriterOfFiles();

}  // namespace kbxreport
