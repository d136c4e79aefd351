/*
 * Runs a plug-in export inside the test process and turns what it leaves behind into text that a
 * test can compare. loadExport gives the function pointer, the sheet builders give a
 * heap-allocated input sheet, and call, callSlots or callWithoutStopFile pass them on with zeroed
 * argument arrays and a status object made by RunFiles. The result comes back by two ways: the
 * pointer slots, which the export may overwrite, and the result file. The run files have fixed
 * names in one temp folder, so the calls must follow one another, each run's outcome read before
 * the next RunFiles is built.
 */
#include "PluginHarness.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dslib/TestRoot.h"
#include "plugins/dslib/Vmem.h"
#include "tests/support/ServerEnvironment.h"

namespace fs = std::filesystem;
using dslib::DataSheet;

namespace plugintest {

std::string commandFile(const std::string& name) { return std::string(KBX_BUILD_ROOT) + "/Cmd/" + name; }

// Null when the library does not load or lacks the export. The handle stays open, so the pointer
// remains usable until the process ends.
PluginEntryFn* loadExport(const std::string& library, const std::string& name) {
  testsupport::takeOnServerEnvironment();
  std::string path = commandFile(library);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW makes an unresolved function fail the load here instead of during the export's run.
  if (!handle) return nullptr;
  return reinterpret_cast<PluginEntryFn*>(::dlsym(handle, name.c_str()));
}

// Clears the last run's status and result, so an empty resultLine cannot be an earlier run's text.
// The run's name is not part of the paths.
RunFiles::RunFiles(const std::string& runName)
    : name(runName), dir(dslibtest::rootDir() + "/temp") {
  status = dir + "/status.txt";
  result = dir + "/runDllResult.txt";
  stop = dir + "/stop.txt";
  fs::create_directories(dir);
  fs::remove(status);
  fs::remove(result);
  dslibtest::writeAll(stop, "0");
}

std::unique_ptr<dslib::KbxRunStatus> RunFiles::make() const {
  return std::make_unique<dslib::KbxRunStatus>(name.c_str(), status.c_str(), result.c_str(),
                                               stop.c_str(), nullptr, 0, 0, 500);
}

std::string RunFiles::resultLine() const {
  if (!fs::exists(result)) return "";
  std::string text = dslibtest::readAll(result);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The length of types sets the column count, so each row needs at least that many values. Text
// that is no number makes stoi or stod throw. The caller owns the sheet.
DataSheet* makeSheet(const std::vector<std::string>& names, const std::vector<int32_t>& types,
                     const Rows& rows) {
  auto* sheet = new DataSheet(500);
  sheet->create(static_cast<int>(types.size()), names, types, static_cast<int>(rows.size()));
  sheet->begin_strings();
  std::vector<char> row(sheet->row_width());
  for (const auto& values : rows) {
    for (size_t c = 0; c < types.size(); ++c) {
      char* cell = row.data() + sheet->cell_offset(static_cast<int>(c));
      if (types[c] == dslib::kStringColumn) {
        // A string cell holds the text's 4-byte code, not the text.
        int32_t code = sheet->intern_string(values[c].c_str(), static_cast<int>(c));
        std::memcpy(cell, &code, 4);
      } else if (types[c] == dslib::kRealColumn) {
        double v = std::stod(values[c]);
        // Copied by bytes, as the offset need not be aligned for a double.
        std::memcpy(cell, &v, 8);
      } else {
        int32_t v = std::stoi(values[c]);
        std::memcpy(cell, &v, 4);
      }
    }
    sheet->append_row(row.data());
  }
  sheet->end_strings();
  sheet->finish();
  return sheet;
}

DataSheet* reversedCodesSheet() {
  auto* sheet = new DataSheet(100);
  sheet->create(2, {"k", "v"}, {1, 2}, 3);
  int32_t counts[2] = {3, 0};
  sheet->allocate_strings(counts);
  const char* texts[] = {"z", "y", "x"};
  for (int i = 0; i < 3; ++i) sheet->set_column_string(0, i, texts[i], 2);
  for (int32_t r = 0; r < 3; ++r) {
    // Row 0 gets code 2 (x) with 0, row 1 code 1 (y) with 10, row 2 code 0 (z) with 20.
    int32_t row[2] = {2 - r, r * 10};
    sheet->append_row(row);
  }
  sheet->finish();
  return sheet;
}

DataSheet* sheetWithUnreadableTexts() {
  auto* sheet = new DataSheet(10);
  sheet->create(2, {"t", "n"}, {dslib::kStringColumn, dslib::kIntegerColumn}, 3);
  sheet->allocate_strings(std::vector<int32_t>{3, 0}.data());
  // With its terminator this text takes kHeapSize - 10 bytes and leaves 10: too few for the 11 of
  // "0123456789", enough for the 4 of "abc".
  const std::string big(DataSheet::kHeapSize - 11, 'x');
  sheet->set_column_string(0, 0, big.c_str(), static_cast<int64_t>(big.size()) + 1);
  sheet->set_column_string(0, 1, "0123456789", 11);
  sheet->set_column_string(0, 2, "abc", 4);
  for (int32_t r = 0; r < 3; ++r) {
    int32_t row[2] = {r, r + 1};
    sheet->append_row(row);
  }
  sheet->finish();
  fs::resize_file(sheet->row_store()->second_path(), 0);
  return sheet;
}

Rows cells(DataSheet& sheet) {
  Rows rows;
  for (int r = 0; r < sheet.row_count(); ++r) {
    std::vector<std::string> values;
    for (int c = 0; c < sheet.column_count(); ++c) {
      if (sheet.column_type(c) == dslib::kStringColumn) {
        values.push_back(sheet.string_cell(r, c));
      } else if (sheet.column_type(c) == dslib::kRealColumn) {
        double v = 0;
        sheet.get_real_cell(r, c, &v);
        char buf[64];
        // Six significant digits: 2.0 reads "2" and 0.1234567 reads "0.123457", so expected texts
        // must be in that form.
        std::snprintf(buf, sizeof buf, "%g", v);
        values.push_back(buf);
      } else {
        int32_t v = 0;
        sheet.get_int_cell(r, c, &v);
        values.push_back(std::to_string(v));
      }
    }
    rows.push_back(values);
  }
  return rows;
}

std::vector<std::string> stringList(DataSheet& sheet, int column) {
  std::vector<std::string> list;
  char buf[1024];
  for (int i = 0; i < sheet.string_count(column); ++i) {
    const char* text = sheet.get_column_string(column, i, buf);
    // A null text still takes its place, so a text's index in the list stays its code.
    list.push_back(text ? text : "<none>");
  }
  return list;
}

std::string writeFile(const std::string& fileName, const std::string& text) {
  std::string path = dslibtest::rootDir() + "/" + fileName;
  dslibtest::writeAll(path, text);
  return path;
}

std::string writeInfoFile(const std::string& fileName, const std::string& method,
                          const std::vector<std::string>& entries) {
  std::ostringstream s;
  s << "##" << method << "\r\nfunction=" << method << "\r\nkey=5\r\nicon_name=node\r\nmemo=\r\n";
  for (const auto& e : entries) s << e << "\r\n";
  return writeFile(fileName, s.str());
}

// An export that leaves slot 0 alone leaves the input sheet there, which is then deleted here too;
// the caller must not delete it again.
Outcome::~Outcome() {
  delete out[0];
  delete out[1];
}

std::unique_ptr<Outcome> call(PluginEntryFn* fn, const std::string& runName, DataSheet* input,
                              const std::string& paramFile) {
  RunFiles files(runName);
  auto status = files.make();
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(input), 0, 0, 0};
  fn(intArgs, dblArgs, lngArgs, paramFile.c_str(), "", status.get());
  auto outcome = std::make_unique<Outcome>();
  outcome->result = files.resultLine();
  outcome->out[0] = reinterpret_cast<DataSheet*>(lngArgs[0]);
  outcome->out[1] = reinterpret_cast<DataSheet*>(lngArgs[1]);
  for (auto* sheet : outcome->out)
    if (sheet) sheet->reopen();
  return outcome;
}

// Output sheets stay in the caller's lngArgs, neither reopened nor deleted here, unlike with call.
std::string callSlots(PluginEntryFn* fn, const std::string& runName, intptr_t* lngArgs,
                      const std::string& strArg1, const std::string& strArg2) {
  RunFiles files(runName);
  auto status = files.make();
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  fn(intArgs, dblArgs, lngArgs, strArg1.c_str(), strArg2.c_str(), status.get());
  return files.resultLine();
}

void callWithoutStopFile(PluginEntryFn* fn, const RunFiles& files, intptr_t* lngArgs,
                         const std::string& strArg1, const std::string& strArg2) {
  auto status = files.make();
  // Removed only after the status object is made, so the file is there during its construction and
  // gone when the export starts.
  std::remove(files.stop.c_str());
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  fn(intArgs, dblArgs, lngArgs, strArg1.c_str(), strArg2.c_str(), status.get());
  std::exit(0);
}

}  // namespace plugintest
