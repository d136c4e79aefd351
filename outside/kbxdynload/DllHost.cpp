// kbxDllHost: the process in which the loader runs one routine.  It reads the
// call from its link (descriptor 3), loads the library, turns the data-store
// sheets of the call into data sheets, calls the export with a run-status
// object whose messages travel back over the link, writes the sheets the
// routine leaves in its slots as files of the store and sends the outcome.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/kbxdynload/DataStore.h"
#include "outside/kbxdynload/HostCall.h"
#include "outside/kbxdynload/HostMemory.h"
#include "outside/kbxdynload/HostWire.h"
#include "outside/kbxdynload/KbxDynLoadApi.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using namespace kbxdynload;
using dslib::DataSheet;

namespace {

struct LinkWindow : dslib::KbxTextWindow {
  int fd = kHostLinkFd;
};

void sendMessage(dslib::KbxTextWindow* self, const char* text) {
  auto* w = static_cast<LinkWindow*>(self);
  if (text) sendFrame(w->fd, kMessage, text, std::char_traits<char>::length(text));
}

int reply(HostOutcome& outcome) {
  return sendFrame(kHostLinkFd, kReply, outcome.encode()) ? 0 : 1;
}

}  // namespace

int main() {
  kbxdynload::useHostHeap();
  FrameType type;
  std::vector<char> payload;
  HostCall call;
  if (!receiveFrame(kHostLinkFd, type, payload) || type != kRequest || !call.decode(payload))
    return 2;

  HostOutcome outcome;
  outcome.intArgs = call.intArgs;
  outcome.dblArgs = call.dblArgs;
  outcome.lngArgs = call.lngArgs;
  if (!call.workFolder.empty() && ::chdir(call.workFolder.c_str()) != 0) {
    outcome.code = kBadArguments;
    return reply(outcome);
  }
  void* lib = ::dlopen(call.libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    outcome.code = kLibraryLoad;
    return reply(outcome);
  }
  auto* entry = reinterpret_cast<PluginEntryFn*>(::dlsym(lib, call.funName.c_str()));
  if (!entry) {
    outcome.code = kExportMissing;
    return reply(outcome);
  }

  DataStore::ensureWorkRoot();
  const int64_t budget = DataSheet::budget_bytes(call.maxMemory > 0 ? call.maxMemory : 500);
  // Every array holds at least one element: the routine gets element 0's address.
  std::vector<int16_t> ints(call.intArgs);
  std::vector<double> dbls(call.dblArgs);
  std::vector<intptr_t> slots(call.lngArgs.begin(), call.lngArgs.end());
  ints.resize(std::max<size_t>(ints.size(), 1));
  dbls.resize(std::max<size_t>(dbls.size(), 1));
  slots.resize(std::max<size_t>(slots.size(), 1));
  for (const auto& [slot, path] : call.inputs) {
    auto sheet = std::make_unique<DataSheet>(budget);
    if (slot < 0 || static_cast<size_t>(slot) >= slots.size() ||
        !sheet->read_from_binary_file(path)) {
      outcome.code = dslib::kResultInputRead;
      return reply(outcome);
    }
    slots[slot] = reinterpret_cast<intptr_t>(sheet.release());  // the routine takes it over
  }

  LinkWindow window;
  window.setText = &sendMessage;
  const auto address = reinterpret_cast<uintptr_t>(static_cast<dslib::KbxTextWindow*>(&window));
  dslib::KbxRunStatus status(call.funName.c_str(), call.statusFile.c_str(),
                             call.answerFile.c_str(), call.stopFile.c_str(),
                             call.shareFile.c_str(), static_cast<uint32_t>(address),
                             static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32),
                             call.maxMemory);
  entry(ints.data(), dbls.data(), slots.data(), call.strArg1.c_str(), call.strArg2.c_str(),
        &status);

  outcome.code = status.result;
  std::copy_n(ints.begin(), outcome.intArgs.size(), outcome.intArgs.begin());
  std::copy_n(dbls.begin(), outcome.dblArgs.size(), outcome.dblArgs.begin());
  // A slot value outside the 32-bit range is a sheet the routine left there;
  // a failed routine returns none (its slots should be null already).
  std::map<intptr_t, std::string> written;
  unsigned counter = 0;
  for (size_t i = 0; i < outcome.lngArgs.size(); ++i) {
    const intptr_t v = slots[i];
    if (v >= INT32_MIN && v <= INT32_MAX) {
      outcome.lngArgs[i] = static_cast<int32_t>(v);
      continue;
    }
    outcome.lngArgs[i] = 0;
    if (outcome.code != 0) continue;
    auto it = written.find(v);
    if (it == written.end()) {
      std::string path = call.outputFolder + "/r" + std::to_string(::getpid()) + "_" +
                         std::to_string(++counter) + ".qdt";
      auto* sheet = reinterpret_cast<DataSheet*>(v);
      if (!sheet->write_to_binary_file(path)) {
        if (outcome.code == 0) outcome.code = dslib::kResultOutputWrite;
        if (outcome.failure.empty()) {
          outcome.failure = sheet->last_error();
          outcome.refusal = sheet->last_write_failure().error;
        }
        path.clear();
      }
      it = written.emplace(v, path).first;
    }
    if (!it->second.empty()) outcome.outputs.emplace_back(static_cast<int32_t>(i), it->second);
  }
  for (auto& [v, path] : written) delete reinterpret_cast<DataSheet*>(v);
  return reply(outcome);
}
