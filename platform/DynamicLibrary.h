#pragma once
// Loading a shared library by file name (LoadLibrary / GetProcAddress /
// FreeLibrary) and the folder of a loaded module (GetModuleFileName).
#include <string>
#include <string_view>

namespace platform {

// The file a library name stands for: "X.dll" (any case, either separator)
// names X.so; any other name is taken as it stands.
std::string sharedLibraryFile(std::string_view name);

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  // False when it cannot be loaded; the loader's message is then pending
  // for the system's error text.
  bool open(std::string_view name);
  // The address of an export, null when the library has none.
  void* symbol(const char* name) const;
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  // Keeps the library loaded for the rest of the process.
  void keepLoaded() { handle_ = nullptr; }

 private:
  void* handle_ = nullptr;
};

// The folder of the module (program or shared library) holding addr, with a
// trailing "/"; empty when it cannot be found.
std::string moduleFolder(const void* addr);

}  // namespace platform
