/*
 * Writes progress and outcome of a run to the files the caller named, and looks at the stop file
 * each time progress is reported. An absent file name switches that file's part off, so a run
 * works with none of them.
 */
#include "outside/lernix/RunControl.h"

#include <unistd.h>

#include <fstream>

#include "outside/lernix/DataTable.h"

namespace lernix {

namespace {

std::string fileAt(const char* const* files, int i) { return files && files[i] ? files[i] : std::string(); }

}  // namespace

RunControl::RunControl(const char* exportName, const char* const* files)
    : exportName_(exportName), status_(fileAt(files, 0)), returnCode_(fileAt(files, 1)), stop_(fileAt(files, 2)) {}

// Without a stop file name the run cannot be asked to stop.
bool RunControl::stopAsked() const { return !stop_.empty() && ::access(stop_.c_str(), F_OK) != 0; }

bool RunControl::progress(int percent) {
  // A repeated percentage is not written again, but the stop file is still looked at below.
  if (percent != lastPercent_ && !status_.empty()) {
    std::ofstream(status_, std::ios::binary | std::ios::trunc) << percent << "\r\n";
    lastPercent_ = percent;
  }
  return !stopAsked();
}

int RunControl::finish(int code, const std::vector<std::string>& texts) {
  if (code == kOk) progress(100);
  if (!returnCode_.empty()) {
    std::string line = exportName_ + "," + std::to_string(code);
    for (const std::string& text : texts) line += "," + csvCell(text);
    std::ofstream(returnCode_, std::ios::binary | std::ios::trunc) << line << "\r\n";
  }
  return code;
}

int readRunData(const std::string& file, const std::vector<int>& columns, DataTable& data, RunControl& control) {
  switch (readColumns(file, columns, data, [&control] { return !control.stopAsked(); })) {
    case ReadOutcome::Unreadable: return kBadData;
    case ReadOutcome::Stopped: return kStopped;
    case ReadOutcome::Read: break;
  }
  // A readable file that yields no row is refused here, so callers go on with at least one row.
  return data.rows == 0 ? kBadData : kOk;
}

}  // namespace lernix
