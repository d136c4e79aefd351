// A save that cannot be written whole leaves the file it would replace as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/files/XmlBifWriter.h"
#include "platform/Encoding.h"

using namespace bn;

namespace {

std::unique_ptr<BayesianNet> loadReference(const std::string& name) {
  return XmlBifReader().read(XmlBifReader::kFormatXmlBif03, std::string(KBX_TEST_DATA_DIR) + "/bn/" + name + ".xml");
}

// Runs the save in a child whose files may not grow past limit bytes (the
// failure a full disk gives); its exit status: 0 refused with "cannot write",
// 1 reported as saved, 2 another error.
int saveUnderSizeLimit(const BayesianNet& net, const std::string& file, rlim_t limit) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    try {
      XmlBifWriter(file).write(net);
    } catch (const std::runtime_error& e) {
      _exit(std::string(e.what()).rfind("cannot write " + file, 0) == 0 ? 0 : 2);
    } catch (...) {
      _exit(2);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

}  // namespace

TEST(SafeSaveTest, FailedSaveKeepsTheOldFileAndLeavesNothingBeside) {
  const std::string folder = "safe_save";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string file = folder + "/net.xml";
  auto small = loadReference("cancer");
  XmlBifWriter(file).write(*small);
  const std::string before = platform::readFileBytes(file).value();

  // A larger network in place of the small one: the limit lets the old file's
  // size through but not the new one's, whose first block fits.
  auto large = loadReference("alarm");
  ASSERT_GT(XmlBifWriter::text(*large).size(), before.size() + 8192);
  EXPECT_EQ(saveUnderSizeLimit(*large, file, before.size() + 4096), 0);
  EXPECT_EQ(platform::readFileBytes(file).value(), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  // A new file that cannot be written is not left behind.
  EXPECT_EQ(saveUnderSizeLimit(*large, folder + "/new.xml", 1000), 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/new.xml"));

  // Without the limit the same save replaces the file whole.
  XmlBifWriter(file).write(*large);
  EXPECT_EQ(platform::readFileBytes(file).value(), XmlBifWriter::text(*large));
}
