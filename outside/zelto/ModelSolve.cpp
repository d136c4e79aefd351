/*
 * Solves one attached model in a scratch folder and leaves its results in the result folder.
 * ModelSolve::run makes the folder and enters it, solveModel takes the model through GLPK's
 * translator, the simplex method and, with integer columns, branch and cut, and collectResults
 * copies the output files out before run deletes the folder. The stop flag and the progress file
 * are served between simplex slices and from the branch-and-cut callback. The start time and the
 * model's size are kept in members, so they must be set before a writeState that is to report
 * them.
 */
#include "outside/zelto/ModelSolve.h"

#include <glpk.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "outside/zelto/LoadModuleFile.h"
#include "platform/FileNames.h"
#include "platform/RealText.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace zeltoproduct {
namespace {

constexpr int kSliceMs = 500;

// A number of the status table, which the workbench reads back: its
// shortest exact text.
std::string number(double v) { return platform::realText(v); }

// Replaces the file through a neighbour, so that a reader never sees half.
void replaceFile(const std::string& path, const std::string& bytes) {
  // The neighbour lies in the same folder, so the rename replaces the old file in one step; when
  // the write fails, the old file stays.
  const std::string part = path + ".part";
  if (writeFile(part, bytes)) std::rename(part.c_str(), path.c_str());
}

// Splits one line that has lost its line end. Quotes are dropped, but put back round a field that
// was quoted and holds a comma: "Tokyo",5,"a,b" gives Tokyo, then 5, then "a,b" still in quotes.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      fields.push_back(wasQuoted && field.find(',') != std::string::npos ? "\"" + field + "\"" : field);
      field.clear();
      wasQuoted = false;
    } else {
      field += c;
    }
  }
  fields.push_back(wasQuoted && field.find(',') != std::string::npos ? "\"" + field + "\"" : field);
  return fields;
}

}  // namespace

bool plainCsv(const std::string& path) {
  const auto bytes = readFile(path);
  if (!bytes) return false;
  std::string out;
  size_t at = 0;
  while (at < bytes->size()) {
    size_t end = bytes->find('\n', at);
    if (end == std::string::npos) end = bytes->size();
    std::string line = bytes->substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fields = csvFields(line);
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    out += "\n";
    at = end + 1;
  }
  return writeFile(path, out);
}

ModelSolve::ModelSolve(std::string modelName, std::string modelText, RunFiles files)
    : name_(std::move(modelName)), text_(std::move(modelText)), files_(std::move(files)) {}

bool ModelSolve::stopAsked() const {
  struct stat st {};
  return !files_.stopFlagFile.empty() && ::stat(files_.stopFlagFile.c_str(), &st) == 0;
}

// Rewrites the whole table at each call. The time is rounded to milliseconds, so 1.23456 s becomes
// 1235 ms and is written as 1.235. The call also restarts the one-second wait of progressTick.
void ModelSolve::writeState(const std::string& state, std::string objective) {
  if (objective.empty()) objective = "-";  // no solution (yet)
  // The time in whole milliseconds, as seconds.
  const double seconds =
      std::round(std::chrono::duration<double>(Clock::now() - start_).count() * 1000.0) / 1000.0;
  const std::string table = "状態," + state + "\n目的関数値," + objective + "\n制約数," + std::to_string(rows_) +
                            "\n変数数," + std::to_string(cols_) + "\n計算時間," + number(seconds) + "\n";
  replaceFile(files_.progressFile, table);
  lastProgress_ = Clock::now();
}

void ModelSolve::progressTick(const std::string& objective) {
  if (Clock::now() - lastProgress_ >= std::chrono::seconds(1)) writeState("計算中", objective);
}

int ModelSolve::run(const std::vector<std::string>& dataFiles) {
  start_ = lastProgress_ = Clock::now();
  std::error_code ec;
  fs::create_directories(files_.resultFolder, ec);
  // The model works in a folder of its own inside the result folder: its
  // relative file names (inputs, tables, printf files) resolve there.
  std::string pattern = files_.resultFolder + "/.sabrel-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "cannot make a work folder in %s\n", files_.resultFolder.c_str());
    writeState("エラー", "");
    return kModelError;
  }
  const std::string scratch = pattern;
  std::vector<std::string> absolute;
  // Made absolute before the chdir below, after which relative paths would resolve in the scratch
  // folder.
  for (const auto& f : dataFiles) absolute.push_back(fs::absolute(f, ec).string());
  const fs::path here = fs::current_path(ec);
  int code = kModelError;
  if (::chdir(scratch.c_str()) == 0) {
    code = solveModel(absolute, scratch);
    // The scratch folder must be left before it is deleted; the root is the fallback when the old
    // folder can't be entered again.
    if (::chdir(here.c_str()) != 0) ::chdir("/");
  }
  fs::remove_all(scratch, ec);
  // The status table is always "status.csv" of the result folder.
  const std::string status = files_.resultFolder + "/status.csv";
  // With the default progress file both names mean one file, and nothing is copied.
  if (!fs::equivalent(files_.progressFile, status, ec))
    fs::copy_file(files_.progressFile, status, fs::copy_options::overwrite_existing, ec);
  return code;
}

int ModelSolve::solveModel(const std::vector<std::string>& dataFiles, const std::string& scratch) {
  const std::string modelFile = name_ + ".sbm";
  // The files this method itself puts into the scratch folder, which collectResults leaves out.
  std::vector<std::string> inputs{modelFile};
  glp_tran* tran = glp_mpl_alloc_wksp();
  glp_prob* lp = nullptr;
  // Ends a failed translation. lp stays null until the problem is created, and the workspace is
  // freed here, so this must not be called after the free further down.
  auto fail = [&](const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    if (lp) glp_delete_prob(lp);
    glp_mpl_free_wksp(tran);
    writeState("エラー", "");
    return kModelError;
  };
  if (!writeFile(modelFile, text_)) return fail("cannot write the model into " + scratch);
  if (glp_mpl_read_model(tran, modelFile.c_str(), 0) != 0) return fail("");
  for (size_t i = 0; i < dataFiles.size(); ++i) {
    if (platform::lowerExtension(dataFiles[i]) == "dat") {
      if (glp_mpl_read_data(tran, dataFiles[i].c_str()) != 0) return fail("");
      continue;
    }
    // Numbered by position among all the data files, ".dat" ones included: a.csv, b.dat, c.csv
    // give input1.csv and input3.csv.
    const std::string input = "input" + std::to_string(i + 1) + ".csv";
    std::error_code ec;
    fs::copy_file(dataFiles[i], input, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot read " + dataFiles[i]);
    inputs.push_back(input);
  }
  if (glp_mpl_generate(tran, nullptr) != 0) return fail("");
  lp = glp_create_prob();
  glp_mpl_build_prob(tran, lp);
  rows_ = glp_get_num_rows(lp);
  cols_ = glp_get_num_cols(lp);
  writeState("計算中", "");

  const bool mip = glp_get_num_int(lp) > 0;
  int glpkResult = 0;
  std::string state;
  int code = kSolved;
  bool solution = false;
  // Stopped and failed runs are sorted out first, since the status read after them is only
  // meaningful once the simplex method has ended normally.
  if (!simplexInSlices(lp, glpkResult)) {
    state = "中断";
    code = kStoppedUnsolved;
  } else if (glpkResult != 0) {
    state = "エラー";
    code = kModelError;
  } else if (const int s = glp_get_status(lp); s == GLP_NOFEAS || s == GLP_INFEAS) {
    state = "実行不能";
    code = kNoSolution;
  } else if (s == GLP_UNBND) {
    state = "非有界";
    code = kNoSolution;
  } else if (!mip) {
    state = s == GLP_OPT ? "最適" : "実行可能";
    solution = true;
  } else {
    glp_iocp parm;
    glp_init_iocp(&parm);
    parm.msg_lev = GLP_MSG_ERR;
    parm.cb_func = &ModelSolve::branchCallback;
    parm.cb_info = this;
    // Without its presolver glp_intopt starts from the optimal basis that the simplex method left
    // in lp.
    glpkResult = glp_intopt(lp, &parm);
    const int m = glp_mip_status(lp);
    solution = m == GLP_OPT || m == GLP_FEAS;
    if (stopped_) {
      state = "中断";
      // A stop with an integer solution in hand still counts as solved and its results are
      // written; only a stop without one gives code 3.
      code = solution ? kSolved : kStoppedUnsolved;
    } else if (m == GLP_OPT || m == GLP_FEAS) {
      state = m == GLP_OPT ? "最適" : "実行可能";
    } else if (m == GLP_NOFEAS) {
      state = "実行不能";
      code = kNoSolution;
    } else {
      state = "エラー";
      code = kModelError;
    }
  }

  std::string objective;
  if (solution) {
    objective = number(mip ? glp_mip_obj_val(lp) : glp_get_obj_val(lp));
    // Runs the model's statements that follow the solve, so its tables and printf files appear in
    // the scratch folder, which is still the current one.
    if (glp_mpl_postsolve(tran, lp, mip ? GLP_MIP : GLP_SOL) != 0) {
      state = "エラー";
      code = kModelError;
    }
  }
  // The translator closes the model's output files when it is freed.
  glp_mpl_free_wksp(tran);
  collectResults(scratch, inputs);
  const std::string report = files_.resultFolder + "/solfile.txt";
  // The integer status stays undefined when branch and cut never ran, for example after an
  // infeasible relaxation; the simplex solution is then reported.
  if (mip && glp_mip_status(lp) != GLP_UNDEF)
    glp_print_mip(lp, report.c_str());
  else
    glp_print_sol(lp, report.c_str());
  glp_delete_prob(lp);
  writeState(state, objective);
  return code;
}

bool ModelSolve::simplexInSlices(glp_prob* lp, int& glpkResult) {
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_ERR;
  parm.tm_lim = kSliceMs;
  // Scaled and started from an advanced basis, as glpsol does by default.
  glp_scale_prob(lp, GLP_SF_AUTO);
  if (glp_get_num_rows(lp) > 0) glp_adv_basis(lp, 0);
  // Each call goes on from the basis the last one left in lp, so the time limit pauses the work
  // without restarting it: about 1.2 s of solving takes three slices of 500 ms.
  for (;;) {
    if (stopAsked()) {
      stopped_ = true;
      return false;
    }
    glpkResult = glp_simplex(lp, &parm);
    if (glpkResult != GLP_ETMLIM) return true;
    progressTick(number(glp_get_obj_val(lp)));
  }
}

void ModelSolve::branchCallback(glp_tree* tree, void* info) {
  auto* self = static_cast<ModelSolve*>(info);
  glp_prob* lp = glp_ios_get_prob(tree);
  // Until a first integer solution is found the objective is passed on empty and shows as "-".
  const bool incumbent = glp_mip_status(lp) == GLP_FEAS;
  self->progressTick(incumbent ? number(glp_mip_obj_val(lp)) : std::string());
  // A stop request ends the search when it asks for its next node.
  if (glp_ios_reason(tree) == GLP_ISELECT && self->stopAsked()) {
    self->stopped_ = true;
    glp_ios_terminate(tree);
  }
}

void ModelSolve::collectResults(const std::string& scratch, const std::vector<std::string>& inputs) {
  std::error_code ec;
  for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    const std::string ext = platform::lowerExtension(it->path());
    if (!it->is_regular_file() || (ext != "csv" && ext != "txt")) continue;
    if (std::find(inputs.begin(), inputs.end(), file) != inputs.end()) continue;
    if (ext == "csv") plainCsv(it->path().string());
    // An error code of its own, so that one failed copy does not end the loop, which stops on ec.
    std::error_code moved;
    fs::copy_file(it->path(), files_.resultFolder + "/" + file, fs::copy_options::overwrite_existing, moved);
  }
}

}  // namespace zeltoproduct
