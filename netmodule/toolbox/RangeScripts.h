#pragma once
// The range scripts of the learning node: the ranges of the selected columns
// of a table, each numeric column cut into equal-width or equal-count bins,
// each category column listed by value, written by the script runner as a
// range file with the columns 列名, 状態名, カテゴリFLG, 下限 and 上限.
#include <string>
#include <utility>
#include <vector>

#include "netmodule/toolbox/NodeGlobals.h"

namespace cvmodule {

// Column name and its number of bins as text, or "カテゴリ".
using NodeDivisions = std::vector<std::pair<std::string, std::string>>;

// Both fail with application error 3: a refused name, the runner's answer
// text, or the runner's failure.
void makeRangesEqualWidth(const NodeSystemInfo& record, const std::string& input, const std::string& rangeFile,
                          const NodeDivisions& nodeDivisions);
void makeRangesEqualFreq(const NodeSystemInfo& record, const std::string& input, const std::string& rangeFile,
                         const NodeDivisions& nodeDivisions);

}  // namespace cvmodule
