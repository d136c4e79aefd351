/*
 * Packs the files of a trained model into one archive, restores them, and reads a model's kind,
 * target and inputs. Outside the archive the files share one base path and differ by extension;
 * inside they have fixed names under "model_data", and packModelFile and unpackModelFile translate
 * between the two. The type file carries the kind code on its first line and the ProgID on its
 * second, which decide both the name of the restored body and the kind name shown.
 */
#include "model/ModelFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/CapType.h"
#include "model/DataFormatLink.h"
#include "model/ProjectArchive.h"
#include "model/clsInfoReader.h"
#include "platform/FileWrite.h"
#include "system/SystemPaths.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;

namespace initGS {
namespace {

// Drops the last extension only: "dir/m.a.ifo" gives "dir/m.a".
std::string withoutExtension(const std::string& path) {
  const fs::path p(path);
  return (p.parent_path() / p.stem()).string();
}

std::vector<std::string> readLines(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  // ok tells whether the file could be opened, which separates a missing file from an empty one,
  // as both give no lines.
  ok = static_cast<bool>(in);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // The stream is binary, so the CR of a CR LF ending is still there and is removed by hand;
    // files with plain LF read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void copyOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

// A file of the model copied into the pack when it is there; the first
// write refused is kept in `failed`, naming the user's target (the pack's
// own files are no concern of the user's) with the reason.
void copyIntoPack(const std::string& from, const std::string& to, const std::string& target, std::string& failed) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return;
  const int error = platform::copyWholeFile(from, to);
  if (error != 0 && failed.empty()) failed = platform::writeFailureText(target, error);
}

}  // namespace

std::string packModelFile(NodeFlowWindow* flow, int32_t capType, const std::string& modelBody,
                          const std::string& infoPath, const std::string& outputPath, const std::string& name) {
  std::error_code ec;
  std::string failed;
  // A DataModel whose body already is a model file, in any letter case of the extension, is copied
  // as it stands and not packed again.
  if (capType == nodekind::DataModel && platform::lowerAscii(fs::path(modelBody).extension().string()) == ".qmodel") {
    // A file of the same name is replaced only by a whole copy.
    if (!fs::is_regular_file(modelBody, ec)) return failed;
    const int error =
        platform::replaceWithCopy(modelBody, outputPath, 0644, platform::FileReplacement::Durability::Synced);
    return error == 0 ? failed : platform::writeFailureText(outputPath, error);
  }
  // A private folder of its own, so that two packs never share "model_data".
  std::string folder;
  for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
    const std::string c = systemTemp + "/model" + std::to_string(std::rand() % 1000000) + ".tmp";
    // create_directories answers true only when it made the folder, so a name already in use leads
    // to another try, up to 100.
    if (fs::create_directories(c, ec)) folder = c;
  }
  // When the last try only met an existing folder, ec holds no error, and EEXIST serves as the
  // reason.
  if (folder.empty()) return platform::writeFailureText(outputPath, ec ? ec.value() : EEXIST);
  const std::string data = folder + "/model_data";
  fs::create_directories(data, ec);
  copyIntoPack(modelBody, data + "/model.file", outputPath, failed);
  const std::string base = withoutExtension(infoPath);
  // The fallback ".pre" file is stored as "model.ifo" as well, so unpacking gives an ".ifo" in
  // both cases.
  copyIntoPack(fs::exists(infoPath, ec) ? infoPath : base + ".pre", data + "/model.ifo", outputPath, failed);
  const std::string qdt = modTransDataFormat::resolveDataFilePath(base + ".qdt", flow);
  copyIntoPack(qdt, data + "/model.qdt", outputPath, failed);
  // A DataModel passes on the ".modType" beside its info file. For other kinds the file is made
  // here from capType and name, in the two-line form that unpackModelFile and getModelKindName
  // read back as code and ProgID.
  if (capType == nodekind::DataModel) {
    copyIntoPack(base + ".modType", data + "/model.type.file", outputPath, failed);
  } else {
    const std::string type = data + "/model.type.file";
    const int error = platform::writeWholeFile(type, std::to_string(capType) + "\r\n" + name + "\r\n");
    if (error != 0 && failed.empty()) failed = platform::writeFailureText(outputPath, error);
  }
  // The archive is written only from a whole pack; the archiver leaves no
  // part of a file it could not write.
  if (failed.empty()) projectarchive::packFolder(data, outputPath, &failed);
  // The private folder goes on success and on failure alike.
  fs::remove_all(folder, ec);
  return failed;
}

bool unpackModelFile(const std::string& modelFile, std::string& infoPath) {
  std::error_code ec;
  if (!fs::is_regular_file(modelFile, ec)) return false;
  // The archive is accepted only by the name of its top folder, "model_data".
  auto u = projectarchive::unpackChecked(modelFile, [](const std::string& top) { return top == "model_data"; });
  if (!u) return false;
  const std::string data = u.topPath();
  bool ok = false;
  const auto type = readLines(data + "/model.type.file", ok);
  // Without a type file the kind is 0 and the ProgID empty.
  const int32_t kind = type.empty() ? 0 : std::atoi(type[0].c_str());
  const std::string progId = type.size() > 1 ? type[1] : "";
  const std::string base = withoutExtension(infoPath);
  // Among AddOn65 models these two ProgIDs keep a ".mod" body and the others get ".modList":
  // "BagVote.clsStart" restores to "<base>.modList", "IndepBayes.clsStart" to "<base>.mod". Other
  // kinds get ".mod".
  const bool list = kind == nodekind::AddOn65 && progId != "IndepBayes.clsStart" && progId != "BoostVote.clsStart";
  const std::pair<const char*, std::string> moves[] = {
      {"model.file", base + (list ? ".modList" : ".mod")},
      {"model.qdt", base + ".qdt"},
      {"model.ifo", base + ".ifo"},
      {"model.type.file", base + ".modType"}};
  // A part the archive does not hold is passed over; a file already at the target is overwritten.
  for (const auto& [from, to] : moves)
    if (fs::exists(data + "/" + from, ec)) copyOver(data + "/" + from, to);
  infoPath = base + ".ifo";
  // The copies above read from the unpacked folder, so it can be discarded only now.
  projectarchive::discard(u);
  return true;
}

// The order of the tests matters: a learner's own name comes first, then "Model Set" for whatever
// is no add-on, and only add-ons are told apart by ProgID. An add-on not listed here shows its
// ProgID as its name.
std::string modelKindName(int32_t capType, const std::string& progId) {
  if (const char* learner = nodekind::modelNameOf(capType)) return learner;
  if (!nodekind::isAddOnKind(capType)) return "Model Set";
  if (progId == "IndepBayes.clsStart") return "Naive Bayes";
  if (progId == "BagVote.clsStart") return "Bagging";
  if (progId == "BoostVote.clsStart") return "Boosting";
  if (progId == "BigMargin.clsNuMargin" || progId == "BigMargin.clsBigMargin") return "SVM";
  return progId;
}

bool getModelKindName(const std::string& modelPath, std::string& kind) {
  bool ok = false;
  const auto lines = readLines(withoutExtension(modelPath) + ".modType", ok);
  // A missing or empty ".modType" counts as code 0 with no ProgID; the answer is still true, with
  // the name modelKindName gives for that.
  const int32_t code = lines.empty() ? 0 : std::atoi(lines[0].c_str());
  kind = modelKindName(code, lines.size() > 1 ? lines[1] : "");
  return true;
}

namespace {

// Target name and its type code (second value of "目的変数").
bool readTarget(const clsInfoReader& r, std::string& name, std::string& code) {
  int32_t n = 0;
  std::vector<std::string> v;
  // A record without a second value still counts as found and leaves the code empty.
  if (!r.get_contents_by_name("目的変数", n, v) || v.empty() || n < 1) return false;
  name = v[0];
  code = v.size() > 1 ? v[1] : "";
  return true;
}

}  // namespace

bool getModelTargetVariable(const std::string& kind, const std::string& infoFile, std::string& target,
                            std::string& type) {
  // The list holds shown names as modelKindName gives them, and two raw ProgIDs. For any other
  // kind the info file is not even opened.
  static const char* kinds[] = {"Neural Network", "Radial Basis Function Network", "SVM", "Decision Tree", "kNN",
                                "Naive Bayes", "Model Set", "BigMargin.clsNuMargin", "BigMargin.clsBigMargin"};
  if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds)) return false;
  clsInfoReader r;
  std::string name, code;
  if (!r.read_info_file(infoFile) || !readTarget(r, name, code)) return false;
  // target and type are written only after everything was read, so a false answer leaves the
  // caller's values alone.
  target = name;
  type = code == "1" ? "カテゴリ" : "数値";
  return true;
}

bool readModelDescription(int32_t capType, const std::string& path, ModelDescription& d) {
  std::error_code ec;
  if (fs::is_directory(path, ec) || platform::lowerAscii(fs::path(path).extension().string()) == ".modlist") {
    projectarchive::Unpacked u;
    std::string folder = path;
    if (!fs::is_directory(path, ec)) {
      u = projectarchive::unpackChecked(path, [](const std::string& top) { return top == "ModelListDirTemp"; });
      if (!u) return false;
      folder = u.topPath();
    }
    bool ok = false;
    const auto lines = readLines(folder + "/describe.txt", ok);
    // The lines are in memory by now, so the unpacked copy can go before they are parsed. For a
    // plain folder u was never filled, and the caller's folder is not handed to it.
    projectarchive::discard(u);
    if (!ok) return false;
    auto at = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    d.kind = at(0);
    d.modelType = at(1);
    d.target = at(2);
    const long m = std::strtol(at(3).c_str(), nullptr, 10);
    const long n = std::strtol(at(4).c_str(), nullptr, 10);
    // Counts the file has no lines for are refused, not taken as empty lines.
    const long room = lines.size() > 5 ? static_cast<long>(lines.size() - 5) : 0;
    // With 8 lines there is room for 3, so m = 1 and n = 2 just fit. The test subtracts m, already
    // known to be within room, because m + n could overflow with huge counts.
    if (m < 0 || n < 0 || m > room || n > room - m) return false;
    size_t i = 5;
    d.inputNames.clear();
    d.inputTypes.clear();
    d.modelNames.clear();
    for (long k = 0; k < n; ++k, ++i) {
      const std::string line = at(i);
      const size_t comma = line.find(',');
      // The first comma splits the line, so later commas stay in the type. Without a comma the
      // whole line is the name and the type is empty.
      d.inputNames.push_back(line.substr(0, comma));
      d.inputTypes.push_back(comma == std::string::npos ? "" : line.substr(comma + 1));
    }
    for (long k = 0; k < m; ++k, ++i) d.modelNames.push_back(at(i));
    return true;
  }
  const std::string info = withoutExtension(path) + ".ifo";
  clsInfoReader r;
  if (!r.read_info_file(info)) return false;
  // The short name for capType wins; the function name in the info file serves only when there is
  // none.
  const char* learner = nodekind::modelShortNameOf(capType);
  d.kind = learner ? learner : r.get_function_name();
  std::string name, code;
  int32_t n = 0;
  std::vector<std::string> inputs;
  if (!readTarget(r, name, code) || !r.get_contents_by_name("input", n, inputs)) return false;
  d.target = name;
  d.modelType = code != "0" ? "判別モデル" : "回帰モデル";
  d.inputNames.clear();
  d.inputTypes.clear();
  // The values alternate between name and type; a last name without a type is dropped.
  for (size_t i = 0; i + 1 < inputs.size(); i += 2) {
    d.inputNames.push_back(inputs[i]);
    d.inputTypes.push_back(inputs[i + 1]);
  }
  return true;
}

}  // namespace initGS
