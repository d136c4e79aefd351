#pragma once
// S-PLUS help topics of the statistics-menu dialogs, and the text print-outs
// of saved neural-network and radial-basis-function network models.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Module3 {

// The S-PLUS help topic of a statistics-menu name "<menu>\<item>": every "\"
// of the key is turned into "." first (the caller's key changes too), then
// the key is compared exactly with the table.  No match: the message window
// gets "対応するヘルプは存在しません。" and the answer is empty.
std::optional<std::string> getSplusHelpTopic(std::string& key);
// The table behind it, read-only: statistics-menu name "<menu>.<item>" and
// its help topic, in the table's order.
std::span<const std::pair<std::string_view, std::string_view>> helpTopics();

// Writes the model file's print-out into the output text file through the
// model library run by the node-run server.  False, after the run's result
// was printed in the message window, when the run failed.  The caller
// releases the node-run server afterwards.
bool printNNetModel(const std::string& modelFile, const std::string& outputFile);
bool printRbfnModel(const std::string& modelFile, const std::string& outputFile);

}  // namespace Module3
