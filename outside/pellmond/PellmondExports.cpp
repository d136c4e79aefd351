// The exports of the merge-and-sort library Pellmond: `dsSort1` (the sort
// node: a "## Sort" parameter file), `dsSort` (plug-ins: keys in the argument
// vector) and `dsMerge1` (the merge node: a "## Merge" parameter file).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "outside/pellmond/SheetMerge.h"
#include "outside/pellmond/SheetSort.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/InputSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using dslib::DataSheet;
using dslib::InformationReader;
using dslib::KbxRunStatus;

namespace {

// Gives nothing back, so the exports can set a code and leave in one `return result(...)`. A null
// status is allowed, and the code is then dropped.
void result(KbxRunStatus* status, int code) {
  if (status) status->set_result(code);
}

int64_t budgetOf(const InformationReader& reader) { return dslib::max_memory_budget(reader, 64); }

}  // namespace

// The input sheet in slot 0 (or the file of "input_qdt_file") is taken over;
// slot 0 receives the sorted sheet.
extern "C" __attribute__((visibility("default"))) void dsSort1(int16_t* intArgs, double*, intptr_t* lngArgs,
                                                               const char* strArg1, const char*,
                                                               KbxRunStatus* status) {
  if (status) status->start_timing();
  std::unique_ptr<DataSheet> given(reinterpret_cast<DataSheet*>(lngArgs[0]));  // taken over, even on failure
  // Cleared before the first early return: `given` deletes the sheet on such a return, and the
  // caller must not find the old pointer in the slot.
  lngArgs[0] = 0;
  InformationReader reader;
  if (reader.read_information_file(strArg1 ? strArg1 : "") != 0) return result(status, dslib::kResultParameterRead);
  const auto sortKey = reader.get_strings("sort_key");
  const auto qdt = reader.get_full_value("input_qdt_file");
  // The list holds pairs of column and direction, so its length must be even and at least 2: four
  // strings give two keys, in the order listed.
  if (!sortKey || sortKey->size() < 2 || sortKey->size() % 2 != 0 || !qdt)
    return result(status, dslib::kResultParameterContent);
  const int64_t budget = budgetOf(reader);
  // `given` lets go here because the sheet comes back in `owned`; two owners would delete it
  // twice.
  intptr_t slot = reinterpret_cast<intptr_t>(given.release());
  const std::unique_ptr<DataSheet> owned = dslib::take_input_sheet(slot, *qdt, budget);
  DataSheet* input = owned.get();
  if (!input) return result(status, dslib::kResultInputRead);
  if (reader.check_input_columns(input, *qdt) != 0) return result(status, dslib::kResultColumnMismatch);
  std::vector<pellmond::SortKey> keys;
  std::vector<std::string> cache;
  for (size_t i = 0; i < sortKey->size(); i += 2) {
    const auto index = reader.get_column_indices(*qdt, input, (*sortKey)[i], cache);
    // A name must resolve to exactly one column; one that matches none or several ends the call.
    if (!index || index->size() != 1) return result(status, dslib::kResultParameterContent);
    const std::string& direction = (*sortKey)[i + 1];
    // Only these two words pass, so a misspelt direction is an error rather than a silent
    // ascending sort.
    if (direction != "昇順" && direction != "降順") return result(status, dslib::kResultParameterContent);
    keys.push_back({(*index)[0], direction == "降順"});
  }
  auto sorted = pellmond::sortSheet(*input, keys, budget, status);
  if (!sorted) return result(status, dslib::kResultInputRead);
  if (intArgs) intArgs[0] = 0;
  // Ownership passes to the caller here. Failure paths never get this far, so they leave the slot
  // 0 and intArgs[0] as it was.
  lngArgs[0] = reinterpret_cast<intptr_t>(sorted.release());
  if (status) status->report_timing("ソート");
  result(status, dslib::kResultSuccess);
}

// argv: [0] key count, [1] budget in bytes, [2] the sheet, [3..] 0-based key
// columns.  flag: 1 = descending for every key.  On return argv[0] holds the
// sorted sheet (null on failure, with flag set to 1).
extern "C" __attribute__((visibility("default"))) void dsSort(int16_t* flag, double*, intptr_t* argv, const char*,
                                                              const char*, KbxRunStatus* status) {
  // argv[0] and flag serve both as input and as output, so both are read before anything is
  // written to them.
  const int64_t count = argv[0];
  // Unlike in dsSort1, the sheet is only borrowed: no path here deletes it.
  auto* input = reinterpret_cast<DataSheet*>(argv[2]);
  const bool descending = flag && *flag == 1;
  argv[0] = 0;
  if (!input || count <= 0) {
    if (flag) *flag = 1;
    return;
  }
  std::vector<pellmond::SortKey> keys;
  // argv must hold 3 + count entries: a count of 2 reads argv[3] and argv[4]. The one direction
  // applies to both.
  for (int64_t k = 0; k < count; ++k) keys.push_back({static_cast<int>(argv[3 + k]), descending});
  // A budget of 0 or less is replaced by 64 << 20 = 67108864 bytes.
  auto sorted = pellmond::sortSheet(*input, keys, argv[1] > 0 ? argv[1] : (64 << 20), status);
  if (!sorted) {
    if (flag) *flag = 1;
    return;
  }
  if (flag) *flag = 0;
  argv[0] = reinterpret_cast<intptr_t>(sorted.release());
}

namespace {

// The "## Merge" file read into a request; 0 or a result code.
int readMerge(const InformationReader& reader, const std::vector<DataSheet*>& inputs,
              const std::vector<std::string>& paths, pellmond::MergeRequest& request) {
  // At least 1, since dsMerge1 turns away smaller counts; the remainders by n below depend on it.
  const size_t n = inputs.size();
  char buffer[4096];
  const char* method = reader.get_string("マージ方法", 0, buffer);
  if (!method) return dslib::kResultParameterContent;
  request.byRows = std::string(method) == "行";
  const char* optionText = reader.get_string("オプション", 0, buffer);
  if (!optionText) return dslib::kResultParameterContent;
  // Copied out because `buffer` is handed to get_string again further down.
  const std::string option = optionText;
  request.budgetBytes = budgetOf(reader);
  if (request.byRows) {
    // With fill, a column that some input lacks is kept and its missing cells become "" or 0;
    // without it, only columns found in every input stay. The key and output column settings are
    // not needed for a row merge.
    request.fill = option != "共通のみ";
    return 0;
  }
  // Any other option leaves this false, and mergeSheets then pairs rows by position instead of by
  // key.
  request.withKeys = option == "マージキー列指定";
  const char* flags = reader.get_string("マッチしない行を含む", 0, buffer);
  const std::string unmatched = flags ? flags : "";
  request.keepUnmatched.assign(n, false);
  // One character per input: "101" keeps the unmatched rows of the first and third. Inputs beyond
  // the end of the text stay false, and surplus characters are ignored.
  for (size_t i = 0; i < n && i < unmatched.size(); ++i) request.keepUnmatched[i] = unmatched[i] == '1';
  std::vector<std::string> cache;
  auto columnOf = [&](size_t i, const std::string& name) -> int {
    // Successive calls may concern different inputs, so nothing cached for one sheet may carry
    // over to the next.
    cache.clear();
    const auto index = reader.get_column_indices(paths[i], inputs[i], name, cache);
    return index && index->size() == 1 ? (*index)[0] : -1;
  };
  request.keys.assign(n, {});
  if (request.withKeys) {
    const auto keyNames = reader.get_strings("キー列");
    // Names are interleaved by input: with two inputs, a, b, c, d give keys {a, c} and {b, d}. A
    // multiple of n gives every input equally many keys, as mergeSheets demands. An empty list
    // passes here, but mergeSheets refuses it.
    if (!keyNames || keyNames->size() % n != 0) return dslib::kResultParameterContent;
    for (size_t p = 0; p < keyNames->size(); ++p) {
      const int c = columnOf(p % n, (*keyNames)[p]);
      if (c < 0) return dslib::kResultParameterContent;
      request.keys[p % n].push_back(c);
    }
  }
  request.outputColumns.assign(n, {});
  request.outputNames.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    const auto chosen = reader.get_strings_n("出力列選択", static_cast<int>(i + 1));
    if (!chosen || chosen->empty()) return dslib::kResultParameterContent;
    const std::string& bits = (*chosen)[0];
    // Element 0 is the column mask, and the output names follow, one per '1'. "101", x, y selects
    // columns 0 and 2 as x and y. A '1' beyond the last column or without a name left is an error.
    size_t name = 1;
    for (size_t j = 0; j < bits.size(); ++j) {
      if (bits[j] != '1') continue;
      if (static_cast<int>(j) >= inputs[i]->column_count() || name >= chosen->size())
        return dslib::kResultParameterContent;
      request.outputColumns[i].push_back(static_cast<int>(j));
      request.outputNames[i].push_back((*chosen)[name++]);
    }
  }
  return 0;
}

}  // namespace

// lngArgs[0..N-1]: the input sheets in order (0 = read "input_qdt_file<k>"),
// taken over; slot 0 receives the merged sheet.
extern "C" __attribute__((visibility("default"))) void dsMerge1(int16_t* intArgs, double*, intptr_t* lngArgs,
                                                                const char* strArg1, const char*,
                                                                KbxRunStatus* status) {
  if (status) status->start_timing();
  InformationReader reader;
  if (reader.read_information_file(strArg1 ? strArg1 : "") != 0) return result(status, dslib::kResultParameterRead);
  int32_t count = 0;
  if (!reader.get_int("入力データ数", 0, &count) || count <= 0) return result(status, dslib::kResultParameterContent);
  const int64_t budget = budgetOf(reader);
  std::vector<std::unique_ptr<DataSheet>> owned;
  std::vector<DataSheet*> inputs;
  std::vector<std::string> paths;
  for (int32_t k = 0; k < count; ++k) {
    // Slots count from 0 but the file entries from 1, so lngArgs[0] goes with "input_qdt_file1".
    const auto path = reader.get_full_value("input_qdt_file" + std::to_string(k + 1));
    // A missing entry still adds an element, keeping `paths` in step with `inputs` for the column
    // lookups.
    paths.push_back(path ? *path : "");
    owned.push_back(dslib::take_input_sheet(lngArgs[k], paths.back(), budget / count));
  }
  // Checked only after every slot has been taken, so that when one input fails the others are
  // already owned and are freed on return.
  for (auto& in : owned) {
    if (!in) return result(status, dslib::kResultInputRead);
    inputs.push_back(in.get());
  }
  pellmond::MergeRequest request;
  if (const int code = readMerge(reader, inputs, paths, request)) return result(status, code);
  auto merged = pellmond::mergeSheets(inputs, request, status);
  // Null covers several causes under one code, among them a key that is text in one input and a
  // number in another, no output columns, or a row that cannot be read.
  if (!merged) return result(status, dslib::kResultInputContent);
  if (intArgs) intArgs[0] = 0;
  lngArgs[0] = reinterpret_cast<intptr_t>(merged.release());
  if (status) status->report_timing("マージ");
  result(status, dslib::kResultSuccess);
}
