// A file whose table cannot be what its dimensions say is refused from the
// dimensions, before the table's cells are laid out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "platform/Encoding.h"

using namespace bn;

namespace {

// A node "child" with `parents` two-state parents and a table of two numbers.
std::string manyParents(int parents) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>n</NAME>\n";
  const auto variable = [](const std::string& name) {
    return "<VARIABLE TYPE=\"nature\"><NAME>" + name + "</NAME><OUTCOME>a</OUTCOME><OUTCOME>b</OUTCOME></VARIABLE>\n";
  };
  text += variable("child");
  for (int i = 0; i < parents; ++i) text += variable("p" + std::to_string(i));
  text += "<DEFINITION><FOR>child</FOR>";
  for (int i = 0; i < parents; ++i) text += "<GIVEN>p" + std::to_string(i) + "</GIVEN>";
  text += "<TABLE>0.5 0.5</TABLE></DEFINITION>\n";
  for (int i = 0; i < parents; ++i) text += "<DEFINITION><FOR>p" + std::to_string(i) + "</FOR><TABLE>0.5 0.5</TABLE></DEFINITION>\n";
  return text + "</NETWORK></BIF>\n";
}

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Refusal {
  std::string text;
  long peakKiB = 0;  // the reading process's peak resident size
};

// Reads the file in a child, so that its peak memory is its own.
Refusal readInChild(const std::string& file) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {"no pipe"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    std::string text = "read without refusal";
    try {
      XmlBifReader().read(XmlBifReader::kFormatXmlBif03, file);
    } catch (const std::exception& e) {
      text = e.what();
    }
    (void)!write(pipeFds[1], text.data(), text.size());
    _exit(0);
  }
  close(pipeFds[1]);
  Refusal r;
  char buf[512];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) r.text.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.peakKiB = usage.ru_maxrss;
  return r;
}

}  // namespace

TEST(TableSize, ManyParentsAreRefusedFromTheDimensionsWithoutLayingOutTheTable) {
  const struct {
    int parents;
    std::string text;
  } cases[] = {
      // 2^29 cells are within the budget, but the file holds two numbers.
      {28, "Node \"child\"'s CPT table size is invalid: it holds 2 numbers for 536870912 cells."},
      {40, "Node \"child\"'s CPT table would hold more than 536870912 cells, beyond the memory budget of a table."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parents);
    const std::string file = "parents" + std::to_string(c.parents) + ".xml";
    ASSERT_TRUE(platform::writeFileBytes(file, manyParents(c.parents)));
    const long before = residentKiB();
    const Refusal r = readInChild(file);
    EXPECT_EQ(r.text, c.text);
    EXPECT_LT(r.peakKiB - before, 100 * 1024);
  }
}
