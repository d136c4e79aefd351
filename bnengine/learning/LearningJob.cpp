/*
 * Runs a learning library loaded at run time and turns its outcome into an HRESULT and an error
 * text. prepare settles the folders and library paths and must precede runStructure and runTable,
 * which assemble the arguments and hand over to callLibrary. Three files link the two sides during
 * a run: progress reads the status file, quit removes the stop file to request an end, and the
 * return code file is evaluated afterwards. The export works on its own thread while the caller
 * keeps passing through yieldPoint, whose hook can therefore poll or stop the run.
 */
#include "bnengine/learning/LearningJob.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "bnengine/com/MessageTable.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/inference/YieldHook.h"
#include "bnengine/learning/LearningRecord.h"
#include "platform/DynamicLibrary.h"
#include "platform/NamedThread.h"
#include "platform/Paths.h"
#include "platform/RealText.h"
#include "platform/ScopeGuard.h"
#include "platform/SystemInfo.h"

namespace bn {

using cvapi::E_FAIL;
using cvapi::S_OK;

namespace {

std::string& libraryFolderSetting() {
  static std::string folder;
  return folder;
}

// The exports of the learning library.
using StructureExport = int (*)(int, void*, int*, const char*, void*, const char**);
using TableExport = int (*)(int, const char**, const char**);

constexpr int kStructureRun = 0;
constexpr int kTableRun = 1;

// The cells of the data file's first line; -1 when it cannot be opened.
int columnCount(const std::string& dataFile) {
  std::ifstream in(dataFile, std::ios::binary);
  if (!in) return -1;
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return static_cast<int>(splitCsv(line).size());
}

}  // namespace

void setLearningLibraryFolder(std::string folder) { libraryFolderSetting() = std::move(folder); }

std::string learningLibraryFolder() {
  std::string folder = libraryFolderSetting();
  // The address of a function from this module tells moduleFolder which module is meant.
  if (folder.empty()) return platform::moduleFolder(reinterpret_cast<const void*>(&learningMemoryLimit));
  if (folder.back() != '/') folder += '/';
  return folder;
}

int32_t learningMemoryLimit() {
  const double limit = static_cast<double>(platform::memoryStatus().totalPhys) * 0.9;
  // The cap comes before the cast, because converting a double beyond the int32_t range is
  // undefined. Nine tenths of 2 GiB, 1932735283, still fits; nine tenths of 4 GiB is cut to
  // 2147483647.
  if (limit >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(limit);
}

LearningJob::~LearningJob() { removeRunFiles(); }

HRESULT LearningJob::failWith(std::string text) {
  errorText_ = std::move(text);
  return E_FAIL;
}

HRESULT LearningJob::systemFailure() { return failWith("LearningDLL: " + cvapi::systemErrorText()); }

HRESULT LearningJob::prepare(const std::string& tempFolder) {
  statusFile_.clear();
  returnCodeFile_.clear();
  stopFile_.clear();
  errorText_.clear();

  tempFolder_ = tempFolder;
  if (tempFolder_.empty()) tempFolder_ = cvapi::environmentValue("TEMP");
  if (tempFolder_.empty()) tempFolder_ = platform::tempFolder();
  if (tempFolder_.empty()) return systemFailure();

  std::string home = cvapi::environmentValue("CVPRO_HOME");
  if (home.empty()) {
    std::string profile = cvapi::environmentValue("USERPROFILE");
    if (profile.empty()) profile = cvapi::environmentValue("HOME");
    home = profile + "/.corvane-pro";
  }
  // This changes the environment of the whole process, replaces an existing value and outlasts the
  // run.
  if (::setenv("ROOTDIR", home.c_str(), 1) != 0) return systemFailure();

  const std::string folder = learningLibraryFolder();
  if (folder.empty()) return systemFailure();
  libraryPath_ = folder + "Lernix.dll";
  sortLibraryPath_ = folder + "Pellmond_32.Dll";
  return S_OK;
}

std::string LearningJob::createRunFile(const std::string& folder, const std::string& suffix) {
  const std::string base = folder + "/lrng" + std::to_string(static_cast<long long>(std::time(nullptr)));
  for (int n = 0; n < 10000; ++n) {
    std::string name = base + (n == 0 ? std::string() : "_" + std::to_string(n)) + suffix;
    // O_EXCL makes testing and creating one step, so two runs cannot obtain the same file. A
    // second request with the same suffix within one second meets EEXIST and moves on to "_1".
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Other errors, such as a missing folder, would recur with any number, so the search ends.
    if (errno != EEXIST) return {};
  }
  return {};
}

// Separates "cannot be opened" (-1) from "holds no line" (-2). As the file is created empty, a run
// that writes nothing to it ends as -2. The code is the second field: "x,117,a" gives 117, and a
// line without a comma counts as 0.
int32_t LearningJob::readReturnCode(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return -1;
  std::string line;
  if (!std::getline(in, line)) return -2;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> pieces = split(",", line);
  if (pieces.size() < 2) return 0;
  return static_cast<int32_t>(std::strtol(pieces[1].c_str(), nullptr, 10));
}

std::vector<std::string> LearningJob::readReturnTexts(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> cells = splitCsv(line);
  if (cells.size() <= 2) return {};
  // The fields after the code fill the placeholders of the message: "x,117,a" yields the single
  // text "a".
  return std::vector<std::string>(cells.begin() + 2, cells.end());
}

// All three are attempted even if one fails; removeRunFiles then deletes those that were made.
bool LearningJob::createRunFiles() {
  statusFile_ = createRunFile(tempFolder_, "-status.tmp");
  returnCodeFile_ = createRunFile(tempFolder_, "-rcode.tmp");
  stopFile_ = createRunFile(tempFolder_, "-stop.tmp");
  return !statusFile_.empty() && !returnCodeFile_.empty() && !stopFile_.empty();
}

void LearningJob::removeRunFiles() {
  for (std::string* f : {&statusFile_, &returnCodeFile_, &stopFile_}) {
    if (!f->empty()) std::remove(f->c_str());
    // Clearing the names makes a repeated call harmless, such as the destructor's after a finished
    // run, and lets progress answer -1 from then on.
    f->clear();
  }
}

int32_t LearningJob::progress() const {
  std::ifstream in(statusFile_, std::ios::binary);
  if (statusFile_.empty() || !in) return -1;
  std::string line;
  std::getline(in, line);
  // An empty status file converts to 0, so a run that has not reported yet shows as 0.
  return static_cast<int32_t>(std::strtol(line.c_str(), nullptr, 10));
}

void LearningJob::quit() {
  // The name is kept; the later cleanup merely fails to remove a file that is already gone.
  if (!stopFile_.empty()) std::remove(stopFile_.c_str());
}

HRESULT LearningJob::runStructure(const std::string& dataFile, const std::string& outFile, LearningRecord& record) {
  const std::string paramFile = createRunFile(tempFolder_, ".tmp");
  const std::string condFile = createRunFile(tempFolder_, "-cond.tmp");
  // The files go whatever the outcome of the step.
  const auto removeWritten = platform::onScopeExit([&] {
    for (const std::string* f : {&paramFile, &condFile})
      if (!f->empty()) std::remove(f->c_str());
  });

  std::ofstream cond(condFile, std::ios::binary | std::ios::trunc);
  if (condFile.empty() || !cond) return failWith(cvapi::formatMessage(115, {condFile}));
  auto block = [&cond](const char* keyword, const std::vector<std::string>& entries) {
    // An empty list leaves out the whole block, keyword included.
    if (entries.empty()) return;
    cond << keyword << "\r\n{\r\n";
    for (const auto& e : entries) cond << e << "\r\n";
    cond << "}\r\n";
  };
  block("prohibition", record.prohibition);
  block("necessary", record.necessary);
  block("parentsnum", record.parentsnum);
  // Closing flushes the text to disk before the library opens the file by name.
  cond.close();

  std::ofstream param(paramFile, std::ios::binary | std::ios::trunc);
  if (paramFile.empty() || !param) return failWith(cvapi::formatMessage(115, {paramFile}));

  const int columns = columnCount(dataFile);
  if (record.targetColumns.empty()) {
    // With 3 columns the default becomes "1,1,1". It is stored in the caller's record, not in a
    // local copy.
    for (int i = 0; i < columns; ++i) record.targetColumns += i == 0 ? "1" : ",1";
  }
  if (static_cast<int>(splitCsv(record.targetColumns).size()) != columns)
    return failWith(cvapi::formatMessage(117));

  // The lines carry no names, so their order is what identifies the values and must not change.
  param << dataFile << "\r\n"
        << outFile << "\r\n"
        << sortLibraryPath_ << "\r\n"
        << columns << "\r\n"
        << record.targetColumns << "\r\n"
        << record.infoCriterion << "\r\n"
        << platform::realText(record.infoThreshold) << "\r\n"
        << record.qualityMeasure << "\r\n"
        << platform::realText(record.qmThreshold) << "\r\n"
        << learningMemoryLimit() << "\r\n"
        << condFile << "\r\n";
  param.close();
  // Buffered output may fail as late as the close, hence the second test of the stream.
  if (!param) return failWith(cvapi::formatMessage(115, {paramFile}));

  return callLibrary("structure", kStructureRun, {paramFile});
}

HRESULT LearningJob::runTable(const std::string& dataFile, const std::string& outFile, const std::string& node,
                              const std::vector<std::string>& parents, const std::string& criterion) {
  std::vector<std::string> args = {dataFile, outFile, sortLibraryPath_, node, criterion,
                                   std::to_string(learningMemoryLimit())};
  // The parents come last because their number varies; the argument count passed along reveals how
  // many there are.
  args.insert(args.end(), parents.begin(), parents.end());
  return callLibrary("cpt", kTableRun, args);
}

HRESULT LearningJob::callLibrary(const char* exportName, int kind, const std::vector<std::string>& args) {
  // Set up before the files are created, so that a partly created set is removed too.
  const auto removeRunFilesAtEnd = platform::onScopeExit([this] { removeRunFiles(); });
  if (!createRunFiles()) return failWith(cvapi::formatMessage(115, {tempFolder_}));

  platform::DynamicLibrary library;
  if (!library.open(libraryPath_)) return failWith(cvapi::systemErrorText());
  void* entry = library.symbol(exportName);
  if (!entry) return failWith(cvapi::systemErrorText());

  std::vector<const char*> argv;
  // These pointers borrow from args, which outlives the worker because the join comes before every
  // return below.
  for (const auto& a : args) argv.push_back(a.c_str());
  const char* files[3] = {statusFile_.c_str(), returnCodeFile_.c_str(), stopFile_.c_str()};

  // The export runs on a worker thread; this thread waits in the yield hook.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::string exceptionText;
  platform::NamedThread worker("learning run", [&] {
    try {
      if (kind == kStructureRun) {
        int zero = 0;
        reinterpret_cast<StructureExport>(entry)(0, nullptr, &zero, argv[0], nullptr, files);
      } else {
        reinterpret_cast<TableExport>(entry)(static_cast<int>(argv.size()), argv.data(), files);
      }
    } catch (const std::exception& e) {
      // An exception leaving the thread function would terminate the process, so its text is
      // carried over to the calling thread.
      exceptionText = e.what();
      if (exceptionText.empty()) exceptionText = "learning failed.";
    }
    std::lock_guard<std::mutex> lock(m);
    done = true;
    cv.notify_all();
  });
  std::exception_ptr hookError;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m);
      // The short wait returns control regularly for the hook, while yieldPoint applies its own,
      // longer interval.
      if (cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return done; })) break;
    }
    try {
      yieldPoint();
    } catch (...) {
      // The run cannot outlive this call: stop it, then pass the error on.
      if (!hookError) hookError = std::current_exception();
      quit();
    }
  }
  // The worker refers to locals of this function, so it must end before any return or rethrow. The
  // join also makes exceptionText readable without the lock.
  worker.join();
  if (hookError) std::rethrow_exception(hookError);
  if (!exceptionText.empty()) return failWith(exceptionText);

  // The export's own return value is ignored; the file decides.
  const int32_t code = readReturnCode(returnCodeFile_);
  if (code == 0) return S_OK;
  if (code == -1) return failWith(cvapi::formatMessage(115, {returnCodeFile_}));
  if (code == -2) return failWith(cvapi::formatMessage(116, {returnCodeFile_}));
  // Other codes serve directly as message numbers.
  return failWith(cvapi::formatMessage(code, readReturnTexts(returnCodeFile_)));
}

}  // namespace bn
