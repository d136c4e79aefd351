/*
 * Installs one Excel add-in through automation and tells the outcome in a message box. Main
 * rebuilds a command line from the shell's arguments, splits it again and goes on to installAddIn
 * only when exactly one argument results; otherwise it shows the usage text. installAddIn checks
 * the file and that no Excel is running before it starts an instance of its own, which it asks to
 * quit once the attempt has succeeded or failed.
 */
#include "nodeservers/addinsetup/MainModule.h"

#include <filesystem>

#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/automation/RunningObjects.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;

namespace MainModule {
namespace {

constexpr const char* kTitle = "AddinSetup";

void show(const std::string& text) { platform::msgBox(text, platform::vbOKOnly, kTitle); }

std::string programPath() {
  std::error_code ec;
  // Only the file name is taken from the link; the folder comes from the platform. With the error
  // code, a failed read gives an empty name instead of an exception.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return (fs::path(platform::programFolder()) / exe.filename()).string();
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& text) {
  std::vector<std::string> args;
  bool quoted = false;
  bool open = false;  // an argument is being read
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if ((c == ' ' || c == '\t') && !quoted) {
      // Only the flag is cleared here, so several blanks in a row make no empty arguments.
      open = false;
      continue;
    }
    if (!open) {
      if (args.size() == kMaxArguments) break;
      args.emplace_back();
      open = true;
    }
    args.back() += c;
  }
  return args;
}

std::string usageText() { return "Usage: " + programPath() + " <ExcelAddinPathName>"; }

bool installAddIn(const std::string& path) {
  if (!platform::fileExists(path)) {
    show("Excelアドイン " + path + " は存在しません。");
    return false;
  }
  ObjectPtr running;
  try {
    running = automation::getActiveObject("Excel.Application");
  } catch (const std::exception&) {
    // none is running
    running = nullptr;
  }
  if (running) {
    show("Excel が起動しています。\r\nExcelアドインのインストールは、Excelを終了してから実行して下さい。");
    return false;
  }
  running.reset();
  ObjectPtr excel = automation::createObject("Excel.Application");
  if (!excel) {
    show("Excel の起動に失敗しました。");
    return false;
  }
  ObjectPtr book, addIn;
  try {
    // Excel's AddIns.Add fails when no workbook is open, so an empty one is made first.
    book = automation::call(automation::get(excel, "Workbooks").toObject(), "Add").toObject();
    Args add;
    add.add("Filename", path).add("CopyFile", true);
    addIn = automation::call(automation::get(excel, "AddIns").toObject(), "Add", add).toObject();
    if (addIn) {
      automation::put(addIn, "Installed", true);
      automation::call(book, "Close", Args().add("SaveChanges", false));
      automation::call(excel, "Quit");
      show("Excelアドイン " + fs::path(path).filename().string() + " のインストールに成功しました。");
      return true;
    }
  } catch (const automation::Error& e) {
    // The application's own error is told with the failure, and the started
    // application does not stay behind.
    automation::tryCall(excel, "Quit");
    show(std::string("ExcelへのZELTOアドインのインストールに失敗しました。\r\n") + e.what());
    return false;
  }
  // Reached when Add gave no object without raising an error.
  automation::tryCall(excel, "Quit");
  show("ExcelへのZELTOアドインのインストールに失敗しました。");
  return false;
}

void Main(const std::vector<std::string>& args) {
  const std::string usage = usageText();
  std::string line;
  for (const auto& a : args) {
    if (!line.empty()) line += ' ';
    // A path with a blank survives only if the shell passed it whole: "/a/My Addin.xla" gets its
    // quotes back and splits into one argument, while /a/My and Addin.xla stay two and bring up
    // the usage text.
    if (a.find_first_of(" \t") != std::string::npos) line += '"' + a + '"';
    else line += a;
  }
  auto split = splitCommandLine(line);
  if (split.size() == 1) installAddIn(split[0]);
  else show("引数の数が違います。\r\n" + usage);
}

}  // namespace MainModule
