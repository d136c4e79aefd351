// The module definition files: ".mio" names of a module's inputs or outputs
// and the loop parameters "thisModel.lpr", byte for byte, read back, cut
// short, and what a loaded file keeps of the module as it is now.
#include <filesystem>
#include <fstream>

#include "model/CapType.h"
#include "model/ModuleDefinitionFiles.h"
#include "tests/model/NodeTestSupport.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

using testsupport::readFile;

namespace {

// Checks two line-based text formats and the rules that fit loaded loop parameters to a module. In
// both formats a label line is followed by its values on lines of their own, and a count tells how
// many names to read. The first two tests write a file, compare its bytes, read it back and then
// try missing or shortened files. The last one needs a module whose inputs are named, linked and
// bound, because the defaults and the rules depend on what is bound to an input.
class ModuleDefinitionFilesTest : public NodeFixture {
 protected:
  // The base fixture is set up first and torn down last, so the folder's lifetime lies inside that
  // of the base.
  void SetUp() override {
    NodeFixture::SetUp();
    dir = fs::absolute("module_defs").string();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    NodeFixture::TearDown();
  }
  std::string dir;
};

TEST_F(ModuleDefinitionFilesTest, ModuleIOFilesAreWrittenAsTheFormatGivesAndReadBack) {
  const std::string path = dir + "/qelNode3.mio";
  ASSERT_TRUE(moduledef::writeModuleIOFile(path, {"行", "ファイル"}, 1));
  // The count 2 under args announces the two names after it. The label lines end in a blank before
  // the line break, which is part of the format.
  EXPECT_EQ(readFile(path), "nodeType = \r\n1\r\nargs = \r\n2\r\n行\r\nファイル\r\n");
  int type = 0;
  Names names;
  ASSERT_TRUE(moduledef::readModuleIOFile(path, type, names));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(names, (Names{"行", "ファイル"}));

  struct Case {
    int type;
    bool written;
    // Type 1 starts with the single name table and type 2 with result. For 3 and 0 the call
    // returns false and creates no file.
    const char* bytes;
  } cases[] = {{1, true, "nodeType = \r\n1\r\nargs = \r\n1\r\ntable\r\n"},
               {2, true, "nodeType = \r\n2\r\nargs = \r\n1\r\nresult\r\n"},
               {3, false, ""},
               {0, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string init = dir + "/init" + std::to_string(c.type) + ".mio";
    EXPECT_EQ(moduledef::createInitIOFile(init, c.type), c.written);
    EXPECT_EQ(fs::exists(init), c.written);
    if (c.written) EXPECT_EQ(readFile(init), c.bytes);
  }
  EXPECT_FALSE(moduledef::readModuleIOFile(dir + "/none.mio", type, names));
  // The count promises three names but one follows, so the read fails. The unnamed stream closes
  // at the end of the statement, before the file is read.
  std::ofstream(dir + "/short.mio") << "nodeType = \r\n1\r\nargs = \r\n3\r\na\r\n";
  EXPECT_FALSE(moduledef::readModuleIOFile(dir + "/short.mio", type, names));
}

TEST_F(ModuleDefinitionFilesTest, LoopParameterFilesRoundTripAndShortFilesKeepWhatWasRead) {
  moduledef::LoopParameters p;
  p.inputName = {"ファイル", "行", "係数"};
  p.isCheck = {true, true, false};
  p.corInputName = {"行", "ファイル", "係数"};
  p.corOutputName = {"", "", "result"};
  // False differs from the value a file without this section gives, so reading it back proves that
  // the section was read.
  p.ruisekiResult = false;
  const std::string path = dir + "/thisModel.lpr";
  ASSERT_TRUE(moduledef::writeLoopParameterFile(path, p));
  // The single count 3 governs the names, the checks and the pairs. The pairs alternate input and
  // output line by line, and an empty output is an empty line: 行 and nothing, ファイル and nothing,
  // then 係数 and result.
  EXPECT_EQ(readFile(path),
            "nInputName = \r\n3\r\ninputName = \r\nファイル\r\n行\r\n係数\r\nisCheck = \r\nTrue\r\nTrue\r\nFalse\r\n"
            "corInput/OutputName = \r\n行\r\n\r\nファイル\r\n\r\n係数\r\nresult\r\nruisekiResult = \r\nFalse\r\n");
  moduledef::LoopParameters back;
  ASSERT_TRUE(moduledef::readLoopParameterFile(path, back));
  EXPECT_EQ(back.inputName, p.inputName);
  EXPECT_EQ(back.isCheck, p.isCheck);
  EXPECT_EQ(back.corInputName, p.corInputName);
  EXPECT_EQ(back.corOutputName, p.corOutputName);
  EXPECT_FALSE(back.ruisekiResult);

  // Cut after the check section: empty pairs, accumulation on.
  std::ofstream(dir + "/short.lpr", std::ios::binary)
      << "nInputName = \r\n2\r\ninputName = \r\na\r\nb\r\nisCheck = \r\nFalse\r\nTrue\r\n";
  // The variable still holds the three inputs and the False of the previous read. Two empty
  // outputs and a True afterwards show that a read resets the sections the file lacks. Unlike a
  // short .mio file, this one counts as read.
  ASSERT_TRUE(moduledef::readLoopParameterFile(dir + "/short.lpr", back));
  EXPECT_EQ(back.inputName, (Names{"a", "b"}));
  EXPECT_EQ(back.isCheck, (std::vector<bool>{false, true}));
  EXPECT_EQ(back.corOutputName, (Names{"", ""}));
  EXPECT_TRUE(back.ruisekiResult);
  EXPECT_FALSE(moduledef::readLoopParameterFile(dir + "/none.lpr", back));
}

TEST_F(ModuleDefinitionFilesTest, ALoadedFileFollowsTheModuleAsItIsNow) {
  qelNode* module = make(nodekind::Module, "mod");
  module->myIoMatchInfo->setIOInfoInput({"行", "ファイル"});
  module->myIoMatchInfo->setIOInfoOutput({"result"});
  qelNode* data = make(nodekind::DataFile, "data");
  qelNode* folder = make(nodekind::DataFolder, "folder");
  ASSERT_TRUE(link(module, data));
  ASSERT_TRUE(link(module, folder));
  // Input positions start at 1 and follow the order of the names set above, so 行 gets the data
  // file and ファイル the data folder.
  module->myIoMatchInfo->bindInput(1, data, 1, 1);
  module->myIoMatchInfo->bindInput(2, folder, 2, 1);

  const moduledef::LoopParameters d = moduledef::defaultLoopParameters(*module);
  EXPECT_EQ(d.inputName, (Names{"行", "ファイル"}));
  EXPECT_EQ(d.isCheck, (std::vector<bool>{false, true})) << "only the data-folder input";
  // By default an input is paired with itself and no output is fed back.
  EXPECT_EQ(d.corInputName, d.inputName);
  EXPECT_EQ(d.corOutputName, (Names{"", ""}));
  EXPECT_TRUE(d.ruisekiResult);

  moduledef::LoopParameters p;
  // The order is the reverse of the module's, so the rules must find inputs by name: ファイル is
  // second in the module but first here, and it is the first check that turns true.
  p.inputName = {"ファイル", "行"};
  p.isCheck = {false, false};
  p.corInputName = {"行", "ファイル"};
  // The two outputs are cleared for different reasons. The module has no output called gone, while
  // result does exist but is paired with ファイル, the data-folder input.
  p.corOutputName = {" gone ", "result"};
  moduledef::applyModuleRules(p, *module);
  EXPECT_EQ(p.isCheck, (std::vector<bool>{true, false})) << "a data-folder input is always a loop variable";
  EXPECT_EQ(p.corOutputName, (Names{"", ""})) << "an output the module lacks, and a data-folder input's feedback";
}

}  // namespace
