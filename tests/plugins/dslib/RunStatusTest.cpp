/*
 * Checks how KbxRunStatus reports a run through files and messages, and how it ends the process
 * when the stop file is gone. set_progress rewrites the status file, and set_result writes the
 * result file and then marks the progress as 101. The stop file must exist during a run: progress
 * calls test it, and so do formatted messages sent to a window. The field offsets are checked too,
 * because callers rely on them.
 */
#include "plugins/dslib/KbxRunStatus.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "TestRoot.h"

namespace fs = std::filesystem;
using dslib::KbxRunStatus;
using namespace dslibtest;

namespace {

// Sets up the files of one run. The stop file is created so that the run may go on, and status and
// result files of earlier tests are removed. dir must stay the first member, since the other paths
// are built from it.
struct RunFiles {
  std::string dir = rootDir() + "/run";
  std::string status = dir + "/status.txt";
  std::string result = dir + "/runDllResult.txt";
  std::string stop = dir + "/stop.txt";
  RunFiles() {
    fs::create_directories(dir);
    fs::remove(status);
    fs::remove(result);
    writeAll(stop, "0");
  }
  // The 64-bit window handle is passed as two 32-bit halves, low half first; 0 means no window.
  KbxRunStatus make(uint64_t window = 0) const {
    return KbxRunStatus("sampling", status.c_str(), result.c_str(), stop.c_str(), nullptr,
                        static_cast<uint32_t>(window), static_cast<uint32_t>(window >> 32), 500);
  }
};

// Stands in for a text window and keeps each text it is sent. setText is a plain callback that
// gets the base pointer, so it casts back to reach texts.
struct RecordingWindow : dslib::KbxTextWindow {
  std::vector<std::string> texts;
  RecordingWindow() {
    setText = [](KbxTextWindow* self, const char* text) {
      static_cast<RecordingWindow*>(self)->texts.push_back(text);
    };
  }
  // The cast to the base comes before the conversion to a number, because the number is later used
  // as a KbxTextWindow pointer and the base need not lie at the same address as the derived
  // object.
  uint64_t handle() { return reinterpret_cast<uintptr_t>(static_cast<KbxTextWindow*>(this)); }
};

}  // namespace

TEST(RunStatus, ConstructionDefaults) {
  RunFiles f;
  KbxRunStatus s = f.make();
  EXPECT_EQ(s.progress, 0);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.nested, 0);
  EXPECT_EQ(s.timingOn, 1);
  EXPECT_EQ(s.maxMemory, 500);
}

TEST(RunStatus, ResultAndStatusFiles) {
  RunFiles f;
  KbxRunStatus s = f.make();
  s.set_progress(12.5);
  EXPECT_EQ(readAll(f.status), "12.500000\n");
  // Progress alone must not create the result file, or a reader could take the run for finished.
  EXPECT_FALSE(fs::exists(f.result));
  s.set_result(103);
  EXPECT_EQ(readAll(f.result), "sampling,103\n");
  // 101 lies above the range of normal progress, which add_progress wraps below 100, so it marks a
  // run that has ended.
  EXPECT_EQ(readAll(f.status), "101.000000\n");
  EXPECT_EQ(s.result, 103);
  EXPECT_EQ(s.progress, 101);
  s.set_result(0);
  EXPECT_EQ(readAll(f.result), "sampling,0\n");  // replaced, not appended
  s.set_progress(5);
  EXPECT_EQ(readAll(f.status), "5.000000\n");  // no tail of the longer former text
}

// The status file holds the last progress alone, whether the text before it
// (of this run or a file left from an earlier one) was longer or shorter.
TEST(RunStatus, TheStatusFileHoldsOnlyTheLastProgress) {
  RunFiles f;
  // This text is longer than any progress text, so a write that did not shorten the file would
  // leave its tail.
  writeAll(f.status, "a longer text left from an earlier run\n");
  KbxRunStatus s = f.make();
  s.set_progress(99);
  EXPECT_EQ(readAll(f.status), "99.000000\n");
  s.add_progress(1);  // wraps to 0: a shorter text
  EXPECT_EQ(readAll(f.status), "0.000000\n");
  s.set_progress(37.25);
  EXPECT_EQ(readAll(f.status), "37.250000\n");
  s.set_result(0);
  EXPECT_EQ(readAll(f.status), "101.000000\n");
}

TEST(RunStatus, NestedRunsWriteOnlyFailures) {
  RunFiles f;
  KbxRunStatus s = f.make();
  s.set_result(2);
  s.nested = 1;
  // Success of a nested run leaves the result file as it was, so the 2 remains; the failure 103
  // below replaces it.
  s.set_result(0);
  EXPECT_EQ(readAll(f.result), "sampling,2\n");
  s.set_result(103);
  EXPECT_EQ(readAll(f.result), "sampling,103\n");
}

TEST(RunStatus, ProgressArithmetic) {
  RunFiles f;
  KbxRunStatus s = f.make();
  // The sum wraps at 100 and loses its fraction: 85 + 30 = 115 gives 15, 10 + 5.7 gives 15, and
  // 99.9 + 0.05 gives 99.
  struct Case {
    double from, step, expected;
  } cases[] = {{85, 30, 15}, {10, 5.7, 15}, {0, 100, 0}, {99.9, 0.05, 99}, {50, 0, 50}};
  for (const auto& c : cases) {
    // Setting the field directly writes no file; add_progress does that.
    s.progress = c.from;
    s.add_progress(c.step);
    EXPECT_EQ(s.progress, c.expected) << c.from << "+" << c.step;
  }
  EXPECT_EQ(readAll(f.status), "50.000000\n");
}

TEST(RunStatusDeathTest, DeletingTheStopFileEndsTheRunAtTheNextProgress) {
  RunFiles f;
  KbxRunStatus s = f.make();
  s.set_progress(10);
  fs::remove(f.stop);
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
  // Changes to s in the child are lost here, but the files it wrote can be read.
  EXPECT_EXIT(s.set_progress(20), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(readAll(f.result), "sampling,9990\n");
  EXPECT_EQ(readAll(f.status), "101.000000\n");
}

TEST(RunStatusDeathTest, AFormattedMessageToAWindowTestsTheStopFile) {
  RunFiles f;
  RecordingWindow w;
  KbxRunStatus s = f.make(w.handle());
  s.put_message_format("step %s", "one");
  ASSERT_EQ(w.texts.size(), 1u);
  // A line end is added to the formatted text.
  EXPECT_EQ(w.texts[0], "step one\n");
  fs::remove(f.stop);
  EXPECT_EXIT(s.put_message_format("step %s", "two"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(readAll(f.result), "sampling,9990\n");
}

TEST(RunStatus, MessagesWithoutAWindowGoToStandardOutput) {
  RunFiles f;
  KbxRunStatus s = f.make();
  fs::remove(f.stop);  // no window: messages do not test the stop file
  testing::internal::CaptureStdout();
  // With a null argument the format is printed as plain text. Formatted messages get a line end,
  // whereas put_message writes its text unchanged, so "raw" has none.
  s.put_message_format("plain text", nullptr);
  s.put_message_format("value=%s", "42");
  s.put_message("raw");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain text\nvalue=42\nraw");
}

TEST(RunStatus, TimingReport) {
  RunFiles f;
  KbxRunStatus s = f.make();
  s.start_timing();
  // volatile keeps the compiler from dropping the loop, so there is work to time.
  volatile double x = 0;
  for (int i = 0; i < 2000000; ++i) x = x + i * 0.5;
  testing::internal::CaptureStdout();
  // A null label prints nothing: the captured output has to begin with the label of the next call.
  s.report_timing(nullptr);
  s.report_timing("サンプリング");
  s.timingOn = 0;
  s.report_timing("off");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(out.starts_with("サンプリング: CPU 時間=")) << out;
  EXPECT_NE(out.find(" 秒, 経過時間="), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with(" 秒\n")) << out;
  EXPECT_EQ(out.find("off"), std::string::npos);
}

TEST(RunStatus, UnwritableFilesAreSkipped) {
  std::string missing = rootDir() + "/no/such/dir/x.txt";
  std::string stop = rootDir() + "/run_stop.txt";
  // The stop file has to exist, otherwise set_progress would end the test program.
  writeAll(stop, "0");
  KbxRunStatus s("n", missing.c_str(), missing.c_str(), stop.c_str(), nullptr, 0, 0, 0);
  // Neither file can be opened in a folder that does not exist. The calls carry on, and the fields
  // still take the new values.
  s.set_progress(5);
  s.set_result(0);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.progress, 101);
}

// The caller of an export and the plug-in agree on these offsets (64-bit).
TEST(RunStatus, FieldLayoutOfTheBinaryContract) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  // The first 8 bytes come before name, so the fields start at 8. Adding, removing or reordering a
  // field shifts those after it and breaks callers built with this layout.
  EXPECT_EQ(offsetof(KbxRunStatus, name), 8u);
  EXPECT_EQ(offsetof(KbxRunStatus, statusFile), 16u);
  EXPECT_EQ(offsetof(KbxRunStatus, resultFile), 24u);
  EXPECT_EQ(offsetof(KbxRunStatus, stopFile), 32u);
  EXPECT_EQ(offsetof(KbxRunStatus, progress), 40u);
  EXPECT_EQ(offsetof(KbxRunStatus, result), 48u);
  // result and maxMemory are 4 bytes each and share one 8-byte unit, as do the window halves, so
  // pubAreaFile falls on 64 without padding.
  EXPECT_EQ(offsetof(KbxRunStatus, maxMemory), 52u);
  EXPECT_EQ(offsetof(KbxRunStatus, windowLow), 56u);
  EXPECT_EQ(offsetof(KbxRunStatus, windowHigh), 60u);
  EXPECT_EQ(offsetof(KbxRunStatus, pubAreaFile), 64u);
  EXPECT_EQ(offsetof(KbxRunStatus, startClock), 72u);
  EXPECT_EQ(offsetof(KbxRunStatus, startCpuSeconds), 80u);
  EXPECT_EQ(offsetof(KbxRunStatus, nested), 88u);
  EXPECT_EQ(offsetof(KbxRunStatus, timingOn), 92u);
  // The last field starts at 92 and takes 4 bytes, which gives 96 with no padding at the end.
  EXPECT_EQ(sizeof(KbxRunStatus), 96u);
#pragma GCC diagnostic pop
}
