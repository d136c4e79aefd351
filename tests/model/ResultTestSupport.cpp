/*
 * Replaces the node-run server with an in-memory double and gives each result test fresh work,
 * project and temp folders. The double keeps sheets as plain text by handle: reading a file stores
 * its bytes under a new handle, and the write, info and cell calls look that handle up. SetUp
 * registers a factory for the double and drops any server still connected, so the next connection
 * builds a new one. The remaining helpers lay out files as a saved and reopened project has them.
 */
#include "ResultTestSupport.h"

#include <sstream>

#include "model/DataFormatLink.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/automation/Automation.h"
#include "system/Module1Outside.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

FakeNodeRunServer::FakeNodeRunServer() {
  method("ds_read_from_binary_file", [this](Args& a) {
    auto text = platform::readFileBytes(a[0].toString());
    // 0 is the answer for an unreadable file, which is why handles start at 1.
    if (!text) return Variant(int32_t{0});
    sheets[nextHandle] = *text;
    // The post-increment returns the handle the sheet was just stored under and leaves the next
    // one free, so a deleted handle is not handed out again.
    return Variant(nextHandle++);
  });
  method("ds_write_to_binary_file", [this](Args& a) {
    auto it = sheets.find(a[0].toLong());
    if (it == sheets.end()) return Variant(int32_t{1});
    // The handle is checked first, so an unknown sheet answers 1 even while writes are refused.
    // With refuseWrites at 28 a known sheet answers 1028 and no file is touched.
    if (refuseWrites != 0) return Variant(int32_t{1000 + refuseWrites});
    return Variant(int32_t{platform::writeFileBytes(a[1].toString(), it->second) ? 0 : 1});
  });
  // A write the disk refuses answers 1000 + its errno and leaves nothing, as
  // the data store does.
  method("ds_write_to_text_file", [this](Args& a) {
    auto it = sheets.find(a[0].toLong());
    if (it == sheets.end()) return Variant(int32_t{1});
    // The "text:" prefix lets a test tell a text export from a binary copy of the same sheet.
    const int error = platform::writeWholeFile(a[1].toString(), "text:" + it->second);
    if (error) platform::removeFailedWrite(a[1].toString());
    return Variant(int32_t{error ? 1000 + error : 0});
  });
  method("ds_delete_ds", [this](Args& a) {
    // Every request is recorded, even for an unknown handle, so a test can see a sheet freed
    // twice.
    freed.push_back(a[0].toLong());
    sheets.erase(a[0].toLong());
    return Variant(int32_t{0});
  });
  method("ds_getDataSheetInfos", [this](Args& a) {
    const int32_t handle = a[1].toLong();
    std::vector<std::string> names = columns;
    std::vector<int16_t> types = columnTypes;
    // Handle 0 asks about the file named in the first argument; any other handle asks about a
    // loaded sheet, and then the path is neither recorded nor checked.
    if (handle == 0) {
      infoPaths.push_back(a[0].toString());
      if (!fs::exists(a[0].toString())) return Variant(false);
      // The callback works on copies, so the columns it sets for one path hold for this call only.
      // The row count still comes from rows.
      if (fileColumns && !fileColumns(a[0].toString(), names, types)) return Variant(false);
    } else if (!sheets.count(handle)) {
      return Variant(false);
    }
    a.ref(2) = Variant(automation::makeArray(types));
    a.ref(3) = Variant(rows);
    a.ref(4) = Variant(static_cast<int32_t>(names.size()));
    a.ref(5) = Variant(automation::makeArray(names));
    return Variant(true);
  });
  // A sheet's text read as comma-separated lines: the first line the titles,
  // then row 0, 1 ...; every cell a string.
  method("ds_getOneCell", [this](Args& a) {
    auto it = sheets.find(a[1].toLong());
    if (it == sheets.end()) return Variant(int32_t{0});
    std::vector<std::string> lines;
    std::string line;
    for (std::istringstream in(it->second); std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    const size_t row = static_cast<size_t>(a[2].toLong()) + 1;
    if (row >= lines.size()) return Variant(int32_t{0});
    std::vector<std::string> cells;
    std::string cell;
    // A comma always splits, quoted or not, and a trailing empty cell is not produced: "a,b,"
    // gives two cells, so column 2 answers 0.
    for (std::istringstream in(lines[row]); std::getline(in, cell, ',');) cells.push_back(cell);
    const size_t col = static_cast<size_t>(a[3].toLong());
    if (col >= cells.size()) return Variant(int32_t{0});
    a.ref(4) = Variant(int16_t{1});
    a.ref(7) = Variant(cells[col]);
    return Variant(int32_t{1});
  });
  // The qdt file is the csv text; loading it gives a new sheet.
  method("copy_csv_to_qdt", [](Args& a) {
    auto text = platform::readFileBytes(a[2].toString());
    // The third argument is the source and the first the target. A source that cannot be read
    // answers 1 before any write is tried.
    return Variant(int32_t{text && platform::writeFileBytes(a[0].toString(), *text) ? 0 : 1});
  });
  method("ds_readBinaryDV", [this](Args& a) {
    auto text = platform::readFileBytes(a[0].toString());
    if (!text) return Variant(int32_t{0});
    sheets[nextHandle] = *text;
    return Variant(nextHandle++);
  });
  method("sasExportCmd", [](Args& a) {
    // No source is read. The written text names the third argument, so a test can see from the
    // file which object was exported.
    platform::writeFileBytes(a[0].toString(), "qdt of " + a[2].toString());
    return Variant();
  });
  method("disconnect", [this](Args&) {
    disconnected = true;
    return Variant();
  });
}

void ResultFixture::SetUp() {
  NodeFixture::SetUp();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  root = (fs::current_path() / (std::string(info->test_suite_name()) + "." + info->name())).string();
  // Clearing at the start keeps files left by an earlier run of the same test from reaching this
  // one.
  fs::remove_all(root);
  work = root + "/work";
  project = root + "/project.pr0";
  fs::create_directories(work);
  fs::create_directories(project);
  fs::create_directories(root + "/temp");
  initGS::systemTemp = root + "/temp";
  flow.workPath = work;
  automation::registerClass(Module1::dllRunNodeProgId(),
                            [] { return std::make_shared<FakeNodeRunServer>(); });
  // A server kept from an earlier test would carry its sheets and freed handles over; with none
  // set, the next connection goes through the factory above.
  modTransDataFormat::setDllRunNode(nullptr);
  dataFormatHooks() = DataFormatHooks{};
}

void ResultFixture::TearDown() {
  modTransDataFormat::setDllRunNode(nullptr);
  automation::unregisterClass(Module1::dllRunNodeProgId());
  // The hook set by reopenFromProject captures this fixture, so it must not outlive the test.
  dataFormatHooks() = DataFormatHooks{};
  NodeFixture::TearDown();
}

void ResultFixture::writeFile(const std::string& p, const std::string& text) {
  // ASSERT leaves only this helper: the test is marked as failed but runs on.
  ASSERT_TRUE(platform::writeFileBytes(p, text)) << p;
}

// The marker keeps a file that cannot be read apart from an empty one, which gives "".
std::string ResultFixture::readFile(const std::string& p) { return platform::readFileBytes(p).value_or("<missing>"); }

FakeNodeRunServer& ResultFixture::server() {
  modTransDataFormat::connectDllRunNode();
  auto* s = dynamic_cast<FakeNodeRunServer*>(modTransDataFormat::dllRunNode().get());
  EXPECT_NE(s, nullptr);
  return *s;
}

void ResultFixture::reopenFromProject() {
  flow.prjPath = project;
  dataFormatHooks().resolveDataFilePath = [this](const std::string& p, NodeFlowWindow*) {
    std::error_code ec;
    // Only an empty file directly in the work folder is redirected: work/a.qdt of 0 bytes becomes
    // project/a.qdt. A file with bytes, in a subfolder or missing keeps its path; the error code
    // covers the missing one.
    if (fs::path(p).parent_path() == fs::path(work) && fs::file_size(p, ec) == 0 && !ec)
      return project + "/" + fs::path(p).filename().string();
    return p;
  };
}

void ResultFixture::savedData(const std::string& workFile, const std::string& bytes) {
  writeFile(workFile, "");
  // Only the file name is carried over, so the saved bytes land directly in the project folder,
  // where the hook of reopenFromProject looks.
  writeFile(project + "/" + fs::path(workFile).filename().string(), bytes);
}

std::map<std::string, std::string> ResultFixture::projectFiles() const {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(project))
    if (e.is_regular_file()) files[e.path().string()] = readFile(e.path().string());
  return files;
}
