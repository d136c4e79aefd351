#pragma once
// Calc's own conversion, the anchor of the spreadsheet benchmarks: one
// `soffice --headless --convert-to xls` run with a profile of its own.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/Process.h"
#include "platform/spreadsheet/CalcOffice.h"

namespace benchrun {

// The exit code of the run that converts `file` into `outdir` (as an ".xls"
// file unless another format is named); -1 when it does not start.
inline int sofficeConvert(const std::string& program, const std::string& profileFolder, const std::string& outdir,
                          const std::filesystem::path& file, const std::string& format = "xls") {
  platform::process::StartOptions o;
  o.stdoutFile = "/dev/null";
  o.stderrFile = "/dev/null";
  const std::string profile = "-env:UserInstallation=file://" + profileFolder;
  long pid = platform::process::start({program, profile, "--headless", "--convert-to", format, "--outdir", outdir,
                                       file.string()},
                                      o);
  if (pid <= 0) return -1;
  return platform::process::wait(pid).value_or(-1);
}

// Calc's converter as its user has it: a profile of its own in `dir` that
// has seen the installed version (as a user's has), warmed up on a small
// file when made.  Its results go to "<dir>/out".
class SofficeConverter {
 public:
  SofficeConverter(std::string program, const std::filesystem::path& dir)
      : program_(std::move(program)),
        profile_((dir / "convert-profile").string()),
        out_((dir / "out").string()),
        small_(dir / "small.csv") {
    std::ofstream(small_) << "1,2\n";
    spreadsheet::noteInstalledVersionSeen(profile_);
    sofficeConvert(program_, profile_, out_, small_);
  }
  // Seconds one run takes to turn `csv` into "<dir>/out/<name>.xls" (a
  // result of an earlier run removed first); -1 when the conversion fails.
  double timed(const std::filesystem::path& csv) const {
    const std::filesystem::path result = std::filesystem::path(out_) / csv.filename().replace_extension(".xls");
    std::error_code ec;
    std::filesystem::remove(result, ec);
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = sofficeConvert(program_, profile_, out_, csv);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return rc == 0 && std::filesystem::exists(result) ? s : -1;
  }
  // The best of three runs on a file of one row of two cells: what a run
  // costs whatever its table (Calc's start, a document, a file written,
  // Calc's end); -1 when a conversion fails.
  double fixedSeconds() const {
    double best = 1e30;
    for (int turn = 0; turn < 3; ++turn) {
      const double s = timed(small_);
      if (s < 0) return -1;
      best = std::min(best, s);
    }
    return best;
  }

 private:
  std::string program_, profile_, out_;
  std::filesystem::path small_;
};

// Seconds Calc's converter takes to turn `csv` into "<dir>/out/<name>.xls",
// warmed up first (see SofficeConverter); -1 when the conversion fails.
inline double timedSofficeConvert(const std::string& program, const std::filesystem::path& dir,
                                  const std::filesystem::path& csv) {
  return SofficeConverter(program, dir).timed(csv);
}

}  // namespace benchrun
