#pragma once
// One routine call as it travels to the host process, and its outcome.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kbxdynload {

struct HostCall {
  std::string funName;
  std::string libraryPath;  // resolved .so path
  std::string workFolder;   // the routine's current folder
  std::string strArg1, strArg2;
  std::string statusFile, answerFile, stopFile, shareFile;
  std::string outputFolder;  // where result sheets are written
  int32_t maxMemory = 0;
  std::vector<int16_t> intArgs;
  std::vector<double> dblArgs;
  std::vector<int32_t> lngArgs;
  // Slots of lngArgs that name data-store sheets, with their files.
  std::vector<std::pair<int32_t, std::string>> inputs;

  std::vector<char> encode() const;
  bool decode(const std::vector<char>& bytes);
};

struct HostOutcome {
  int32_t code = 0;
  std::vector<int16_t> intArgs;
  std::vector<double> dblArgs;
  std::vector<int32_t> lngArgs;
  // Slots that hold result sheets, with the files they were written to.
  std::vector<std::pair<int32_t, std::string>> outputs;
  // Why the host failed where the routine did not (a result sheet it could
  // not write): the text the user is shown.
  std::string failure;
  // The errno of that write when the disk refused it, else 0.
  int32_t refusal = 0;

  std::vector<char> encode() const;
  bool decode(const std::vector<char>& bytes);
};

}  // namespace kbxdynload
