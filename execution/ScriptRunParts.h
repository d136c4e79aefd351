#pragma once
// The parts of the script editor's runs (ScriptRuns.h) shared by their
// source files: the three runs, the model tables of a Script run and the R
// connector.  Not for other callers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "execution/ScriptRuns.h"
#include "platform/Paths.h"

namespace execution::scriptNode::parts {

using platform::removeQuietly;

// A Script run on the input handles (the run takes the sheets over).
bool runScriptBody(const ScriptEditorState& state, std::vector<int32_t> handles,
                   std::vector<std::shared_ptr<NodeIOData>>& myResult);
// Makes the R connector ahead of an R-Script run, so that R starts while the
// inputs are written; runRScript tells a connector that cannot be made.
void prepareR();
// An R-Script run on the inputs written as text tables (one path per input,
// "" when it could not be written) with their column type codes (1 text, 2
// integer, 3 real; empty when unknown: R then guesses).  An input with a
// binary columns file (columnPaths, "" for none: writeDsToColumnFiles) has
// only its title row in the text table.  The run's own temporary files are
// gone when it returns.
bool runRScript(const ScriptEditorState& state, const std::vector<std::string>& textPaths,
                const std::vector<std::string>& columnPaths, const std::vector<std::vector<int16_t>>& columnTypes,
                std::vector<std::shared_ptr<NodeIOData>>& myResult);
// The R statement that reads a text table of the data store into `input`:
// quotes only as double quotes, no comment character, the names as they
// stand, "NA" as the missing value and each column of its sheet's type.
// With a columns file, the text holds the title row alone, `types` gives
// every column's type, and the cells come from the binary columns by
// readBin, giving the data frame the text of the whole table gives ("NA"
// texts missing, texts marked UTF-8).
std::string rReadStatement(const std::string& input, const std::string& path, const std::vector<int16_t>& types,
                           const std::string& columnsPath = "");

// The data-model file beside output `outputName` of a node:
// "<work>/qelNode<key>.<output>.qModel".
std::string modelPathOf(const qelNode& node, const std::string& outputName);
// A Script input: a placeholder sheet whose model file exists (or, with
// forceModel, any sheet of at least two rows) becomes the one-column table
// "A1" of "Model" and the model path.  The new handle (the old sheet freed),
// or the handle as it was.
int32_t attachModelToInput(int32_t handle, const std::string& modelPath, bool forceModel);
// A Script result whose first column reads "Model" and the path of an
// existing ".qModel" file: the file is copied to modelPath and the result
// becomes the placeholder table of "Model" and "***".  The node's old model
// file is deleted first.  The new handle, or the handle as it was.
int32_t storeModelOfOutput(int32_t handle, const std::string& modelPath);

}  // namespace execution::scriptNode::parts
