#pragma once
// AddinSetup: installs a spreadsheet add-in file into the spreadsheet
// application ("Excel.Application").  Its only argument is the add-in's path;
// every outcome is told in one message box.
#include <string>
#include <vector>

namespace MainModule {

// The most arguments splitCommandLine gives.
constexpr size_t kMaxArguments = 10000;

// Splits the arguments' text: a double quote switches the quoted state and is
// dropped, a blank or tab outside quotes ends an argument; "" alone gives no
// argument and a"b c"d gives one (ab cd).  Splitting stops when a further
// argument would open beyond kMaxArguments.
std::vector<std::string> splitCommandLine(const std::string& text);

// Installs the add-in; false (after its message) when it was not installed.
bool installAddIn(const std::string& path);

// The program: `args` as the shell split them (without the program's path);
// they are joined with blanks (quoted when holding a blank or tab) and split
// again by splitCommandLine.
void Main(const std::vector<std::string>& args);

// The usage text with the program's own path.
std::string usageText();

}  // namespace MainModule

// The program's public class; it has no members.
class Class1 {};
