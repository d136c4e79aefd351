// Every reader of a stored or imported file listed in fuzz/READERS has a fuzz
// target with a seed corpus and a dictionary, and every corpus file (seeds
// and the inputs that once broke a reader) replays through its target
// without a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "fuzz/FuzzTarget.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kFuzzDir = KBX_FUZZ_DIR;


// The target names of a readers list: the first word of each line that is
// neither empty nor a comment.
std::vector<std::string> listedTargets(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    names.push_back(first);
  }
  return names;
}

std::set<std::string> registeredTargets() {
  std::set<std::string> names;
  for (const auto& t : kbxfuzz::targets()) names.insert(t.name);
  return names;
}

// What a listed reader lacks: its target, its seeds or its dictionary.
std::vector<std::string> gaps(const std::string& readersText, const std::set<std::string>& registered,
                              const std::string& fuzzDir) {
  std::vector<std::string> out;
  for (const std::string& name : listedTargets(readersText)) {
    if (!registered.count(name)) out.push_back(name + ": no fuzz target");
    const std::string corpus = fuzzDir + "/corpus/" + name;
    if (!fs::is_directory(corpus) || fs::is_empty(corpus)) out.push_back(name + ": no seed corpus");
    const std::string dict = fuzzDir + "/dict/" + name + ".dict";
    if (!fs::is_regular_file(dict)) {
      out.push_back(name + ": no dictionary");
      continue;
    }
    // libFuzzer reads an entry as printable ASCII between double quotes
    // (other bytes as \xNN escapes) and refuses the whole file otherwise.
    std::istringstream lines(testsupport::readFile(dict));
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
      if (line.empty() || line[0] == '#') continue;
      const bool quoted = line.size() >= 2 && line.front() == '"' && line.back() == '"';
      const bool printable = std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
      if (!quoted || !printable) out.push_back(name + ": dictionary line " + std::to_string(n) + " is unreadable");
    }
  }
  return out;
}

std::vector<std::string> corpusFiles(const std::string& name) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kFuzzDir + "/corpus/" + name, ec))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The targets' scratch folder goes under the test's own folder.
class ScratchHere : public ::testing::Environment {
 public:
  void SetUp() override { ::setenv("KBX_FUZZ_SCRATCH", fs::current_path().c_str(), 1); }
};
const auto* const g_scratchHere = ::testing::AddGlobalTestEnvironment(new ScratchHere);

}  // namespace

TEST(FuzzReaders, EveryListedReaderHasATargetSeedsAndADictionary) {
  const std::string text = testsupport::readFile(kFuzzDir + "/READERS");
  ASSERT_FALSE(listedTargets(text).empty());
  EXPECT_EQ(gaps(text, registeredTargets(), kFuzzDir), std::vector<std::string>{});
  // And no target runs unlisted.
  const std::vector<std::string> listed = listedTargets(text);
  for (const std::string& name : registeredTargets())
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name << " is not in READERS";
}

TEST(FuzzReaders, AReaderListedWithoutTargetIsReported) {
  const std::set<std::string> registered = registeredTargets();
  ASSERT_TRUE(registered.count("qdt"));
  const std::string text =
      "# comment line\n"
      "\n"
      "qdt        dslib::DataSheet::read_from_binary_file\n"
      "  new_one  a reader that landed later\n";
  EXPECT_EQ(gaps(text, registered, kFuzzDir),
            (std::vector<std::string>{"new_one: no fuzz target", "new_one: no seed corpus",
                                      "new_one: no dictionary"}));
  // A dictionary libFuzzer would refuse (a raw byte outside ASCII).
  const std::string fixture = (fs::current_path() / "fuzz_fixture").string();
  fs::create_directories(fixture + "/corpus/odd");
  fs::create_directories(fixture + "/dict");
  std::ofstream(fixture + "/corpus/odd/seed") << "x";
  std::ofstream(fixture + "/dict/odd.dict") << "# comment\n\"ok\"\n\"\xe5\x8c\xba=\"\n\"\\xe5\"\n";
  EXPECT_EQ(gaps("odd\n", {"odd"}, fixture), std::vector<std::string>{"odd: dictionary line 3 is unreadable"});
}

TEST(FuzzReaders, EveryCorpusReplaysWithoutFault) {
  ASSERT_FALSE(kbxfuzz::targets().empty());
  for (const auto& target : kbxfuzz::targets()) {
    const std::vector<std::string> files = corpusFiles(target.name);
    EXPECT_FALSE(files.empty()) << target.name;
    for (const std::string& file : files) {
      // Named before the run: a crash leaves the input's name behind.
      std::cerr << "replay " << target.name << " " << fs::path(file).filename().string() << "\n";
      const std::string bytes = testsupport::readFile(file);
      EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << file;
    }
  }
}
