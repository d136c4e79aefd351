/*
 * Turns a routine call and its outcome into flat byte payloads and back, for the frames that pass
 * between loader and host. Fields carry no names or tags, so each decode must read in exactly the
 * order and widths its encode wrote. Variable-length fields go out as a 32-bit count followed by
 * their contents.
 */
#include "outside/kbxdynload/HostCall.h"

#include "outside/kbxdynload/HostWire.h"

namespace kbxdynload {
namespace {

template <class T>
void putVector(WireWriter& w, const std::vector<T>& v) {
  // The count is in elements, not bytes: three int16_t values take 4 + 6 = 10 bytes.
  w.put(static_cast<uint32_t>(v.size()));
  w.putRaw(v.data(), v.size() * sizeof(T));
}

template <class T>
void getVector(WireReader& r, std::vector<T>& v) {
  uint32_t n = r.get<uint32_t>();
  if (n > (1u << 24)) n = 0;  // no call carries that many
  v.resize(n);
  r.getRaw(v.data(), n * sizeof(T));
}

void putSlots(WireWriter& w, const std::vector<std::pair<int32_t, std::string>>& slots) {
  w.put(static_cast<uint32_t>(slots.size()));
  for (const auto& [slot, path] : slots) {
    w.put(slot);
    w.putString(path);
  }
}

void getSlots(WireReader& r, std::vector<std::pair<int32_t, std::string>>& slots) {
  uint32_t n = r.get<uint32_t>();
  slots.clear();
  // Stopping at the first failed read keeps a count larger than the payload from adding n empty
  // entries.
  for (uint32_t i = 0; i < n && !r.failed(); ++i) {
    int32_t slot = r.get<int32_t>();
    slots.emplace_back(slot, r.getString());
  }
}

}  // namespace

std::vector<char> HostCall::encode() const {
  WireWriter w;
  for (const std::string* s : {&funName, &libraryPath, &workFolder, &strArg1, &strArg2,
                               &statusFile, &answerFile, &stopFile, &shareFile, &outputFolder})
    w.putString(*s);
  w.put(maxMemory);
  putVector(w, intArgs);
  putVector(w, dblArgs);
  putVector(w, lngArgs);
  putSlots(w, inputs);
  return w.bytes();
}

bool HostCall::decode(const std::vector<char>& bytes) {
  WireReader r(bytes);
  for (std::string* s : {&funName, &libraryPath, &workFolder, &strArg1, &strArg2, &statusFile,
                         &answerFile, &stopFile, &shareFile, &outputFolder})
    *s = r.getString();
  maxMemory = r.get<int32_t>();
  getVector(r, intArgs);
  getVector(r, dblArgs);
  getVector(r, lngArgs);
  getSlots(r, inputs);
  // The reader stays failed after a read past the end, so one check here covers all the fields; on
  // false the members are only partly filled.
  return !r.failed();
}

std::vector<char> HostOutcome::encode() const {
  WireWriter w;
  w.put(code);
  putVector(w, intArgs);
  putVector(w, dblArgs);
  putVector(w, lngArgs);
  putSlots(w, outputs);
  w.putString(failure);
  w.put(refusal);
  return w.bytes();
}

bool HostOutcome::decode(const std::vector<char>& bytes) {
  WireReader r(bytes);
  code = r.get<int32_t>();
  getVector(r, intArgs);
  getVector(r, dblArgs);
  getVector(r, lngArgs);
  getSlots(r, outputs);
  failure = r.getString();
  refusal = r.get<int32_t>();
  return !r.failed();
}

}  // namespace kbxdynload
