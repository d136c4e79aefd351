// The export `dsSummary1` of the statistics library: the "## Summary"
// parameter file of the summary node read, the input summarised by the
// shared summary core, the result handed back as a new sheet in slot 0.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "outside/norvex/Summary.h"
#include "outside/norvex/Table.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/InputSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using dslib::DataSheet;
using dslib::InformationReader;
using dslib::KbxRunStatus;

namespace {

constexpr int64_t kInputWindowBytes = 16 << 20;

void result(KbxRunStatus* status, int code) {
  if (status) status->set_result(code);
}

// The comma-separated parts of an entry; empty parts dropped.
std::vector<std::string> listOf(const InformationReader& reader, const std::string& name) {
  std::vector<std::string> out;
  if (auto parts = reader.get_strings(name))
    for (const std::string& p : *parts)
      if (!p.empty()) out.push_back(p);
  return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void dsSummary1(int16_t* intArgs, double*, intptr_t* lngArgs,
                                                                  const char* strArg1, const char*,
                                                                  KbxRunStatus* status) {
  if (status) status->start_timing();
  // The input sheet in slot 0 is taken over, even on failure; slot 0 receives the result.
  auto ref = std::make_shared<norvex::SheetRef>();
  ref->owned.reset(reinterpret_cast<DataSheet*>(lngArgs[0]));
  lngArgs[0] = 0;
  InformationReader reader;
  if (reader.read_information_file(strArg1 ? strArg1 : "") != 0) return result(status, dslib::kResultParameterRead);
  norvex::SummaryRequest request;
  const auto method = reader.get_full_value("集計方法");
  if (!method || (*method != "サマリ" && *method != "項目カウンタ"))
    return result(status, dslib::kResultParameterContent);
  request.method = *method;
  request.allowNoKeys = true;
  request.statistics = listOf(reader, "サマリ項目");
  request.keys = listOf(reader, "集計キー列名");
  request.targets = listOf(reader, "集計対象列名");
  const std::string form = reader.get_full_value("結果形式").value_or("リスト");
  request.withCount = request.method == "サマリ" && form == "リスト";
  if (request.method == "項目カウンタ") request.form = form;
  if (request.targets.empty() || (request.method == "サマリ" && request.statistics.empty()))
    return result(status, dslib::kResultParameterContent);

  const int64_t budget = dslib::max_memory_budget(reader, 64);
  intptr_t slot = reinterpret_cast<intptr_t>(ref->owned.release());
  // An input file is read a window of rows at a time as the summary passes
  // over it, rather than whole into memory first: one pass needs no more, and
  // filling memory of the whole table's size costs more than the pass itself.
  ref->owned = dslib::take_input_sheet(slot, reader.get_full_value("input_qdt_file").value_or(""),
                                       std::min(budget, kInputWindowBytes));
  ref->sheet = ref->owned.get();
  if (!ref->sheet) return result(status, dslib::kResultInputRead);
  if (reader.check_input_columns(ref->sheet, "") != 0) return result(status, dslib::kResultColumnMismatch);
  if (!ref->sheet->reopen()) return result(status, dslib::kResultInputRead);
  try {
    const norvex::Table out = norvex::summarize(norvex::Table::fromSheet(ref), request);
    auto sheet = norvex::tableToSheet(out, budget);
    if (!sheet) return result(status, dslib::kResultOutputWrite);
    sheet->finish();
    ref.reset();
    if (intArgs) intArgs[0] = 0;
    lngArgs[0] = reinterpret_cast<intptr_t>(sheet.release());
  } catch (const std::exception& e) {
    if (status) status->put_message(e.what());
    return result(status, dslib::kResultInputContent);
  }
  if (status) status->report_timing("集計");
  result(status, dslib::kResultSuccess);
}
