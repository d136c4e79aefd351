/*
 * Runs one growth from input sheet to result files and reports how it ended. runTree() opens the
 * run status and calls growAndWrite(), which reads the needed columns, grows the tree, scores the
 * rows and writes the answer sheet and then the text files. The error text, result code, note and
 * disk errno come back separately, and runTree() chooses from them how to report. The result line
 * has to be set before any text is appended under it.
 */
#include "outside/treebench/TreeRun.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "outside/learnkit/RunSteps.h"
#include "outside/learnkit/Scored.h"
#include "platform/FailureFrames.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InputSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace treebench {
namespace {

std::unique_ptr<dslib::DataSheet> readSheet(const std::string& qdt, long long memoryMB) {
  intptr_t none = 0;
  // A limit of zero or less means that none was given, and 500 MB is used.
  return dslib::take_input_sheet(none, qdt, dslib::DataSheet::budget_bytes(memoryMB > 0 ? memoryMB : 500));
}

// The rows' answers as the prediction libraries give them: the leaf's
// class shares (or mean), "判定不能" for a row stopped above the leaves.
learnkit::Scores scoresOf(const Tree& tree, const Routing& routing) {
  learnkit::Scores s;
  const size_t rows = routing.node.size();
  const bool classes = tree.target.isClass();
  const size_t K = tree.target.classes.size();
  s.node.resize(rows);
  s.nodeCount.resize(rows);
  if (classes) {
    s.predicted.resize(rows);
    s.confidence.resize(rows);
    // One flat block with K shares per row: class 1 of row 2 with three classes is at 2 * 3 + 1 =
    // 7. Undecided rows keep the zeros set here.
    s.perClass.assign(rows * K, 0.0);
  } else {
    s.value.resize(rows);
  }
  for (size_t r = 0; r < rows; ++r) {
    const Node& n = tree.nodes[routing.node[r]];
    s.node[r] = n.id;
    // Rows are counted as a double in the node, so the count is rounded to an integer here.
    s.nodeCount[r] = static_cast<int32_t>(std::llround(n.rows));
    // Only a row that reached a leaf with rows in it gets an answer; this also guards the
    // divisions by n.rows below.
    const bool decided = routing.atLeaf[r] && n.rows > 0;
    if (!classes) {
      s.value[r] = decided ? n.counts[1] : std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    if (!decided) {
      // Class index -1 marks a row without an answer; a number target uses NaN for the same
      // purpose.
      s.predicted[r] = -1;
      s.confidence[r] = 0;
      continue;
    }
    const int best = n.majority();
    s.predicted[r] = best;
    s.confidence[r] = n.counts[best] / n.rows;
    for (size_t k = 0; k < K; ++k) s.perClass[r * K + k] = n.counts[k] / n.rows;
  }
  return s;
}

}  // namespace

// Keeps the model's folder and stem and replaces the extension: "work/B.mod" with ".rul" gives
// "work/B.rul".
std::string besideModel(const std::string& model, const std::string& ext) {
  const fs::path p(model);
  return (p.parent_path() / (p.stem().string() + ext)).string();
}

std::string summaryPath(const std::string& parameters) {
  std::string s = parameters;
  // Swaps the last three letters, so "B.par" gives "B.smy"; any other name gets the ending added,
  // as in "B.txt.smy".
  if (s.size() >= 3 && s.compare(s.size() - 3, 3, "par") == 0) s.replace(s.size() - 3, 3, "smy");
  else s += ".smy";
  return s;
}

bool sheetColumns(const std::string& qdt, std::vector<std::string>& names, std::vector<int>& types) {
  auto sheet = readSheet(qdt, 0);
  // On failure the caller's names and types stay unchanged.
  if (!sheet) return false;
  names = sheet->column_names();
  types.assign(sheet->column_types().begin(), sheet->column_types().end());
  return true;
}

namespace {

dslib::KbxRunStatus statusOf(const RunPaths& paths) {
  // Empty paths are passed as null. The pointers lead into the strings of `paths`, so they are
  // taken from the caller's object and not from a copy.
  auto file = [](const std::string& p) { return p.empty() ? nullptr : p.c_str(); };
  return dslib::KbxRunStatus("TreeDesk", file(paths.statusFile), file(paths.resultFile), file(paths.stopFile),
                             nullptr, 0, 0, static_cast<int32_t>(paths.memoryMB));
}

// `refusal`: the errno of a result write the disk refused, 0 when none was.
std::string growAndWrite(const RunPaths& paths, const GrowSpec& spec, int& code, std::string& note, int& refusal) {
  // As in growTree(), `code` is set before each step to what a failure there means, and becomes
  // success only at the very end.
  code = dslib::kResultInputRead;
  auto sheet = readSheet(paths.input, paths.memoryMB);
  if (!sheet) return platform::frameText<platform::Frame::InputFileNotRead>(paths.input);
  learnkit::runStep(5);
  std::vector<learnkit::RawColumn> columns;
  std::vector<std::string> wanted = spec.inputs;
  // The target goes last, so that columns.back() is the target once the inputs are released.
  wanted.push_back(spec.target);
  code = dslib::kResultColumnMismatch;
  for (const std::string& name : wanted) {
    learnkit::RawColumn c;
    if (!learnkit::readColumn(*sheet, name, c)) return "列(" + name + ")がデータにありません。";
    columns.push_back(std::move(c));
  }
  // The columns hold what the growth reads: the sheet goes before it grows.
  sheet.reset();
  learnkit::runStep(10);
  Tree tree;
  Routing routing;
  std::string why = growTree(columns, spec, tree, routing, &code);
  if (!why.empty()) return why;
  note = leftOutNote(routing);
  learnkit::runStep(90);
  code = dslib::kResultOutputWrite;
  // The written results need only the target column (the last one).
  for (size_t i = 0; i + 1 < columns.size(); ++i) columns[i] = learnkit::RawColumn();

  const learnkit::RawColumn& target = columns.back();
  const learnkit::Scores scores = scoresOf(tree, routing);
  std::vector<std::string> renamed;
  std::unique_ptr<dslib::DataSheet> answer(learnkit::makeScoredSheet(
      tree.target, &target, scores, static_cast<int>(routing.node.size()), paths.memoryMB, &renamed));
  for (const std::string& line : renamed) note += (note.empty() ? "" : "\n") + line;
  // Clears a refusal left by an earlier run, so that the value taken below belongs to this run's
  // files.
  takeWriteRefusal();
  if (!answer || !answer->write_to_binary_file(besideModel(paths.model, ".qdt"))) {
    // The sheet is not written through the routines of TreeFiles, so its errno has to be asked
    // from the sheet itself.
    if (answer && answer->last_error_code() == dslib::kResultOutputWrite) refusal = answer->last_write_failure().error;
    return "結果のデータを書き込めません。";
  }
  // The chain stops at the first file that fails, and the later ones of the chain are not
  // attempted.
  bool ok = writeModel(paths.model, tree) && writeRules(besideModel(paths.model, ".rul"), tree) &&
            writeRuleTable(besideModel(paths.model, ".rtb"), tree) &&
            writeSummary(summaryPath(paths.parameters), tree, spec, routing, target) &&
            writeInfo(paths.info, tree, spec, paths.header);
  // The call stands left of "&& ok", so the tree file is tried even when an earlier file failed,
  // and the earlier failure is still kept.
  if (!paths.treeFile.empty()) ok = writeTreeFile(paths.treeFile, tree, spec) && ok;
  if (!paths.treeFileReal.empty() && paths.treeFileReal != paths.treeFile)
    ok = writeTreeFile(paths.treeFileReal, tree, spec) && ok;
  if (!ok) {
    refusal = takeWriteRefusal();
    return "結果のファイルを書き込めません。";
  }
  code = dslib::kResultSuccess;
  return "";
}

}  // namespace

namespace {

// The lines under the result line, which the workbench prints under the
// run's result in its message window: the run's name, then the text.
void tellUnderResult(const RunPaths& paths, const std::string& text) {
  // Without a text or a result file there is nothing to add.
  if (text.empty() || paths.resultFile.empty()) return;
  // Opened for appending: the result line already there must stay, and the text follows it.
  std::ofstream out(paths.resultFile, std::ios::binary | std::ios::app);
  out << "決定木\n" << text << "\n";
  if (!out) platform::logFailure("\"" + text + "\" was not written under the result line of " + paths.resultFile);
}

}  // namespace

// Reports a result without growing anything, in the same order as runTree(): the result first,
// then the reason under it.
void writeRunResult(const RunPaths& paths, int code, const std::string& why) {
  statusOf(paths).set_result(code);
  tellUnderResult(paths, why);
}

std::string runTree(const RunPaths& paths, const GrowSpec& spec) {
  dslib::KbxRunStatus status = statusOf(paths);
  // Set up before growAndWrite(), whose steps, like those in growTree(), are reported without
  // being handed a status.
  learnkit::RunStepScope steps(&status);
  status.set_progress(1);
  int code = dslib::kResultSuccess, refusal = 0;
  std::string note;
  std::string why = growAndWrite(paths, spec, code, note, refusal);
  // Both conditions are needed: an output failure without a known errno takes the ordinary way
  // below, with the reason as text under the result line.
  if (code == dslib::kResultOutputWrite && refusal != 0) {
    // The disk's errno goes with the result, for the workbench to tell by
    // the node's name: the files here are the node's work files.
    status.set_refused(refusal, why.c_str());
    return why;
  }
  status.set_result(code);
  // A refusal's reason, or the rows a success left out.
  tellUnderResult(paths, code == dslib::kResultSuccess ? note : why);
  return why;
}

}  // namespace treebench
