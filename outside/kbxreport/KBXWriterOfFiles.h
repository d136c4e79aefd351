#pragma once
// The reporting object "KBXReport.KBXWriterOfFiles".  The workbench asks it
// once at start-up for the file extension of its reporting markers
// (property iconfileextension); the reporting command hands it, per marked
// icon, the icon's texts and file lists (OutputIconOption) and, once per
// project, the project's memo (OutputCommonOption).  Both become option files
// in the folder given by SetRootPath (see ReportOptions.h), from which the
// options dialog "KBXReport.frmReportingOption" writes the report.
namespace kbxreport {

inline constexpr const char* kProgId = "KBXReport.KBXWriterOfFiles";
inline constexpr const char* kIconFileExtension = "png";

// Makes the class creatable by its ProgID in this process.
void registerKBXWriterOfFiles();

}  // namespace kbxreport
