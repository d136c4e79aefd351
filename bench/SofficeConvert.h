#pragma once
// Calc's own conversion, the anchor of the spreadsheet benchmarks: one
// `soffice --headless --convert-to xls` run with a profile of its own.
#include <filesystem>
#include <string>

#include "platform/Process.h"

namespace benchrun {

// The exit code of the run that converts `file` into `outdir`; -1 when it
// does not start.
inline int sofficeConvert(const std::string& program, const std::string& profileFolder, const std::string& outdir,
                          const std::filesystem::path& file) {
  platform::process::StartOptions o;
  o.stdoutFile = "/dev/null";
  o.stderrFile = "/dev/null";
  const std::string profile = "-env:UserInstallation=file://" + profileFolder;
  long pid = platform::process::start({program, profile, "--headless", "--convert-to", "xls", "--outdir", outdir,
                                       file.string()},
                                      o);
  if (pid <= 0) return -1;
  return platform::process::wait(pid).value_or(-1);
}

}  // namespace benchrun
