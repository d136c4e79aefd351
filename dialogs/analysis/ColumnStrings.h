#pragma once
// The distinct values of a string column through the node-run server's data
// store, as the learning dialogs fill their class-weight grid and count the
// classes of a target.
#include <cstdint>
#include <string>
#include <vector>

namespace learndlg {

// At most 1000 values; more give one entry holding the error text.  Empty
// when the server cannot answer.
std::vector<std::string> columnStrings(const std::string& qdtPath, int32_t handle, int32_t column);
// The number of distinct values; -1 when the server cannot answer.
int32_t columnStringCount(const std::string& qdtPath, int32_t handle, int32_t column);

}  // namespace learndlg
