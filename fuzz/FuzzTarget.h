#pragma once
// One fuzz target per reader of a stored or imported file.  Built alone with
// libFuzzer (KBX_FUZZ_LIBFUZZER) a target file is its program's
// LLVMFuzzerTestOneInput; in the normal build every target registers under
// its name, and the corpus replay test runs each corpus through it.
//
// A target hands the input to the reader the way the system does (mostly as
// a file in a scratch folder) and accepts every refusal the reader gives
// through its own error path; anything else (a crash, a sanitizer report, an
// exception the reader does not promise) ends the run.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace kbxfuzz {

using TargetFn = int (*)(const uint8_t* data, size_t size);
struct Target {
  std::string name;
  TargetFn run;
};
// The targets linked into this program, in registration order.
const std::vector<Target>& targets();
bool registerTarget(const char* name, TargetFn run);

// This process's scratch folder, made on first use and removed at exit.
// The user root (with its temp folders), the registry hives and the user paths of
// the system point into it, so nothing a reader writes lands elsewhere.
const std::string& scratch();
// Writes the bytes into "<scratch>/<name>" and gives the path.
std::string writeInput(const std::string& name, std::string_view bytes);
// An empty folder "<scratch>/<name>" (removed and made again).
std::string freshFolder(const std::string& name);
// Paths under `folder`, for targets that check where a reader wrote.
std::vector<std::string> listTree(const std::string& folder);

// Splits the input at the first line "\n----\n" into a head (options a
// target reads) and the file's bytes; no separator: empty head.
struct Split {
  std::string_view head;
  std::string_view body;
};
Split splitInput(const uint8_t* data, size_t size);

// A refusal the reader promises, taken as the answer to the input: its text
// is read as the error path shows it (so a broken message still shows up
// under the sanitizers).
void refused(const std::exception& e);

}  // namespace kbxfuzz

#ifdef KBX_FUZZ_LIBFUZZER
#define KBX_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define KBX_FUZZ_TARGET(name)                                                                  \
  static int kbxFuzz_##name(const uint8_t* data, size_t size);                               \
  [[maybe_unused]] static const bool kbxFuzzRegistered_##name =                              \
      kbxfuzz::registerTarget(#name, &kbxFuzz_##name);                                        \
  static int kbxFuzz_##name(const uint8_t* data, size_t size)
#endif
