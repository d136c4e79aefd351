// ShellPlug's exports, loaded from the command folder.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/plugins/dslib/TestRoot.h"
#include "PluginHarness.h"

namespace fs = std::filesystem;
using dslibtest::readAll;
using dslibtest::rootDir;
using dslibtest::writeAll;

namespace {

using RunFn = uint8_t(const char*, const char*, const char*);
using RunStdioFn = uint8_t(const char*, const char*, const char*, const char*, const char*);
using ExportFn = void(const char*, const char*, const char*, const char*, int64_t);

// Runs child programs and a sheet export through ShellPlug and checks result codes, output files
// and whether the child is gone. Each test looks an export up with entry, giving the signature
// itself, and works with files under rootDir(). The runs also take the path of a stop file, which
// stopFile writes afresh; its disappearance during a run is the order to stop. dllShellRunStdio
// reports a stop as a code, while dllShellRun ends the calling process, so that case runs as a
// death test.
const std::string kCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";

// dlsym returns an untyped address, so F must match the export's real signature; the compiler
// cannot check it. Each F has its own static handle, but opening a library that is already loaded
// yields the same one.
template <typename F>
F* entry(const char* name) {
  static void* lib = ::dlopen((kCmd + "/ShellPlug.so").c_str(), RTLD_NOW);
  EXPECT_NE(lib, nullptr) << ::dlerror();
  return reinterpret_cast<F*>(::dlsym(lib, name));
}

std::string file(const std::string& name) { return rootDir() + "/" + name; }

// Written anew for each run, because an earlier run may have deleted it to stop its child.
std::string stopFile() {
  writeAll(file("stop.txt"), " ");
  return file("stop.txt");
}

// Signal 0 delivers nothing and just tests whether the process exists. ESRCH is required because
// kill also fails for a process that exists but may not be signalled. An ended child that was not
// yet waited for still exists, so true also means it was reaped.
bool processGone(const std::string& pidFile) {
  const long pid = std::stol(readAll(pidFile));
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

TEST(ShellPlug, ArgumentsReachTheChildUnchanged) {
  writeAll(file("out.txt"), std::string(500, 'o'));  // an old, longer content goes
  // Double quotes group words and a backslash escapes a quote inside them, while the apostrophe
  // and the backslash outside quotes are ordinary characters. printf repeats its format for each
  // argument, so every argument shows as one bracketed line.
  const char* line = R"(printf "[%s]\n" "a b" "say \"hi\"" it's  "tab	in" back\slash)";
  EXPECT_EQ(entry<RunFn>("dllShellRun")(line, file("out.txt").c_str(), stopFile().c_str()), 0);
  EXPECT_EQ(readAll(file("out.txt")), "[a b]\n[say \"hi\"]\n[it's]\n[tab\tin]\n[back\\slash]\n");
  // Standard error goes to the same file.
  EXPECT_EQ(entry<RunFn>("dllShellRun")(R"(sh -c "echo out; echo err >&2")", file("out.txt").c_str(),
                                        stopFile().c_str()),
            0);
  EXPECT_EQ(readAll(file("out.txt")), "out\nerr\n");
}

TEST(ShellPlug, StdioFilesAndTheirFailures) {
  writeAll(file("in.txt"), "line 1\nline 2\n");
  writeAll(file("o.txt"), std::string(300, 'x'));
  auto run = entry<RunStdioFn>("dllShellRunStdio");
  EXPECT_EQ(run(R"(sh -c "cat; echo problem >&2")", file("e.txt").c_str(), stopFile().c_str(),
                file("in.txt").c_str(), file("o.txt").c_str()),
            0);
  EXPECT_EQ(readAll(file("o.txt")), "line 1\nline 2\n");
  EXPECT_EQ(readAll(file("e.txt")), "problem\n");

  // The folder is missing, so a file at this path can be neither opened nor made.
  const std::string bad = file("no/such/folder/f.txt");
  // Each case spoils one thing, so the code tells which: 1 error file, 2 input file, 3 output
  // file, 4 program. The export takes the error file and stop file before input and output.
  struct Case {
    const char* what;
    std::string command, error, input, output;
    int result;
  } cases[] = {
      {"error file", "true", bad, file("in.txt"), file("o.txt"), 1},
      {"input file", "true", file("e.txt"), bad, file("o.txt"), 2},
      {"output file", "true", file("e.txt"), file("in.txt"), bad, 3},
      {"program", "/no/such/program x", file("e.txt"), file("in.txt"), file("o.txt"), 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(c.command.c_str(), c.error.c_str(), stopFile().c_str(), c.input.c_str(), c.output.c_str()),
              c.result)
        << c.what;
  // A missing input file is made, empty.
  fs::remove(file("new-in.txt"));
  EXPECT_EQ(run("cat", file("e.txt").c_str(), stopFile().c_str(), file("new-in.txt").c_str(),
                file("o.txt").c_str()),
            0);
  EXPECT_TRUE(fs::exists(file("new-in.txt")));
  // The plain run has a numbering of its own, 1 for the output file and 2 for the program.
  EXPECT_EQ(entry<RunFn>("dllShellRun")("true", bad.c_str(), stopFile().c_str()), 1);
  EXPECT_EQ(entry<RunFn>("dllShellRun")("/no/such/program", file("out.txt").c_str(), stopFile().c_str()), 2);
}

TEST(ShellPlug, DeletingTheStopFileStopsTheChild) {
  // The child removes the stop file itself, then would run on for an hour,
  // past the test program's time limit (the hang guard): the stop code
  // shows the run ended by the stop.
  const std::string stop = stopFile(), pid = file("child.pid");
  // The shell writes its own process id and then replaces itself with sleep through exec, which
  // keeps the id. The pid file therefore names the process that has to be stopped.
  const std::string line = "sh -c \"echo $$ > '" + pid + "'; rm '" + stop + "'; exec sleep 3600\"";
  EXPECT_EQ(entry<RunStdioFn>("dllShellRunStdio")(line.c_str(), file("e.txt").c_str(), stop.c_str(),
                                                  file("in.txt").c_str(), file("o.txt").c_str()),
            5);
  EXPECT_TRUE(processGone(pid));
}

TEST(ShellPlugDeathTest, StopDuringAPlainRunEndsTheCaller) {
  // In this style the test program is started again for the statement under test, instead of being
  // forked with the state and threads it already has.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string stop = stopFile(), pid = file("plain.pid");
  const std::string line = "sh -c \"echo $$ > '" + pid + "'; rm '" + stop + "'; exec sleep 60\"";
  EXPECT_EXIT(entry<RunFn>("dllShellRun")(line.c_str(), file("plain.txt").c_str(), stop.c_str()),
              ::testing::ExitedWithCode(1), "");
  // The caller's exit must not leave the child running on its own.
  EXPECT_TRUE(processGone(pid));
}

TEST(ShellPlug, SheetExportedToTextThroughAScript) {
  std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet({"s", "n"}, {1, 2}, {{"東京", "3"}, {"大阪", "4"}}));
  const std::string qdt = file("export.qdt"), text = file("export.txt");
  ASSERT_TRUE(sheet->write_to_binary_file(qdt));
  fs::remove(text);
  // The export leaves its script beside the sheet file, with .spt added to the name.
  entry<ExportFn>("doExportFile")(qdt.c_str(), text.c_str(), rootDir().c_str(), kCmd.c_str(), 10);
  EXPECT_TRUE(fs::exists(qdt + ".spt"));
  const std::string written = readAll(text);
  EXPECT_NE(written.find("東京"), std::string::npos) << written;
  EXPECT_NE(written.find("大阪"), std::string::npos) << written;
  // A quote, a backslash, a semicolon and Japanese in the target path stand
  // quoted in the script; a line end, which no text of the script holds,
  // runs nothing.
  const std::string quoted = file("say\"hi\\;x\");a=0;#東京.txt");
  entry<ExportFn>("doExportFile")(qdt.c_str(), quoted.c_str(), rootDir().c_str(), kCmd.c_str(), 10);
  // The same sheet must give the same text under exactly this file name, so no character of the
  // path was changed or ended the string early.
  EXPECT_EQ(readAll(quoted), written);
  const std::string lineEnd = file("say\nhi.txt");
  // The earlier exports left a script here; without removing it, its absence after the next call
  // could not be checked.
  fs::remove(qdt + ".spt");
  entry<ExportFn>("doExportFile")(qdt.c_str(), lineEnd.c_str(), rootDir().c_str(), kCmd.c_str(), 10);
  EXPECT_FALSE(fs::exists(qdt + ".spt"));
  EXPECT_FALSE(fs::exists(lineEnd));
}

}  // namespace
