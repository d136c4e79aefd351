#pragma once
// The description files a batch program needs to run an exported project on
// other data: the map of the published nodes, their parameter blocks and the
// note whether S-PLUS is needed.
#include <cstdint>
#include <string>
#include <vector>

class ProjectFlow;
class qelNode;

namespace sFunctions {

inline constexpr const char* kMapFile = "kobixstudioProjectMapFile.csv";
inline constexpr const char* kParameterFile = "kobixstudioProjectParameterFile.txt";
inline constexpr const char* kDescriptionFile = "kobixstudioProjectOtherDescription.txt";

// Writes the three files beside the archive and copies them into the project
// folder.  A parameter file that cannot be written prints a warning and
// stops there.
void writeBatchFiles(const std::string& projectFolder, const std::string& archivePath,
                     const std::vector<qelNode*>& published, ProjectFlow& flow);

// The node that takes the user's data for a published node: the node itself
// for a spreadsheet-link node, else its first parent (nullptr when none).
qelNode* openNodeOf(qelNode& published);

// The node or one of its ancestors is an S-PLUS kind.
bool splusIsIncluded(const qelNode& node);

}  // namespace sFunctions

namespace initGS {

// The parameter file of the published nodes; false on any error.
bool writeBatchParameterFile(const std::vector<qelNode*>& published, const std::string& path);
// One parameter block: the header line and the definition or info file of
// the node with "key=<index>" and emptied "input_qdt_file*" values.  Nothing
// when the file is missing.
void printProcessIconParameters(const qelNode& node, const std::string& index, std::string& out);

// The parameter block of an ensemble node into the open file fn, from the
// lines of its ensemble description file: 0 written, 1 not written (the
// node has no result, or the file is missing or too short; nothing is
// printed then), 2 the node is no ensemble model.
int printEnsembleParameters(int16_t fn, qelNode& node, const std::string& descriptionFile);

}  // namespace initGS
