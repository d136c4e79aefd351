#pragma once
// A node written out as a program of the script language: the data nodes
// read from files, one sys_proc statement per processing node in flow order,
// the nodes' parameter blocks in a separate options file.  These are the
// script-generation members of a node, kept beside the node model like its
// run members.  Both files are clsInfoReader output files (lines end in
// CR LF); the statements of a node follow those of its ancestors.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class qelNode;

namespace execution::scriptGeneration {

// Per node key: the number of ways from the target up to the node (above 1:
// several consumers read its results), 5001 or more for the target itself,
// negated once the node's statements are written.
using SharingTable = std::map<int16_t, int16_t>;
inline constexpr int16_t kTargetEntry = 5001;

// Adds 1 to the entry of the node and, recursively, of every parent.
void makeScriptOptionsPreSearch(const qelNode& node, SharingTable& table);

// The statements of the node (after those of its ancestors) into the script
// file, its parameter block into the options file; false when a node on the
// way cannot be written.
bool makeScriptOptions(qelNode& node, int16_t optionsFile, int16_t scriptFile, SharingTable& table);

// The statements of the parents bound to the node's inputs, each parent once;
// inputNames receives the variable of each input in input order.  False when
// the input matching is not fixed or a parent cannot be written.
bool makeScriptOptionsDoParents(qelNode& node, int16_t optionsFile, int16_t scriptFile, SharingTable& table,
                                std::vector<std::string>& inputNames);

// The node's parameter block, written by the dialog of its kind (script
// nodes: from their definition file); kinds without a dialog leave a comment
// line in the script file.  False when the block cannot be written.
bool makeScriptOptionsCore(qelNode& node, int16_t optionsFile, int16_t scriptFile);

// The decision tree's ".opt" file into the options file, its third line
// replaced by "SeqNo=<key>"; nothing when the file is missing.
void makeTreeScriptOption(int16_t optionsFile, const qelNode& node);

// The export of a node as a program: opens the script file and the options
// file (none when optionsPath is empty: the parameter blocks are then
// dropped), writes the work_directory and sys_options lines, prepares the
// sharing table and writes the target's statements.  False when the files
// cannot be made or the generation fails; both files are closed either way.
bool exportNodeScript(qelNode& target, const std::string& scriptPath, const std::string& optionsPath);

}  // namespace execution::scriptGeneration
