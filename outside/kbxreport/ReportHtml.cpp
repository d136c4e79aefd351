/*
 * Builds one HTML page from the option files of a work folder, and has separate calls to delete
 * those files and to log what was written. The page grows in a single string while style files and
 * pictures are copied beside it, and it is written last. A table or picture that cannot be had
 * becomes a note in the page and does not stop the report. Option files must be removed only after
 * the report is made, since it reads them.
 */
#include "outside/kbxreport/ReportHtml.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "outside/kbxreport/ReportOptions.h"
#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;

namespace kbxreport {
namespace {

constexpr int kDefaultRowLimit = 1000;

// The data-sheet library keeps paged rows under "<ROOTDIR>/temp/ds": a
// folder of the report's own below the temp folder.
void prepareSheetTemp(const std::string& tempFolder) {
  std::error_code ec;
  // Without a given folder the system's temp folder is used.
  fs::path base = tempFolder.empty() ? fs::temp_directory_path(ec) : fs::path(tempFolder);
  base /= "KBXReport";
  fs::create_directories(base / "temp" / "ds", ec);
  ::setenv("ROOTDIR", base.string().c_str(), 1);
}

int rowLimit(const std::string& text) {
  // "200" gives 200 and "50 rows" gives 50; "", "abc", "0" and "-5" give the default of 1000. The
  // cap of 1000000 also keeps the cast to int in range.
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || v <= 0) return kDefaultRowLimit;
  return static_cast<int>(std::min<long>(v, 1000000));
}

std::string cellText(dslib::DataSheet& sheet, int r, int c) {
  // A number the sheet cannot give becomes an empty cell. Column types other than text and integer
  // are read as reals.
  switch (sheet.column_type(c)) {
    case dslib::kStringColumn:
      return sheet.string_cell(r, c);
    case dslib::kIntegerColumn: {
      int32_t v = 0;
      return sheet.get_int_cell(r, c, &v) ? std::to_string(v) : std::string();
    }
    default: {
      double v = 0;
      if (!sheet.get_real_cell(r, c, &v)) return "";
      return platform::printfRealText(v, 'g', 15);
    }
  }
}

// A file of the work folder; an empty file there stands for the project
// folder's file of the same relative path.
std::string resolveListed(const ReportEnvironment& env, const std::string& relative) {
  const std::string work = env.workFolder + "/" + relative;
  std::error_code ec;
  // Only an empty work file is replaced. A missing one keeps its work path, and so does one whose
  // project copy is missing or empty too; table then shows the no-data note.
  if (!env.projectFolder.empty() && fs::is_regular_file(work, ec) && fs::file_size(work, ec) == 0) {
    const std::string kept = env.projectFolder + "/" + relative;
    if (fs::is_regular_file(kept, ec) && fs::file_size(kept, ec) > 0) return kept;
  }
  return work;
}

std::string table(const std::string& path, int limit, int64_t budgetMb) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0)
    return "<p class=\"missing\">データがありません。</p>\n";
  // The sheet lives only for this call, so the report holds one table in memory at a time.
  dslib::DataSheet sheet(budgetMb);
  if (!sheet.read_from_binary_file(path)) return "<p class=\"missing\">データを読み込めません。</p>\n";
  std::string out = "<table>\n<tr>";
  for (int c = 0; c < sheet.column_count(); ++c) out += "<th>" + htmlEscape(sheet.column_name(c)) + "</th>";
  out += "</tr>\n";
  // With 2500 rows and a limit of 1000, the first 1000 are shown and the note below the table
  // gives both numbers. A sheet within the limit gets no note.
  const int rows = std::min(sheet.row_count(), limit);
  for (int r = 0; r < rows; ++r) {
    out += "<tr>";
    for (int c = 0; c < sheet.column_count(); ++c) out += "<td>" + htmlEscape(cellText(sheet, r, c)) + "</td>";
    out += "</tr>\n";
  }
  out += "</table>\n";
  if (sheet.row_count() > rows)
    out += "<p class=\"rows\">" + std::to_string(sheet.row_count()) + " 行のうち先頭 " + std::to_string(rows) +
           " 行</p>\n";
  return out;
}

// Lines ended by CR LF, CR or LF become LF lines.
std::string pre(const std::string& cls, const std::string& text) {
  // The line feed of a CR LF pair is skipped so that it does not make a second line: "a\r\nb\rc"
  // becomes "a\nb\nc". cls goes into the tag as it is and must be a plain class name.
  std::string t;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      t += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      t += text[i];
    }
  }
  return "<pre class=\"" + cls + "\">" + htmlEscape(t) + "</pre>\n";
}

bool writeText(const std::string& path, const std::string& text) {
  // Binary mode keeps line ends as the caller wrote them: LF in the page, CR LF in the log.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

std::string htmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersands put in here are not escaped again. Both kinds of
  // quotes are replaced because results also go into attributes such as alt and href.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

bool writeHtmlReport(const ReportEnvironment& env, const std::string& folder, std::vector<std::string>& written) {
  // Stays empty whenever the answer is false; it is filled only once the page is written.
  written.clear();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Asks for the folder itself, since create_directories also returns false when the folder was
  // already there.
  if (!fs::is_directory(folder, ec)) return false;
  // Must come before the first table is read. It changes ROOTDIR for the whole process, and the
  // value stays after the report.
  prepareSheetTemp(env.tempFolder);
  // A work memory of 0 gives 1 and one of 256 gives 64.
  const int64_t budgetMb = std::clamp<int64_t>(env.workMemory, 1, 64);

  CommonOption common;
  // The answer is not needed: without a readable file the fields stay empty, the title becomes
  // "Report" and the memo is left out.
  readCommonOption(env.workFolder + "/" + kCommonOptionFileName, common);
  const std::vector<IconOption> icons = readIconOptions(env.workFolder);

  std::vector<std::string> extra;  // pictures and common files, after the report
  std::string styles;
  if (!env.htmlCommonFiles.empty() && fs::is_directory(env.htmlCommonFiles, ec)) {
    const fs::path dest = fs::path(folder) / "HTMLCommonFiles";
    fs::create_directories(dest, ec);
    // Takes only the files directly in the folder, not those in sub-folders. A file that fails to
    // copy is neither listed nor linked.
    for (const auto& e : fs::directory_iterator(env.htmlCommonFiles, ec)) {
      if (!e.is_regular_file(ec)) continue;
      const fs::path to = dest / e.path().filename();
      if (!fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing, ec)) continue;
      extra.push_back(to.string());
      if (e.path().extension() == ".css")
        styles += "<link rel=\"stylesheet\" href=\"HTMLCommonFiles/" + htmlEscape(e.path().filename().string()) +
                  "\">\n";
    }
  }

  const std::string title = common.projectName.empty() ? std::string("Report") : common.projectName;
  std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + htmlEscape(title) +
                     "</title>\n" + styles +
                     "<style>table{border-collapse:collapse}th,td{border:1px solid #888;padding:2px 6px}"
                     "pre{white-space:pre-wrap}</style>\n</head>\n<body>\n<h1>" +
                     htmlEscape(title) + "</h1>\n";
  if (!common.memo.empty()) html += pre("memo", common.memo);

  // Runs on across all icons, so pictures with the same file name stay apart, as in 1_plot.png and
  // 2_plot.png.
  int picture = 0;
  for (const IconOption& icon : icons) {
    const int limit = rowLimit(icon.maxRows);
    html += "<div class=\"icon\">\n<h2>" + htmlEscape(icon.caption) + "</h2>\n";
    if (!icon.definitionFile.empty())
      html += "<p class=\"definition\">" + htmlEscape(icon.definitionFile) + "</p>\n";
    if (!icon.message.empty()) html += pre("message", icon.message);
    const auto results = splitFileList(icon.results);
    if (!results.empty()) html += "<h3>結果</h3>\n";
    for (const ListedFile& f : results)
      html += "<h4>" + htmlEscape(f.name) + "</h4>\n" + table(resolveListed(env, f.path), limit, budgetMb);
    const auto graphs = splitFileList(icon.graphs);
    if (!graphs.empty()) html += "<h3>グラフ</h3>\n";
    for (const ListedFile& f : graphs) {
      html += "<h4>" + htmlEscape(f.name) + "</h4>\n";
      const fs::path images = fs::path(folder) / "images";
      fs::create_directories(images, ec);
      const std::string name = std::to_string(++picture) + "_" + fs::path(f.path).filename().string();
      // Graph lists hold full paths, so f.path is used directly and not looked up through
      // resolveListed.
      if (fs::copy_file(f.path, images / name, fs::copy_options::overwrite_existing, ec)) {
        extra.push_back((images / name).string());
        html += "<img src=\"images/" + htmlEscape(name) + "\" alt=\"" + htmlEscape(f.name) + "\">\n";
      } else {
        html += "<p class=\"missing\">グラフがありません。</p>\n";
      }
    }
    const auto inputs = splitFileList(icon.inputs);
    if (!inputs.empty()) html += "<h3>入力</h3>\n";
    for (const ListedFile& f : inputs)
      html += "<h4>" + htmlEscape(f.name) + "</h4>\n" + table(resolveListed(env, f.path), limit, budgetMb);
    html += "</div>\n";
  }
  html += "</body>\n</html>\n";

  // Written after the copies, so the files it links to are already in place.
  const std::string report = (fs::path(folder) / kReportFileName).string();
  if (!writeText(report, html)) return false;
  written.push_back(report);
  written.insert(written.end(), extra.begin(), extra.end());
  return true;
}

void removeOptionFiles(const std::string& workFolder) {
  std::error_code ec;
  // Paths are gathered first and deleted afterwards, so the folders do not change while they are
  // being walked.
  std::vector<fs::path> found;
  const std::string suffix = kIconOptionSuffix;
  for (fs::recursive_directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the suffix, so a file named by the suffix alone is kept.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(it->path());
  }
  for (const fs::path& p : found) fs::remove(p, ec);
  // The common file is looked for in the top folder only. It is no error if it is not there.
  fs::remove(workFolder + "/" + kCommonOptionFileName, ec);
}

bool writeReportLog(const std::string& logFile, const std::string& reportFolder,
                    const std::vector<std::string>& written) {
  std::string text = "レポート出力先: " + reportFolder + "\r\n";
  // Keeps the order of written, so after a report its page comes first.
  for (const std::string& f : written) text += f + "\r\n";
  return writeText(logFile, text);
}

}  // namespace kbxreport
