#pragma once
// The spreadsheet application's per-user list of add-ins (Calc has none of
// its own): the file "addins.txt" in the per-user add-in folder
// ("AddIns" in the user's configuration folder), one add-in a line:
//   <1 when installed, else 0> TAB <full path>
#include <optional>
#include <string>
#include <vector>

namespace spreadsheet {

struct AddInEntry {
  std::string path;
  bool installed = false;
  std::string name() const;  // the file name without folder
};

class AddInList {
 public:
  static std::string folder();

  // The list as stored now.
  static std::vector<AddInEntry> load();
  // Adds a file (copied into the add-in folder when `copy`, replacing a
  // file of that name there); an add-in of the same name takes its place.
  // Throws automation::Error when the file does not exist or cannot be
  // copied.  Returns the entry as stored.
  static AddInEntry add(const std::string& path, bool copy);
  // Sets an add-in's installed state; false when it is not in the list.
  static bool setInstalled(const std::string& name, bool installed);
};

}  // namespace spreadsheet
