#pragma once
// The prediction of a model set: every member model runs through its own
// prediction library on the node-run server the object was handed (one run
// at a time, as the progress window runs them; a member's answer is read
// while the server runs the next), and the members' class scores are
// averaged into one answer sheet (a number target: the mean of their
// predictions).
#include <optional>
#include <string>

namespace modelblend {

// The library and export that predict a member: by the method name the set
// describes it with ("Decision Tree", "NNet", "RBFN", "KNN", "SVM"), else by
// the member file itself (a model list is a bagging model; a text names its
// kind on its first line).
struct MemberCall {
  std::string library;  // file name in the command folder, "TreePredict.dll"
  std::string funName;
  bool tree = false;    // the tree's call record (2 / 1 / 3 arguments)
};
std::optional<MemberCall> memberCall(const std::string& method, bool regression, const std::string& memberPath);

// Predicts the data sheet file with the model set (a folder or ".modlist"
// archive) and writes the answer sheet to answerFile; `validation` tells the
// members the mode ("検証" or "予測").  False with the reason; the answer
// file is then not written.
bool predictModelSet(const std::string& modelPath, const std::string& dataPath, const std::string& answerFile,
                     bool validation, std::string& why);

}  // namespace modelblend
