/*
 * Exercises VMEM and the temporary-name counter on real files below the test root. A VMEM made
 * without a path brings its own pair of temporary files, while one made with a path works on the
 * caller's file, which outlives it. Most tests prepare a file, open it in some mode, then check
 * return values, buffer contents and the bytes left on disk. The counter and the last write error
 * are kept outside the objects, so the tests set or provoke them before reading them.
 */
#include "plugins/dslib/Vmem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "TestRoot.h"
#include "platform/ProgramFolders.h"

namespace fs = std::filesystem;
using dslib::VMEM;
using namespace dslibtest;

TEST(Vmem, TemporaryNamesWrapAtFiveMillionAndSkipExistingFiles) {
  // 4999999 is still given out as a number. The next call starts again at the low numbers, finds
  // "DtStTmp.1.trs" taken and returns the name with 2.
  dslib::set_temp_counter(4999999);
  EXPECT_EQ(dslib::make_temp_name(".bdt"), tempDsDir() + "/DtStTmp.4999999.bdt");
  writeAll(tempDsDir() + "/DtStTmp.1.trs", "taken");
  EXPECT_EQ(dslib::make_temp_name(".trs"), tempDsDir() + "/DtStTmp.2.trs");
  fs::remove(tempDsDir() + "/DtStTmp.1.trs");
}

// The inner scope runs the destructor before the last two checks. Closing and reopening in between
// must not delete the files, or the read of "abc" would fail.
TEST(Vmem, TemporaryStoreIsCreatedOpenAndRemovedAtDestruction) {
  std::string row, overflow;
  {
    VMEM store;
    row = store.path();
    overflow = store.second_path();
    EXPECT_TRUE(store.is_open());
    EXPECT_NE(row.find(".bdt"), std::string::npos);
    EXPECT_NE(overflow.find(".hash"), std::string::npos);
    EXPECT_TRUE(fs::exists(row));
    EXPECT_TRUE(fs::exists(overflow));
    ASSERT_TRUE(store.write("abcdef", 6));
    // The second file is addressed by offset: 3 bytes go to offset 100 of an empty file and come
    // back from there. The zeroed fourth byte of buf ends the string.
    ASSERT_TRUE(store.write_second_at("xyz", 100, 3));
    char buf[4] = {};
    ASSERT_TRUE(store.read_second_at(buf, 100, 3));
    EXPECT_STREQ(buf, "xyz");
    ASSERT_TRUE(store.close());
    ASSERT_TRUE(store.open("r+b"));
    ASSERT_TRUE(store.read(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "abc");
  }
  EXPECT_FALSE(fs::exists(row));
  EXPECT_FALSE(fs::exists(overflow));
}

TEST(Vmem, PathObjectKeepsItsFileAndRefusesUnknownModes) {
  std::string path = rootDir() + "/keep.bin";
  {
    VMEM f(path);
    EXPECT_FALSE(f.is_open());
    // The refused mode must leave the object closed and usable, since the next open has to
    // succeed.
    EXPECT_FALSE(f.open("rw"));
    ASSERT_TRUE(f.open("w+b"));
    EXPECT_TRUE(f.open("r+b"));  // already open: no change
    ASSERT_TRUE(f.write("12345", 5));
  }
  EXPECT_EQ(readAll(path), "12345");
}

TEST(Vmem, WritingTruncatesALongerFile) {
  std::string path = rootDir() + "/trunc.bin";
  writeAll(path, "0123456789");
  VMEM f(path);
  ASSERT_TRUE(f.open("w+b"));
  ASSERT_TRUE(f.write("ab", 2));
  ASSERT_TRUE(f.close());
  EXPECT_EQ(readAll(path), "ab");
}

TEST(Vmem, LinesAndFields) {
  std::string path = rootDir() + "/lines.txt";
  writeAll(path, "first\r\nabcdef,g\nlast without feed");
  VMEM f(path);
  ASSERT_TRUE(f.open("r"));
  char buf[64];
  // The result counts the bytes taken from the file, 5 + CR + LF = 7, though buf gets only the
  // five letters. That keeps 0 free to mean the end of the file.
  EXPECT_EQ(f.read_text_line(buf, 63), 7);
  EXPECT_STREQ(buf, "first");  // text mode drops the CR
  char field[4];
  // The size includes the closing zero, so 4 leaves room for "abc". The rest of the field, "def",
  // is dropped up to the comma, and the delimiter met is the result.
  EXPECT_EQ(f.read_field(field, 4), ',');
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(f.read_field(field, 4), '\n');
  EXPECT_STREQ(field, "g");
  EXPECT_GT(f.read_text_line(buf, 63), 0);
  EXPECT_STREQ(buf, "last without feed");
  EXPECT_EQ(f.read_text_line(buf, 63), 0);
  EXPECT_FALSE(f.skip_line());
}

TEST(Vmem, ReadTextLineStopsAtTheLimit) {
  std::string path = rootDir() + "/limit.txt";
  writeAll(path, "abcdefgh\nnext\n");
  VMEM f(path);
  ASSERT_TRUE(f.open("r+b"));
  char buf[8];
  // The limit leaves out the closing zero, so 4 fills five bytes of buf. "efgh" stays unread until
  // skip_line takes it with its line feed; the next read then counts "next" and its feed as 5.
  EXPECT_EQ(f.read_text_line(buf, 4), 4);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_TRUE(f.skip_line());
  EXPECT_EQ(f.read_text_line(buf, 7), 5);
  EXPECT_STREQ(buf, "next");
}

TEST(Vmem, BlockReadAtTheEndFailsAndAOneByteReadGivesTheEndMark) {
  std::string path = rootDir() + "/short.bin";
  writeAll(path, "xy");
  VMEM f(path);
  ASSERT_TRUE(f.open("r+b"));
  char buf[8];
  // Three bytes are asked of a two-byte file, so the block read fails. A single byte read at the
  // end succeeds instead and yields 255, the low byte of EOF.
  EXPECT_FALSE(f.read(buf, 3));
  ASSERT_TRUE(f.seek(2, SEEK_SET));
  ASSERT_TRUE(f.read(buf, 1));
  EXPECT_EQ(static_cast<unsigned char>(buf[0]), 255);
  ASSERT_TRUE(f.seek(0, SEEK_SET));
  ASSERT_TRUE(f.read(buf, 1));
  EXPECT_EQ(f.tell(), 1);  // the read buffer does not move the position
  ASSERT_TRUE(f.seek(0, SEEK_CUR));
  ASSERT_TRUE(f.read(buf, 1));
  EXPECT_EQ(buf[0], 'y');
}

TEST(Vmem, LargeReadsPassTheBufferAndWritesAfterBufferedReadsLandInPlace) {
  std::string path = rootDir() + "/big.bin";
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  writeAll(path, data);
  VMEM f(path);
  ASSERT_TRUE(f.open("w+b"));  // truncated: write it again
  ASSERT_TRUE(f.write(data.data(), static_cast<int64_t>(data.size())));
  ASSERT_TRUE(f.seek(0, SEEK_SET));
  char head[10];
  ASSERT_TRUE(f.read(head, 10));
  ASSERT_TRUE(f.write("ZZ", 2));  // at position 10, not at the buffer's end
  // The write took positions 10 and 11, so the read goes on at 12 and covers the remaining 1048576
  // - 12 bytes. A write placed at the end of the read buffer would spoil the comparison below.
  std::string rest(data.size() - 12, '\0');
  ASSERT_TRUE(f.read(rest.data(), static_cast<int64_t>(rest.size())));
  EXPECT_EQ(rest, data.substr(12));
  ASSERT_TRUE(f.close());
  std::string now = readAll(path);
  EXPECT_EQ(now.substr(10, 2), "ZZ");
  EXPECT_EQ(now.size(), data.size());
}

TEST(VmemDeathTest, NoRootFolderEndsTheProcess) {
  // The statement runs in a child process, so clearing the program folders there leaves the root
  // of the other tests as it was.
  EXPECT_EXIT(
      {
        platform::setProgramFolders("", "");
        dslib::make_temp_name(".bdt");
      },
      ::testing::ExitedWithCode(1), "DataSheet::ルートディレクトリを見つかりません.");
}

TEST(VmemDeathTest, AnUncreatableTemporaryFileEndsTheProcess) {
  EXPECT_EXIT(
      {
        platform::setProgramFolders(rootDir() + "/missing", "");
        VMEM store;
      },
      ::testing::ExitedWithCode(1), "DataSheet::一時ファイル\\(.*\\)の作成に失敗しました\\(2\\).");
}

// A failed write is a failure the caller reports with its reason; the
// process goes on.
TEST(Vmem, AFailedWriteFailsWithItsReason) {
  // The device opens normally and fails writes with ENOSPC, which gives a full disk without
  // filling one.
  VMEM full("/dev/full");
  ASSERT_TRUE(full.open("w+b"));
  EXPECT_FALSE(full.write("x", 1));
  EXPECT_EQ(dslib::last_write_error(), ENOSPC);
  // Descriptor -1 is not open: no byte is written, and EBADF replaces the ENOSPC of the write
  // before.
  EXPECT_EQ(dslib::write_to_file64("x", 1, -1), 0);
  EXPECT_EQ(dslib::last_write_error(), EBADF);
}
