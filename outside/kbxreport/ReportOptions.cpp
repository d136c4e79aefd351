/*
 * Keeps the reporting options as JSON files and reads them back, and splits file lists into names
 * and paths. An icon's file gets a growing order number when it is written, and reading sorts by
 * that number, so the order in which folders are walked does not matter. The key names in the
 * write and read functions must stay the same on both sides, because a key that is not found gives
 * an empty text, false or zero and no error.
 */
#include "outside/kbxreport/ReportOptions.h"
#include "platform/qt/QtText.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace kbxreport {
namespace {

using platform::qtext::q;
std::string s(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString().toStdString(); }

// Later writes get larger numbers: microseconds of the clock, never less
// than one above the last number of this process.
int64_t nextOrder() {
  static std::atomic<int64_t> last{0};
  const int64_t now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  int64_t prev = last.load();
  int64_t next = 0;
  do {
    // If the last number is 1000, a clock at 1005 gives 1005, while one set back to 990 gives
    // 1001. When another thread gets in first, the failed exchange reloads prev and the number is
    // worked out again.
    next = std::max(now, prev + 1);
  } while (!last.compare_exchange_weak(prev, next));
  return next;
}

bool writeJson(const std::string& path, const QJsonObject& o) {
  const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.constData(), bytes.size());
  return static_cast<bool>(out);
}

bool readJson(const std::string& path, QJsonObject& o) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
  // JSON that is not an object is refused as well, and o is left untouched on failure.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  o = doc.object();
  return true;
}

bool endsWith(const std::string& text, const std::string& tail) {
  // The length test comes first, as the subtraction would wrap for a text shorter than the tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<ListedFile> splitFileList(const std::string& text) {
  std::vector<ListedFile> out;
  std::string line;
  auto flush = [&] {
    // Skipping empty lines lets CR LF count as one line end, and drops blank lines too.
    if (line.empty()) return;
    // Only the first delimiter splits the line; later ones stay in the path.
    const size_t d = line.find(kDelimiter);
    if (d == std::string::npos)
      out.push_back({line, ""});
    else
      out.push_back({line.substr(0, d), line.substr(d + std::char_traits<char>::length(kDelimiter))});
    line.clear();
  };
  for (char c : text) {
    if (c == '\r' || c == '\n')
      flush();
    else
      line += c;
  }
  // Takes in a last line that has no line end.
  flush();
  return out;
}

bool writeIconOption(const std::string& folder, const IconOption& o) {
  QJsonObject j;
  j[QLatin1String("marker")] = q(o.markerBase);
  j[QLatin1String("caption")] = q(o.caption);
  j[QLatin1String("message")] = q(o.message);
  j[QLatin1String("definition")] = q(o.definitionFile);
  j[QLatin1String("graphs")] = q(o.graphs);
  j[QLatin1String("results")] = q(o.results);
  j[QLatin1String("inputs")] = q(o.inputs);
  j[QLatin1String("maxRows")] = q(o.maxRows);
  j[QLatin1String("flag")] = o.flag;
  // Stored as text, so the microsecond count does not depend on the precision of a JSON number.
  j[QLatin1String("order")] = QString::number(nextOrder());
  // A second write with the same marker base and folder replaces the first file and takes a new
  // order number.
  return writeJson(folder + "/" + o.markerBase + kIconOptionSuffix, j);
}

bool writeCommonOption(const std::string& path, const CommonOption& o) {
  QJsonObject j;
  j[QLatin1String("project")] = q(o.projectName);
  j[QLatin1String("memo")] = q(o.memo);
  j[QLatin1String("flag")] = o.flag;
  return writeJson(path, j);
}

std::vector<IconOption> readIconOptions(const std::string& folder) {
  std::vector<IconOption> out;
  std::error_code ec;
  // An error ends the walk, and what was found up to then is returned.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !endsWith(it->path().filename().string(), kIconOptionSuffix)) continue;
    QJsonObject j;
    if (!readJson(it->path().string(), j)) continue;
    IconOption o;
    o.markerBase = s(j, "marker");
    o.caption = s(j, "caption");
    o.message = s(j, "message");
    o.definitionFile = s(j, "definition");
    o.graphs = s(j, "graphs");
    o.results = s(j, "results");
    o.inputs = s(j, "inputs");
    o.maxRows = s(j, "maxRows");
    o.flag = j.value(QLatin1String("flag")).toBool();
    // An order that is missing or not a number becomes 0 and sorts before the clock-based ones.
    o.order = j.value(QLatin1String("order")).toString().toLongLong();
    o.file = it->path().string();
    out.push_back(std::move(o));
  }
  // Equal order numbers, possible when different processes wrote the files, are settled by path.
  std::stable_sort(out.begin(), out.end(), [](const IconOption& a, const IconOption& b) {
    return a.order != b.order ? a.order < b.order : a.file < b.file;
  });
  return out;
}

bool readCommonOption(const std::string& path, CommonOption& o) {
  QJsonObject j;
  if (!readJson(path, j)) return false;
  o.projectName = s(j, "project");
  o.memo = s(j, "memo");
  o.flag = j.value(QLatin1String("flag")).toBool();
  return true;
}

}  // namespace kbxreport
