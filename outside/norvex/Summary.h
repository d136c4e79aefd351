#pragma once
// The summary process ("集計") of sys_funs and sys_proc, and the cross-table
// helpers list2matrix and sum_rate.
#include <string>
#include <vector>

#include "outside/norvex/Table.h"

namespace norvex {

struct SummaryRequest {
  std::string method = "サマリ";          // "サマリ" or "項目カウンタ"
  std::vector<std::string> statistics;     // サマリ項目
  std::vector<std::string> keys;           // 集計キー列名
  std::vector<std::string> targets;        // 集計対象列名
  bool withCount = false;                  // 結果形式=リスト: a count column after the keys
  // 項目カウンタ's result form: "リスト" (or empty), "マトリックス", "合計表",
  // "割合表（横）", "割合表（縦）" and the combinations "マ+縦", "合+横+縦" ...
  std::string form;
  bool allowNoKeys = false;                // no key column: the whole table is one group
  // At most this many threads read the rows and find their groups (0: the thread
  // rule of platform::loopThreads); the result is the same on any number.
  int threads = 0;
};

// The layouts of the result tables are described in SUMMARY.md beside this file.
Table summarize(const Table& input, const SummaryRequest& request);
// "基本情報" of a table: one row per column with its name, type, count of
// cells, count of distinct values, smallest and largest value, mean and
// standard deviation (0 for text columns).
Table baseInfos(const Table& t);
Table listToMatrix(const Table& rows, const Table& cols, const Table& values, const Table& fill);
Table sumRate(const Table& t, const std::string& how);

}  // namespace norvex
