// The ds_... members of kbxNodeRun: each forwards to one export of the loader
// with the current folder switched to the command folder, sizes the buffers
// at 1024 bytes per expected item and turns the loader's item lists (each item
// ended by a NUL) into the caller's string arrays.
#include <cstdlib>
#include <string>
#include <vector>

#include "nodeservers/zeltonoderun/LoaderLibrary.h"
#include "nodeservers/zeltonoderun/ProcessSettings.h"
#include "nodeservers/zeltonoderun/kbxNodeRun.h"
#include "platform/ProgramFolders.h"

namespace zeltonoderun {

using automation::Args;
using automation::SafeArray;
using automation::Variant;

namespace {

constexpr int32_t kItemSize = 1024;

// Everything a member needs for one loader call.
struct LoaderCall {
  // The comma expression waits first and reads the command folder afterwards, so the switch does
  // not happen under a running library call and uses the settings as they stand after the wait.
  LoaderCall() : folder((waitForIdle(), processSettings().systemCmd)),
                 lib(LoaderLibrary::get(processSettings().systemCmd)) {}
  // Declared before lib, and members are initialised in that order: the folder is already switched
  // when the library is loaded. It is switched back when the LoaderCall goes out of scope, after
  // the return value has been computed.
  CommandFolderScope folder;
  const LoaderLibrary& lib;
};

// Items 0, 1, ... of the buffer into elements 0, 1, ... of the array.
void splitItems(const std::vector<char>& buffer, int32_t count, SafeArray& out) {
  // With count 3 the bytes "ab", NUL, NUL, "c", NUL give "ab", "" and "c": pos goes 0, 3, 4. Two
  // NULs in a row are thus an empty item, not the end of the list.
  size_t pos = 0;
  // If the buffer runs out before count items are read, the remaining elements keep the value they
  // were filled with.
  for (int32_t i = 0; i < count && pos < buffer.size(); ++i) {
    size_t end = pos;
    while (end < buffer.size() && buffer[end] != '\0') ++end;
    out.at(i) = Variant(std::string(buffer.data() + pos, end - pos));
    pos = end + 1;
  }
}

// upper is the highest index, not the length: sized(3, fill) has the four elements 0 to 3. The
// members below put their items in 0 to upper - 1, so the last element is a spare.
SafeArray sized(int32_t upper, const Variant& fill) {
  SafeArray a(static_cast<size_t>(upper) + 1, 0);
  for (auto& v : a.items) v = fill;
  return a;
}

// Zero-filled, so items the loader does not write read as empty text. Three items give 3072 bytes;
// the product is formed in size_t, not in 32 bits.
std::vector<char> itemBuffer(int32_t items) {
  return std::vector<char>(static_cast<size_t>(items) * kItemSize, '\0');
}

}  // namespace

// The lambdas capture nothing: they work on their arguments and the process-wide settings, not on
// the object. A result goes back as the returned Variant, further outputs through a.ref(n). An
// export that could not be bound is a null pointer, so each member tests it before the call and
// answers with a fixed value instead.
void kbxNodeRun::addDataStoreMembers() {
  method("ds_getDataSheetNumCols", [](Args& a) {
    LoaderCall c;
    if (!c.lib.getDataSheetNumCols) return Variant(int32_t{0});
    return Variant(c.lib.getDataSheetNumCols(a[0].toString().c_str(), a[1].toLong()));
  });

  method("ds_getDataSheetInfos", [](Args& a) {
    LoaderCall c;
    if (!c.lib.getDataSheetNumCols || !c.lib.getDataSheetInfos) return Variant(int32_t{0});
    const std::string name = a[0].toString();
    const int32_t ds = a[1].toLong();
    const int32_t nCol = c.lib.getDataSheetNumCols(name.c_str(), ds);
    // Set before the test below, so the caller gets the column count even when it is zero or
    // negative and the arrays are left alone.
    a.ref(4) = Variant(nCol);
    if (nCol <= 0) return Variant(int32_t{0});
    // Both arrays are replaced before the loader is asked, so after a failed call the caller holds
    // arrays of the new size with empty names, not those of an earlier sheet.
    a.ref(2) = Variant(sized(nCol, Variant(int16_t{0})));
    a.ref(5) = Variant(sized(nCol, Variant(std::string())));
    std::vector<int16_t> types(static_cast<size_t>(nCol) + 1, 0);
    int32_t rowCol[2] = {0, 0};
    auto buffer = itemBuffer(nCol);
    const int32_t r = c.lib.getDataSheetInfos(name.c_str(), ds, types.data(), nCol, rowCol,
                                              buffer.data(), static_cast<int32_t>(buffer.size()));
    // The types are copied whatever the result was; they are 0 where the loader wrote nothing. The
    // row figure and the column names are handed over only for a positive result.
    SafeArray& typesOut = a.ref(2).array();
    for (int32_t i = 0; i < nCol; ++i) typesOut.at(i) = Variant(types[i]);
    if (r > 0) {
      a.ref(3) = Variant(rowCol[0]);
      splitItems(buffer, nCol, a.ref(5).array());
    }
    return Variant(r);
  });

  method("ds_getColStringsNum", [](Args& a) {
    LoaderCall c;
    if (!c.lib.getColStringsNum) return Variant(int32_t{0});
    return Variant(c.lib.getColStringsNum(a[0].toString().c_str(), a[1].toLong(), a[2].toLong()));
  });

  method("ds_getColStrings", [](Args& a) {
    LoaderCall c;
    if (!c.lib.getColStringsNum || !c.lib.getColStrings) return Variant(int32_t{0});
    const std::string name = a[0].toString();
    const int32_t ds = a[1].toLong(), col = a[2].toLong();
    // The count is asked first because it sizes both the array and the buffer. With no strings the
    // caller's array stays untouched.
    const int32_t n = c.lib.getColStringsNum(name.c_str(), ds, col);
    if (n <= 0) return Variant(int32_t{0});
    a.ref(3) = Variant(sized(n, Variant(std::string())));
    auto buffer = itemBuffer(n);
    const int32_t r = c.lib.getColStrings(name.c_str(), ds, col, buffer.data(),
                                          static_cast<int32_t>(buffer.size()));
    // From here on the caller's array is already replaced, so a failed fetch leaves it with empty
    // strings.
    if (r <= 0) return Variant(r);
    splitItems(buffer, n, a.ref(3).array());
    // Success returns the number of strings, not the loader's own result.
    return Variant(n);
  });

  method("ds_getOneRow", [](Args& a) {
    LoaderCall c;
    if (!c.lib.getDataSheetNumCols || !c.lib.getOneRow) return Variant(int32_t{0});
    const std::string name = a[0].toString();
    const int32_t ds = a[1].toLong(), row = a[2].toLong();
    const int32_t nCol = c.lib.getDataSheetNumCols(name.c_str(), ds);
    if (nCol <= 0) return Variant(int32_t{0});
    // The row comes back as three parallel lists indexed by column: whole numbers, doubles and
    // texts. They are one longer than nCol to match the arrays made by sized.
    std::vector<int32_t> l(static_cast<size_t>(nCol) + 1, 0);
    std::vector<double> d(static_cast<size_t>(nCol) + 1, 0.0);
    auto buffer = itemBuffer(nCol);
    const int32_t r = c.lib.getOneRow(name.c_str(), ds, row, l.data(), d.data(), nCol,
                                      buffer.data(), static_cast<int32_t>(buffer.size()));
    SafeArray la = sized(nCol, Variant(int32_t{0}));
    SafeArray da = sized(nCol, Variant(0.0));
    SafeArray sa = sized(nCol, Variant(std::string()));
    // Runs to nCol inclusive, which takes in the spare element; both vectors have nCol + 1
    // entries.
    for (int32_t i = 0; i <= nCol; ++i) {
      la.at(i) = Variant(l[i]);
      da.at(i) = Variant(d[i]);
    }
    // Without a positive result the texts stay empty, yet all three arguments below are still
    // replaced.
    if (r > 0) splitItems(buffer, nCol, sa);
    a.ref(3) = Variant(std::move(la));
    a.ref(4) = Variant(std::move(da));
    a.ref(5) = Variant(std::move(sa));
    return Variant(r);
  });

  method("ds_getOneCell", [](Args& a) {
    LoaderCall c;
    if (!c.lib.getOneCell) return Variant(int32_t{0});
    int16_t type = 0;
    int32_t l = 0;
    double d = 0;
    std::vector<char> s(kItemSize, '\0');
    const int32_t r = c.lib.getOneCell(a[0].toString().c_str(), a[1].toLong(), a[2].toLong(),
                                       a[3].toLong(), &type, &l, &d, s.data(), kItemSize);
    // The four outputs are written only for a positive result; otherwise the caller's variables
    // keep their values.
    if (r > 0) {
      a.ref(4) = Variant(type);
      a.ref(5) = Variant(l);
      a.ref(6) = Variant(d);
      a.ref(7) = Variant(std::string(s.data()));
    }
    return Variant(r);
  });

  method("ds_write_to_binary_file", [](Args& a) {
    LoaderCall c;
    if (!c.lib.write_to_binary_file) return Variant(int32_t{-1});
    return Variant(c.lib.write_to_binary_file(a[0].toLong(), a[1].toString().c_str()));
  });

  method("ds_read_from_binary_file", [](Args& a) {
    LoaderCall c;
    if (!c.lib.read_from_binary_file) return Variant(int32_t{0});
    return Variant(c.lib.read_from_binary_file(a[0].toString().c_str()));
  });

  // The same load under the name the script runs use.
  method("ds_readBinaryDV", [](Args& a) {
    LoaderCall c;
    if (!c.lib.read_from_binary_file) return Variant(int32_t{0});
    return Variant(c.lib.read_from_binary_file(a[0].toString().c_str()));
  });

  // (qdt path, column type letters, csv path) -> 0 on success.
  method("copy_csv_to_qdt", [](Args& a) {
    LoaderCall c;
    // 0 means success here, so a missing export has to answer with something else.
    if (!c.lib.copyCsvToQdt) return Variant(int32_t{-1});
    return Variant(c.lib.copyCsvToQdt(a[0].toString().c_str(), a[1].toString().c_str(),
                                      a[2].toString().c_str()));
  });

  // (qdt path, column type letters, path of R's binary columns) -> 0 on success.
  method("copy_columns_to_qdt", [](Args& a) {
    LoaderCall c;
    if (!c.lib.copyColumnsToQdt) return Variant(int32_t{-1});
    return Variant(c.lib.copyColumnsToQdt(a[0].toString().c_str(), a[1].toString().c_str(),
                                          a[2].toString().c_str()));
  });

  // (qdt path, csv path, object name): the csv file and its ".atr" column
  // kinds become the qdt file; the caller tests whether that file exists.
  method("sasExportCmd", [](Args& a) {
    LoaderCall c;
    if (c.lib.sasExportCmd) {
      const ProcessSettings& s = processSettings();
      // Kept in a local so that the pointer from c_str() stays valid during the call. The
      // systemRoot setting is used only when the program root is empty, and a memory setting of
      // zero or less becomes 500.
      const std::string root = platform::programRoot();
      c.lib.sasExportCmd(a[0].toString().c_str(), a[1].toString().c_str(), a[2].toString().c_str(),
                         !root.empty() ? root.c_str() : s.systemRoot.c_str(), s.maxMemory > 0 ? s.maxMemory : 500);
    }
    // Empty whether or not the export was there, so the result tells the caller nothing.
    return Variant();
  });

  method("ds_write_to_text_file", [](Args& a) {
    LoaderCall c;
    if (!c.lib.write_to_text_file) return Variant(int32_t{-1});
    const std::string format = a[2].toString();  // missing: ""
    return Variant(
        c.lib.write_to_text_file(a[0].toLong(), a[1].toString().c_str(), format.c_str()));
  });

  // (handle, title text path, binary columns path) -> 0 on success.
  method("ds_write_to_column_files", [](Args& a) {
    LoaderCall c;
    if (!c.lib.write_to_column_files) return Variant(int32_t{-1});
    return Variant(c.lib.write_to_column_files(a[0].toLong(), a[1].toString().c_str(), a[2].toString().c_str()));
  });

  method("ds_delete_ds", [](Args& a) {
    LoaderCall c;
    if (!c.lib.delete_ds) return Variant(int32_t{0});
    return Variant(c.lib.delete_ds(a[0].toLong()));
  });

  method("ds_get_version", [](Args& a) {
    LoaderCall c;
    if (!c.lib.getDataSheetVersion) return Variant(std::string());
    // Zero-filled, so a call that writes nothing gives an empty version, the same answer as a
    // missing export.
    std::vector<char> buffer(kItemSize, '\0');
    c.lib.getDataSheetVersion(a[0].toString().c_str(), a[1].toLong(), buffer.data(), kItemSize);
    return Variant(std::string(buffer.data()));
  });
}

}  // namespace zeltonoderun
