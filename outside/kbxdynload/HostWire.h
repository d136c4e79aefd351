#pragma once
// The link between the loader and the routine's host process: frames of a type
// byte, a 32-bit length and the payload, on a local stream socket.  Payloads
// are built and read field by field in the byte order of the machine (both
// ends are the same build).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kbxdynload {

enum FrameType : uint8_t {
  kRequest = 'Q',  // loader -> host: the call
  kMessage = 'M',  // host -> loader: a message text of the routine
  kReply = 'R',    // host -> loader: the outcome
};

class WireWriter {
 public:
  template <class T>
  void put(const T& v) {
    const char* p = reinterpret_cast<const char*>(&v);
    bytes_.insert(bytes_.end(), p, p + sizeof(T));
  }
  void putString(const std::string& s) {
    put(static_cast<uint32_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  void putRaw(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  const std::vector<char>& bytes() const { return bytes_; }

 private:
  std::vector<char> bytes_;
};

// Reads fields; a read past the end sets failed() and gives zeros.
class WireReader {
 public:
  explicit WireReader(const std::vector<char>& bytes) : bytes_(bytes) {}
  template <class T>
  T get() {
    T v{};
    getRaw(&v, sizeof(T));
    return v;
  }
  std::string getString() {
    uint32_t n = get<uint32_t>();
    if (failed_ || n > bytes_.size() - pos_) {
      failed_ = true;
      return {};
    }
    std::string s(bytes_.data() + pos_, n);
    pos_ += n;
    return s;
  }
  void getRaw(void* out, size_t n) {
    if (n == 0) return;  // an empty vector's data() may be null
    if (failed_ || n > bytes_.size() - pos_) {
      failed_ = true;
      std::memset(out, 0, n);
      return;
    }
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
  }
  bool failed() const { return failed_; }

 private:
  const std::vector<char>& bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// Whole-frame socket transfer; false when the peer has gone.
bool sendFrame(int fd, FrameType type, const std::vector<char>& payload);
bool sendFrame(int fd, FrameType type, const char* data, size_t size);
// Blocks for one frame.
bool receiveFrame(int fd, FrameType& type, std::vector<char>& payload);

// The descriptor the host finds its link on.
constexpr int kHostLinkFd = 3;

}  // namespace kbxdynload
