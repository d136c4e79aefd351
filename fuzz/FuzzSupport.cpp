/*
 * Keeps the list of fuzz targets and the scratch folder their inputs are written to. Targets add
 * themselves through registerTarget during static initialization. The first call to scratch()
 * makes the folder, redirects the program folders and environment paths into it and arranges its
 * removal at exit; writeInput and freshFolder go through it, so a target using them gets that
 * setup without a call of its own.
 */
#include "fuzz/FuzzTarget.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/MsgBox.h"
#include "platform/ProgramFolders.h"

namespace fs = std::filesystem;

namespace kbxfuzz {

namespace {

// A function-local static exists as soon as it is asked for, so targets in other source files can
// register whatever the order of static initialization.
std::vector<Target>& registry() {
  static std::vector<Target> all;
  return all;
}

// Declared ahead because makeScratch registers it with atexit, while its body needs scratch(),
// which is built by makeScratch.
void removeScratch();

std::string makeScratch() {
  // Under KBX_FUZZ_SCRATCH when set (the fuzz runs keep it in their build
  // folder), else the temporary folder.
  const char* base = std::getenv("KBX_FUZZ_SCRATCH");
  if (!base || !*base) base = std::getenv("TMPDIR");
  std::string parent = base && *base ? base : "/tmp";
  std::error_code ec;
  fs::create_directories(parent, ec);
  std::string pattern = parent + "/kbxfuzz.XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
  // Without a folder of its own the process stops here, before any path is redirected.
  if (!::mkdtemp(pattern.data())) std::abort();
  const std::string dir = pattern;
  fs::create_directories(dir + "/root/temp/ds", ec);
  fs::create_directories(dir + "/home/.config", ec);
  platform::setProgramFolders(dir + "/root", "");
  ::setenv("HOME", (dir + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir + "/home/.config").c_str(), 1);
  ::setenv("TEMP", (dir + "/root/temp").c_str(), 1);
  ::setenv("KBX_HKLM", (dir + "/HKEY_LOCAL_MACHINE.reg").c_str(), 1);
  ::setenv("KBX_HKCU", (dir + "/HKEY_CURRENT_USER.reg").c_str(), 1);
  // A reader's message box is answered with its default button at once.
  platform::setMsgBoxHandler([](const platform::MsgBoxRequest& r) {
    return platform::defaultButton(r.style);
  });
  std::atexit(removeScratch);
  return dir;
}

void removeScratch() {
  std::error_code ec;
  fs::remove_all(scratch(), ec);
}

}  // namespace

const std::vector<Target>& targets() { return registry(); }

bool registerTarget(const char* name, TargetFn run) {
  registry().push_back({name, run});
  // The result has no meaning of its own; it lets KBX_FUZZ_TARGET make the call as the initializer
  // of a static bool.
  return true;
}

const std::string& scratch() {
  // Never destroyed: the removal at exit still needs the name.
  static const std::string* const dir = new std::string(makeScratch());
  return *dir;
}

std::string writeInput(const std::string& name, std::string_view bytes) {
  const std::string path = scratch() + "/" + name;
  std::error_code ec;
  // The name may hold subfolders, as in "credentials/dbcredentials", so the parent is made first.
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Truncating matters because successive inputs reuse a name: a shorter one must not keep the
  // tail of the one before.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string freshFolder(const std::string& name) {
  const std::string path = scratch() + "/" + name;
  std::error_code ec;
  fs::remove_all(path, ec);
  fs::create_directories(path, ec);
  return path;
}

std::vector<std::string> listTree(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // An error while walking ends the loop, and the paths gathered so far are returned. Their order
  // is not specified.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec))
    out.push_back(it->path().string());
  return out;
}

void refused(const std::exception& e) {
  const std::string text = e.what();
  // The volatile store keeps the compiler from dropping the length as unused.
  volatile size_t length = text.size();
  (void)length;
}

Split splitInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::string_view mark = "\n----\n";
  const size_t at = all.find(mark);
  // Without a separator the whole input is the body. For "a\n----\nb" the mark is at 1 and six
  // long, so the head is "a" and the body starts at 7. Both views point into data and live no
  // longer than it.
  if (at == std::string_view::npos) return {{}, all};
  return {all.substr(0, at), all.substr(at + mark.size())};
}

}  // namespace kbxfuzz
