/*
 * Answers the calls a node-run server gets, inside the test process, by registering one handler
 * per method name. Sheets live in a store keyed by handle. A library run takes its input sheets
 * out of the store, calls the export directly, files the returned sheets under new handles and
 * keeps the argument arrays. The caller fetches those arrays with setResultValues, so that call
 * belongs after the run. Results and progress also go to files, as the progress window reads them
 * there.
 */
#include "PlugRunDouble.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include "model/DataFormatLink.h"
#include "framework/modDLL.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "tests/support/ServerEnvironment.h"

using automation::Args;
using automation::Variant;

namespace {

// The library file of this platform for a library path written with ".dll".
std::string sharedObjectPath(std::string path) {
  // The library path as the server takes it: either separator.
  for (char& c : path)
    if (c == '\\') c = '/';
  // Only a lower-case ".dll" ending with something before it is replaced: "cmd\a.dll" becomes
  // "cmd/a.so", while a path with another ending keeps it.
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dll") == 0) path.replace(path.size() - 4, 4, ".so");
  return path;
}

std::vector<int32_t> longs(const Variant& v) {
  std::vector<int32_t> out;
  for (const auto& e : v.array().items) out.push_back(e.toLong());
  return out;
}

}  // namespace

PlugRunDouble::PlugRunDouble() {
  // The sheet enters the store only after a good read; a failed one is freed here and gives 0,
  // which is never a handle because numbering starts at 1001.
  method("ds_read_from_binary_file", [this](Args& a) {
    auto s = std::make_unique<dslib::DataSheet>(100);
    if (!s->read_from_binary_file(a[0].toString())) return Variant(int32_t(0));
    return Variant(addSheet(s.release()));
  });
  // Describes a stored sheet, or the file named in the first argument when the handle is 0. A
  // sheet read from a file lives only for this call and gets no handle. On failure the result is 0
  // and the output arguments are left alone.
  method("ds_getDataSheetInfos", [this](Args& a) {
    std::unique_ptr<dslib::DataSheet> fromFile;
    dslib::DataSheet* s = sheet(a[1].toLong());
    if (a[1].toLong() == 0) {
      fromFile = std::make_unique<dslib::DataSheet>(100);
      if (fromFile->read_from_binary_file(a[0].toString())) s = fromFile.get();
    }
    if (!s) return Variant(int32_t(0));
    std::vector<int16_t> types;
    std::vector<std::string> names;
    for (int c = 0; c < s->column_count(); ++c) {
      types.push_back(static_cast<int16_t>(s->column_type(c)));
      names.push_back(s->column_name(c));
    }
    a.ref(2) = Variant(automation::makeArray(types));
    a.ref(3) = Variant(int32_t(s->row_count()));
    a.ref(4) = Variant(int32_t(s->column_count()));
    a.ref(5) = Variant(automation::makeArray(names));
    return Variant(int32_t(1));
  });
  // Returns 0 when written and 1 for an unknown handle or a failed write. A refusal gives 1000
  // plus the errno, so 28 comes back as 1028; an unknown handle still gives 1, as the sheet is
  // checked first.
  method("ds_write_to_binary_file", [this](Args& a) {
    dslib::DataSheet* s = sheet(a[0].toLong());
    if (s && refuseWrites != 0) return Variant(int32_t(1000 + refuseWrites));
    return Variant(int32_t(s && s->write_to_binary_file(a[1].toString()) ? 0 : 1));
  });
  // Runs the export to its end before returning, so the results are ready when the caller gets
  // control back.
  method("startRuning", [this](Args& a) {
    ++runs;
    lastFunName = a[0].toString();
    lastDllPath = a[1].toString();
    const std::string strArg1 = a[5].toString(), strArg2 = a[6].toString();
    std::vector<int16_t> ints;
    for (const auto& e : a[7].array().items) ints.push_back(static_cast<int16_t>(e.toInt()));
    std::vector<double> dbls;
    for (const auto& e : a[8].array().items) dbls.push_back(e.toDouble());
    std::vector<int32_t> lngs = longs(a[9]);
    const std::string status = a[11].toString(), result = a[12].toString(), stop = a[13].toString();
    // The export gets bare pointers without lengths, so each array is filled up with zeros to at
    // least eight elements.
    ints.resize(std::max<size_t>(ints.size(), 8));
    dbls.resize(std::max<size_t>(dbls.size(), 8));
    lngs.resize(std::max<size_t>(lngs.size(), 8));

    lastRefusal_ = 0;
    // Returns before any sheet leaves the store, so the inputs keep their handles. The output
    // slots are zeroed, so the caller sees no result sheet.
    if (lastFunName == refusedRun && refusedRunErrno != 0) {
      lastRefusal_ = refusedRunErrno;
      ints_ = ints;
      dbls_ = dbls;
      lngs_.assign(lngs.size(), 0);
      std::ofstream(result, std::ios::binary) << lastFunName << ",1\r\n";
      std::ofstream(status, std::ios::binary) << "101.0\r\n";
      return Variant();
    }
    testsupport::takeOnServerEnvironment();
    void* lib = ::dlopen(sharedObjectPath(lastDllPath).c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* fn = lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, lastFunName.c_str())) : nullptr;
    if (!fn) {
      // The code tells the two failures apart: 9991 when the library did not load, 9992 when it
      // loaded but has no such export.
      std::ofstream(result, std::ios::binary) << lastFunName << "," << (lib ? 9992 : 9991) << "\r\n";
      std::ofstream(status, std::ios::binary) << "101.0\r\n";
      return Variant();
    }
    // The export takes over the input sheet; its results come back in the
    // slots.  A value that is no handle of the store (a count) is passed as
    // it is and, when the export leaves it unchanged, handed back unchanged.
    std::vector<intptr_t> slots(lngs.size(), 0);
    std::vector<bool> passed(lngs.size(), false);
    for (size_t i = 0; i < lngs.size(); ++i) {
      auto it = sheets_.find(lngs[i]);
      if (lngs[i] != 0 && it != sheets_.end()) {
        // release() hands the sheet to the export without deleting it; erasing the entry alone
        // would free it. The old handle is unknown from here on.
        slots[i] = reinterpret_cast<intptr_t>(it->second.release());
        sheets_.erase(it);
      } else if (lngs[i] != 0) {
        slots[i] = lngs[i];
        passed[i] = true;
      }
    }
    dslib::KbxRunStatus runStatus(lastFunName.c_str(), status.c_str(), result.c_str(), stop.c_str(), nullptr, 0,
                                  0, 500);
    fn(ints.data(), dbls.data(), slots.data(), strArg1.c_str(), strArg2.c_str(), &runStatus);
    for (size_t i = 0; i < slots.size(); ++i) {
      // With inputs {1001, 2, 0}, slot 0 carries a sheet pointer and slot 1 the plain number 2.
      // Afterwards an unchanged 2 stays 2, a 0 stays 0, and any other value is taken as a sheet
      // pointer and gets a new handle such as 1002.
      if (passed[i] && slots[i] == lngs[i]) continue;
      lngs[i] = slots[i] ? addSheet(reinterpret_cast<dslib::DataSheet*>(slots[i])) : 0;
    }
    ints_ = ints;
    dbls_ = dbls;
    lngs_ = lngs;
    // Written only when the export left no status file, so that one it wrote itself is kept.
    if (!std::filesystem::exists(status)) std::ofstream(status, std::ios::binary) << "101.0\r\n";
    return Variant();
  });
  // The distinct texts of a string column (0-based) of a sheet in the store.
  method("ds_getColStringsNum", [this](Args& a) {
    dslib::DataSheet* s = sheet(a[1].toLong());
    const int32_t col = a[2].toLong();
    if (!s || col < 0 || col >= s->column_count()) return Variant(int32_t(0));
    return Variant(int32_t(s->string_count(col)));
  });
  method("ds_getColStrings", [this](Args& a) {
    dslib::DataSheet* s = sheet(a[1].toLong());
    const int32_t col = a[2].toLong();
    if (!s || col < 0 || col >= s->column_count()) return Variant(int32_t(0));
    std::vector<std::string> texts;
    for (int i = 0; i < s->string_count(col); ++i) {
      const char* t = s->get_column_string(col, i);
      // A missing text becomes an empty one, so positions in the array still match the string
      // numbers of the column.
      texts.push_back(t ? t : "");
    }
    a.ref(3) = Variant(automation::makeArray(texts));
    return Variant(int32_t(texts.size()));
  });
  // Never running, since startRuning has already finished by the time anyone can ask.
  method("isRunning", [](Args&) { return Variant(false); });
  method("keepRunFailure", [](Args&) { return Variant(true); });
  method("runRefusal", [this](Args&) { return Variant(int32_t(lastRefusal_)); });
  method("runFailure", [this](Args&) {
    return Variant(lastRefusal_ != 0 ? lastFunName + "：作業ファイルに書き込めません" : std::string());
  });
  method("getResult", [](Args&) { return Variant(int32_t(0)); });
  // Fills the caller's arrays in place and keeps their lengths: elements beyond the stored values
  // get 0, and stored values beyond the array are dropped.
  method("setResultValues", [this](Args& a) {
    for (size_t k = 0; k < 3; ++k) {
      auto& items = a.ref(k).array().items;
      for (size_t e = 0; e < items.size(); ++e) {
        if (k == 0) items[e] = Variant(e < ints_.size() ? ints_[e] : int16_t(0));
        if (k == 1) items[e] = Variant(e < dbls_.size() ? dbls_[e] : 0.0);
        if (k == 2) items[e] = Variant(e < lngs_.size() ? lngs_[e] : int32_t(0));
      }
    }
    return Variant();
  });
  // Calls that need no work in process are accepted and return an empty value.
  for (const char* name : {"disconnect", "start_ds_process", "set_process_envirs", "set_process_title"})
    method(name, [](Args&) { return Variant(); });
}

PlugRunDouble::~PlugRunDouble() = default;

// Takes ownership of the sheet. Numbers only go up and are not reused, so an old handle cannot
// reach a newer sheet.
int32_t PlugRunDouble::addSheet(dslib::DataSheet* s) {
  const int32_t h = nextHandle_++;
  sheets_[h].reset(s);
  return h;
}

// The store keeps ownership. The pointer is good until a run takes the sheet or the double is
// destroyed; an unknown handle gives null.
dslib::DataSheet* PlugRunDouble::sheet(int32_t handle) {
  auto it = sheets_.find(handle);
  return it == sheets_.end() ? nullptr : it->second.get();
}

// Sets the same object in both places, so a handle returned by a run can also be used to write or
// describe the sheet.
std::shared_ptr<PlugRunDouble> PlugRunDouble::install() {
  auto server = std::make_shared<PlugRunDouble>();
  modTransDataFormat::setDllRunNode(server);
  modDLL::dllRunNode = server;
  return server;
}

// Drops the two global references; a test that still holds the pointer from install() keeps the
// double and its sheets alive.
void PlugRunDouble::uninstall() {
  modTransDataFormat::setDllRunNode(nullptr);
  modDLL::dllRunNode.reset();
}
