#pragma once
// A data node's data as a text file, for the readers that take text (data
// views, spreadsheet and report nodes): the node's own text file of output
// 1, or a copy at a path the caller names.
#include <string>

class qelNode;

namespace execution::dataNode {

// The text file of the data node's result ("" on failure; "" for a node
// that is not a data node).  With setParOnly only the node's info file is
// prepared (the import dialog when it is missing): the answer is its path,
// or "" when it still does not exist.
std::string setDataResultToText(qelNode& node, bool setParOnly);
// The same data at tempPath: tempPath when the file is there, else "".  In
// the client/server package the server's copy is fetched over it.
std::string setDataResultToTextForTemporary(qelNode& node, bool setParOnly, const std::string& tempPath);

}  // namespace execution::dataNode
