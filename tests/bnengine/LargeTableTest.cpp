// The largest table the budget allows: a binary node with 28 binary parents
// (2^29 cells, 4 GiB) is written and read back equal.  The network written
// is freed before the file is read, so the test holds one such table at a
// time; it runs alone (RUN_SERIAL), and is skipped with a note on a machine
// without the room for it (6 GiB of memory, 2 GiB of disk).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/files/XmlBifWriter.h"

using namespace bn;

namespace {

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
std::uint64_t availableMemory() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  while (in >> key >> kb >> unit)
    if (key == "MemAvailable:") return kb * 1024;
  return 0;
}

// Rows alternate (1, 0) and (0, 1); every 1,000th row is edited to
// (0.25, 0.75), the last row to (0.125, 0.875).
double expected(std::size_t cell, std::size_t cells) {
  const std::size_t row = cell / 2, state = cell % 2;
  if (cell + 2 >= cells) return state ? 0.875 : 0.125;
  if (row % 1000 == 999) return state ? 0.75 : 0.25;
  return (row + state) % 2 == 0 ? 1.0 : 0.0;
}

}  // namespace

TEST(LargeTable, TwentyEightBinaryParentsReadBackEqual) {
  const std::string file = "parents28.xml";
  std::error_code ec;
  const std::uint64_t disk = std::filesystem::space(".", ec).available;
  if (availableMemory() < (std::uint64_t{6} << 30) || ec || disk < (std::uint64_t{2} << 30))
    GTEST_SKIP() << "needs 6 GiB of free memory and 2 GiB of free disk";
  std::size_t cells = 0;
  {
    BayesianNet net("largest");
    NetNode* c = net.addNode("子", 2);
    for (int i = 0; i < 28; ++i) {
      NetNode* p = net.addNode("P" + std::to_string(i), 2);
      p->table().setValues(std::vector<double>{0.5, 0.5});
      ASSERT_TRUE(net.connect(p, c)) << i;
    }
    cells = c->table().data().size();
    ASSERT_EQ(cells, kMostTableCells);
    double* values = c->table().row(0);
    for (std::size_t i = 0; i < cells; ++i) values[i] = expected(i, cells);
    XmlBifWriter(file).write(net);
  }
  auto back = XmlBifReader().read(XmlBifReader::kFormatXmlBif03, file);
  std::filesystem::remove(file);
  ASSERT_NE(back, nullptr);
  const NetNode* c = back->findNode("子");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parents().size(), 28u);
  const std::span<const double> values = c->table().data();
  ASSERT_EQ(values.size(), cells);
  std::size_t differ = 0, first = cells;
  for (std::size_t i = 0; i < cells; ++i)
    if (values[i] != expected(i, cells) && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "first at cell " << first;
}
