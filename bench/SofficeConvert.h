#pragma once
// Calc's own conversion, the anchor of the spreadsheet benchmarks: one
// `soffice --headless --convert-to xls` run with a profile of its own.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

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

// Seconds Calc's converter takes to turn `csv` into "<dir>/out/<name>.xls",
// with a profile of its own in `dir` that has seen the installed version (as
// a user's has), warmed up on a small file first; -1 when the conversion
// fails.
inline double timedSofficeConvert(const std::string& program, const std::filesystem::path& dir,
                                  const std::filesystem::path& csv) {
  const std::filesystem::path small = dir / "small.csv";
  std::ofstream(small) << "1,2\n";
  const std::string profile = (dir / "convert-profile").string(), out = (dir / "out").string();
  spreadsheet::noteInstalledVersionSeen(profile);
  sofficeConvert(program, profile, out, small);
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = sofficeConvert(program, profile, out, csv);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const std::filesystem::path result = dir / "out" / csv.filename().replace_extension(".xls");
  return rc == 0 && std::filesystem::exists(result) ? s : -1;
}

}  // namespace benchrun
