/*
 * Attaches a model to the end of a copy of the runner and finds it again from the back of the
 * file. Both directions share one trailer, eight length bytes followed by the mark, so
 * writeLoadModule and attachedModel must change together.
 */
#include "outside/zelto/LoadModuleFile.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zeltoproduct {
namespace {

constexpr char kMark[8] = {'S', 'B', 'R', 'L', 'M', 'O', 'D', '1'};
constexpr size_t kTrailer = 8 + sizeof kMark;

}  // namespace

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error still shows in the stream's state below.
  out.close();
  return static_cast<bool>(out);
}

bool writeLoadModule(const std::string& runnerPath, const std::string& modelText, const std::string& target) {
  const auto runner = readFile(runnerPath);
  if (!runner || runner->empty()) return false;
  std::string bytes = *runner + modelText;
  uint64_t length = modelText.size();
  // The low byte goes first whatever the machine's byte order: a length of 300 is stored as 2C 01
  // and six zeros.
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((length >> (8 * i)) & 0xFF);
  bytes.append(kMark, sizeof kMark);
  if (!writeFile(target, bytes)) return false;
  return ::chmod(target.c_str(), 0755) == 0;
}

std::optional<std::string> attachedModel(const std::string& programPath) {
  const auto bytes = readFile(programPath);
  if (!bytes || bytes->size() < kTrailer) return std::nullopt;
  const char* end = bytes->data() + bytes->size();
  if (std::memcmp(end - sizeof kMark, kMark, sizeof kMark) != 0) return std::nullopt;
  uint64_t length = 0;
  for (int i = 0; i < 8; ++i)
    length |= static_cast<uint64_t>(static_cast<unsigned char>(end[-static_cast<int>(kTrailer) + i])) << (8 * i);
  // A length greater than the bytes before the trailer would make the subtraction below wrap
  // around.
  if (length > bytes->size() - kTrailer) return std::nullopt;
  return bytes->substr(bytes->size() - kTrailer - length, length);
}

}  // namespace zeltoproduct
