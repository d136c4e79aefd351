#pragma once
// The task of one import-library call as its parameter file gives it.  Two
// layouts are read into the same settings:
//
// - the "##" files of the import dialog ("##DataImport", "##Cleaning",
//   "##DatabaseImport"): "区切り文字", "行選択方法" (with "件数" and
//   "オプション" or the "SQL" block), "先頭行を列名として使う", "対象列数",
//   one "対象列名<k>=name,type text,detection,criterion,completion,user
//   value" per taken column, "input_file", "input_qdt_file", "table_name",
//   "max_memory";
// - the older positional file: the source path, the separator, the column
//   count, per file column "keep,type code,detection code,completion code,
//   user value[,criterion]", the memory size.  Detection codes: 1 "標準偏差",
//   2 "平均偏差", 3 "出現率", 4 "ユーザ指定", 5 "なし"; completion codes:
//   1 "除外", 2 "平均値", 3 "ユーザ指定", 4 "中央値", 5 "最大値", 6 "最小値",
//   7 "最頻値".
#include <cstdint>
#include <string>
#include <vector>

#include "outside/importkit/ColumnRules.h"

namespace importkit {

enum class Layout { Positional, DataImport, Cleaning, DatabaseImport };

struct ColumnEntry {
  std::string key;  // column name, or its position from 0 (byPosition)
  ColumnRule rule;
};

struct ImportSettings {
  Layout layout = Layout::Positional;
  std::string source;  // text file or input qdt file
  std::string table;   // database imports
  char delimiter = ',';
  bool firstRowNames = true;
  bool byPosition = false;  // entries name file columns by position
  bool quoted = false;      // fields may be quoted (the positional layout)
  std::string rowChoice = "全件選択";
  std::string count, option, where;
  std::vector<ColumnEntry> columns;
  int32_t memory = 0;  // megabytes, 0 = the caller's
};

// 0, 101 (file unreadable) or 102 (content wrong, rules that do not fit
// their column types among it).
int32_t readSettings(const std::string& path, ImportSettings& out);

// The delimiter of a "区切り文字" value: "タブ" tab, "セミコロン" ";",
// "スペース" " ", anything else ",".
char delimiterOfName(const std::string& name);

}  // namespace importkit
