#pragma once
// SheetBridge's property-file reader (by position), the link settings of a
// node (its info file), the output conversion of a run and temp names.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sheetbridge {

// The settings of one node: sheet lists from index 1 (index 0 unused).
struct LinkInfo {
  int32_t nOutput = 0;
  std::vector<std::string> outputNames;
  int32_t nInput = 0;
  std::vector<std::string> inputNames;
  std::string macro;
  std::string workbook;
};

namespace Module1 {

// Sixteen lines: eight pairs of a key line (not compared) and a value line
// in the writer's fixed order.  The user root, command and temp folders are
// taken in "/" form.  False on a short or unreadable file; the values read
// before stay set.
bool readPropertyFile(const std::string& path);

// The four entries after the header through the info-file object: workbook,
// macro, input sheets, output sheets.  False (info unchanged) when the file
// does not exist.
bool readLinkInfo(LinkInfo& info, const std::string& infoPath);

// The settings dialog (interactive, or automatic: the first sheet as the
// only output, saved without a window).  Installed by the window library.
using EditLinkSettings = std::function<void(const std::string& infoPath, const std::string& workbook, bool autoMode)>;
inline EditLinkSettings settingsDialog;
// Runs the dialog for infoPath and reads the saved settings back; when the
// dialog saved nothing, prints "設定がキャンセルされました", restores the old
// info file and gives false.
bool editLinkSettings(LinkInfo& info, const std::string& infoPath, bool autoMode);

// Writes the info file of a node: the name part is the first output sheet
// ("noName" without one); the file goes to "<folder>/<base>.<name>.<ext>" of
// infoPath through a temporary file renamed onto that name, and only then
// is infoPath deleted when it names another file.  newPath is the new name.
bool saveLinkInfo(const std::string& infoPath, const std::string& workbook, const std::string& macro,
                  const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                  std::string& newPath);
// "<folder>/<base>.<namePart>.<last extension>" of an info-file path.
std::string linkInfoPath(const std::string& infoPath, const std::string& namePart);

// The output sheets written to CSV files by the application, then turned
// into the output data-sheet files by a script; "" or the error text.
std::string readOutputSheets(int32_t n, const std::vector<std::string>& names,
                             const std::vector<std::string>& files);

}  // namespace Module1

// A fresh temp name in the folder (the file itself removed) with ext appended.
std::string makeTempPath(const std::string& folder, const std::string& ext);

}  // namespace sheetbridge
