// kbxScriptPub: runs scripts handed out in stored (scrambled) form, and the
// scripts that an application library writes for it.
//   kbxScriptPub -ScriptOfKbxConversion20061205 <src_script> <target_script>
//   kbxScriptPub -ScriptOfKbxReConversion20061205 <src_script> <target_script>
//   kbxScriptPub -VdrPnhjmuGktaPXJWnmn <usr_root_dir> <cmd_dir> <script_file> <memory_size>
//   kbxScriptPub <usr_root_dir> <cmd_dir> <app_dll_path> <app_fun_name> [option_file]
// Exit code 0 after a successful run, a conversion or a usage text; 1 after an
// error or a failed script.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Profile.h"
#include "platform/ProgramFolders.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/runners/RunnerCommon.h"
#include "plugins/runners/ScriptStore.h"

namespace fs = std::filesystem;

namespace {

const char* const kConvert = "-ScriptOfKbxConversion20061205";
const char* const kReconvert = "-ScriptOfKbxReConversion20061205";
const char* const kRunStored = "-VdrPnhjmuGktaPXJWnmn";
constexpr size_t kMaxScript = 49999999;

// The entry of an application library: option file, temporary script path,
// identification buffer (1,024 bytes), memory budget.
using AppEntryFn = void(const char*, const char*, char*, int32_t*);

enum class AppKind { None, Release, Debug };

std::string readBytes(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::string bytes;
  if (!ok) return bytes;
  bytes.resize(kMaxScript);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int convert(const std::string& source, const std::string& target) {
  bool ok = false;
  std::string text = readBytes(source, ok);
  if (!ok) return 1;
  // Line ends are read as single line feeds.
  std::string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  return writeBytes(target, runners::scrambleScript(lf, runners::randomPeriod())) ? 0 : 1;
}

bool reconvertTo(const std::string& source, const std::string& target) {
  bool ok = false;
  const std::string stored = readBytes(source, ok);
  if (!ok) return false;
  auto text = runners::unscrambleScript(stored);
  return text && writeBytes(target, *text);
}

[[noreturn]] void fail(const char* format, const std::string& argument) {
  std::printf(format, argument.c_str());
  std::fflush(stdout);
  std::exit(1);
}

void enterFolders(const std::string& root, const std::string& cmd) {
  for (const std::string* folder : {&root, &cmd})
    if (::chdir(folder->c_str()) != 0) fail("Error: folder (\"%s\") が存在してません.\n", *folder);
}

// The rest of the common start: environment, temporary folders, the
// information file (made when missing, never emptied) and a free temporary
// script name.
std::string prepareRoot(const std::string& root, const std::string& cmd) {
  ::setenv("ROOTDIR", root.c_str(), 1);
  ::setenv("ROOTDIR_CMD", cmd.c_str(), 1);
  std::error_code ec;
  fs::create_directories(root + "/temp/ds", ec);
  const std::string info = root + "/systemInformationsForActiveX.txt";
  if (!fs::exists(info, ec)) std::ofstream(info, std::ios::binary);
  for (unsigned long n = 1;; n = n > 999998 ? 1 : n + 1) {
    char name[64];
    std::snprintf(name, sizeof name, "/stTmp.%lu.tmp", n);
    const std::string path = root + "/temp" + name;
    if (!fs::exists(path, ec)) return path;
  }
}

void removeScript(const std::string& script) {
  std::error_code ec;
  fs::remove(script, ec);
  fs::remove(script + ".ans", ec);
}

// Runs the temporary script through the engine; true when it succeeded.
bool run(const std::string& root, const std::string& script, double budget, bool removeAfter) {
  const std::string engine = platform::programCommandFolder() + "/Norvex.so";
  void* handle = ::dlopen(engine.c_str(), RTLD_NOW);
  auto* entry = handle ? reinterpret_cast<PluginEntryFn*>(::dlsym(handle, "exprEval")) : nullptr;
  if (!entry) {
    if (!handle) std::printf("run_dll: DLLパス(%s)を見つかりませんでした.", engine.c_str());
    else std::printf("run_dll: 関数名(%s)を見つかりませんでした.", "exprEval");
    if (removeAfter) removeScript(script);
    return false;
  }
  const runners::RunFiles files = runners::prepareRunFiles(root);
  dslib::KbxRunStatus status("kbxPubScript", files.status.c_str(), files.result.c_str(), files.stop.c_str(),
                             nullptr, 0, 0, 50000000);
  int16_t flag = 0;
  intptr_t args[3] = {0, 0, 0};
  std::fflush(stdout);
  entry(&flag, &budget, args, script.c_str(), "", &status);
  if (flag != 0) runners::printAnswer(script);
  if (removeAfter) removeScript(script);
  if (flag != 0) {
    std::printf("KobixStudioスクリプト実行異常終了!\n");
    return false;
  }
  std::printf("KobixStudioスクリプト実行正常終了\n");
  return true;
}

// The identification texts of application libraries: a setting beside the program.
AppKind identify(const std::string& buffer) {
  const std::string settings = runners::ownFolder() + "kbxScriptPub.ini";
  const std::string release = platform::profile::getString("Identification", "Release", "", settings);
  const std::string debug = platform::profile::getString("Identification", "Debug", "", settings);
  if (!release.empty() && buffer == release) return AppKind::Release;
  if (!debug.empty() && buffer == debug) return AppKind::Debug;
  return AppKind::None;
}

int usage(const char* text) {
  std::printf("%s", text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == kReconvert) {
    if (argc < 4) return usage("kbxScriptPub.exe -ScriptOfKbxReConversion20061205 <src_script> <target_script>\n");
    return reconvertTo(argv[2], argv[3]) ? 0 : 1;
  }
  if (first == kConvert) {
    if (argc < 4) return usage("kbxScriptPub.exe -ScriptOfKbxConversion20061205 <src_script> <target_script>\n");
    return convert(argv[2], argv[3]);
  }
  if (argc < 5)
    return usage("kbxScriptPub.exe <usr_root_dir> <cmd_dir> <app_dll_path> <app_fun_name> [option_file]\n");
  if (first == kRunStored) {
    if (argc == 5)
      return usage("kbxScriptPub.exe -VdrPnhjmuGktaPXJWnmn <usr_root_dir> <cmd_dir> <script_file> <memory_size>\n");
    const std::string root = argv[2], cmd = argv[3];
    enterFolders(root, cmd);
    const std::string script = prepareRoot(root, cmd);
    if (!reconvertTo(argv[4], script)) fail("Error: スクリプト(%s)を読めませんでした.\n", argv[4]);
    return run(root, script, static_cast<double>(std::atoll(argv[5])), true) ? 0 : 1;
  }

  const std::string root = argv[1], cmd = argv[2], library = argv[3], function = argv[4];
  enterFolders(root, cmd);
  void* handle = ::dlopen(library.c_str(), RTLD_NOW);
  if (!handle) fail("Error: DLLパス(%s)を見つかりませんでした.", library);
  auto* entry = reinterpret_cast<AppEntryFn*>(::dlsym(handle, function.c_str()));
  if (!entry) fail("Error: 関数名(%s)を見つかりませんでした.", function);
  const std::string script = prepareRoot(root, cmd);
  char buffer[1024] = {};
  int32_t budget = 0;
  entry(argc > 5 ? argv[5] : "", script.c_str(), buffer, &budget);
  buffer[sizeof buffer - 1] = '\0';
  const AppKind kind = identify(buffer);
  if (kind == AppKind::None) fail("Error: DLL(%s)は適正なプログラムではありません.", library);
  // A debug library's script stays for its author to look at.
  return run(root, script, static_cast<double>(budget), kind == AppKind::Release) ? 0 : 1;
}
