#pragma once
// Model files (".qModel"): one tar archive of the folder "model_data" with a
// trained model's body, info file, training data and type; and the readers
// that tell a model's kind, target column and inputs.
#include <cstdint>
#include <string>
#include <vector>

class NodeFlowWindow;

namespace initGS {

// Writes the model file of a node's model (body, info file "<base>.ifo" or
// "<base>.pre", data "<base>.qdt", type; a part that is not there is left
// out).  "" when it was written; else, with nothing written, the refusal
// naming outputPath and the reason ("<outputPath>に書き込めません(<reason>)"),
// whichever of the pack's own files the disk refused.
[[nodiscard]] std::string packModelFile(NodeFlowWindow* flow, int32_t capType, const std::string& modelBody,
                                        const std::string& infoPath, const std::string& outputPath,
                                        const std::string& name);
// Restores the model's files next to `infoPath` ("<base>.mod" or
// "<base>.modList", ".qdt", ".ifo", ".modType"); infoPath becomes
// "<base>.ifo".  False for a missing file or an archive that is not a model
// file (nothing is placed then).
bool unpackModelFile(const std::string& modelFile, std::string& infoPath);

// The kind name from "<base>.modType" beside the model path.
bool getModelKindName(const std::string& modelPath, std::string& kind);
// The kind name of a kind code and add-on ProgID.
std::string modelKindName(int32_t capType, const std::string& progId);
// The target column and its type ("カテゴリ" / "数値") from an info file.
bool getModelTargetVariable(const std::string& kind, const std::string& infoFile, std::string& target,
                            std::string& type);

struct ModelDescription {
  std::string kind;
  std::string modelType;  // "判別モデル" or "回帰モデル"
  std::string target;
  std::vector<std::string> inputNames;
  std::vector<std::string> inputTypes;
  std::vector<std::string> modelNames;
};
// A model collection (a folder or ".modlist" archive with "describe.txt"),
// or a single model described by its info file.
bool readModelDescription(int32_t capType, const std::string& path, ModelDescription& d);

}  // namespace initGS
