/*
 * Keeps the add-in list in a text file that is read afresh for each operation. Adding an entry or
 * changing its state loads the whole list, alters it in memory and writes it all back through
 * store. Entries are matched by file name without regard to ASCII case, whatever folder they lie
 * in.
 */
#include "platform/spreadsheet/AddInList.h"

#include <filesystem>
#include <fstream>

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Object.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;

namespace spreadsheet {
namespace {

std::string listFile() { return AddInList::folder() + "/addins.txt"; }

void store(const std::vector<AddInEntry>& entries) {
  // Adding without a copy makes no folder, so it has to be made here before the first write.
  fs::create_directories(AddInList::folder());
  const std::string file = listFile();
  std::string text;
  for (const auto& e : entries) text += (e.installed ? "1\t" : "0\t") + e.path + '\n';
  if (!platform::replaceFileBytes(file, text))
    throw automation::Error(kSpreadsheetError, "The add-in list cannot be written");
}

}  // namespace

std::string AddInEntry::name() const { return fs::path(path).filename().string(); }

std::string AddInList::folder() { return platform::userConfigFolder() + "/AddIns"; }

std::vector<AddInEntry> AddInList::load() {
  std::vector<AddInEntry> entries;
  // With no list file yet the loop never runs and the list is empty.
  std::ifstream in(listFile());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto tab = line.find('\t');
    // Skips a line without a tab or without a path: "1" and a tab alone has tab = 1 and size 2, so
    // 1 + 1 >= 2 drops it.
    if (tab == std::string::npos || tab + 1 >= line.size()) continue;
    entries.push_back({line.substr(tab + 1), line.substr(0, tab) == "1"});
  }
  return entries;
}

AddInEntry AddInList::add(const std::string& path, bool copy) {
  if (!fs::is_regular_file(path))
    throw automation::Error(kSpreadsheetError, "Unable to get the Add property of the AddIns class: " + path +
                                                   " cannot be found");
  std::error_code ec;
  AddInEntry entry{fs::absolute(path, ec).lexically_normal().string(), false};
  if (copy) {
    fs::create_directories(folder());
    const fs::path target = fs::path(folder()) / fs::path(path).filename();
    // A file that already is the one in the folder is not copied, since copying a file onto itself
    // fails.
    if (!fs::exists(target) || !fs::equivalent(target, entry.path, ec)) {
      fs::copy_file(entry.path, target, fs::copy_options::overwrite_existing, ec);
      if (ec) throw automation::Error(kSpreadsheetError, "The add-in cannot be copied: " + ec.message());
    }
    entry.path = target.string();
  }
  auto entries = load();
  bool found = false;
  for (auto& e : entries)
    if (platform::lowerAscii(e.name()) == platform::lowerAscii(entry.name())) {
      // A replaced entry hands on its installed state; a new one starts as not installed.
      entry.installed = e.installed;
      e = entry;
      found = true;
    }
  if (!found) entries.push_back(entry);
  store(entries);
  return entry;
}

bool AddInList::setInstalled(const std::string& name, bool installed) {
  auto entries = load();
  for (auto& e : entries)
    if (platform::lowerAscii(e.name()) == platform::lowerAscii(name)) {
      e.installed = installed;
      store(entries);
      return true;
    }
  return false;
}

}  // namespace spreadsheet
