// A node's run of any kind is kept whole or dropped whole: a routine that
// fails, or throws, leaves no output file it wrote, no result naming one, and
// the node marked as it is, even where its tables alone would have passed for
// a result; a file there before the run that the run did not touch, with the
// result naming it, the node's settings and a kept run's files stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ResultTestSupport.h"
#include "execution/WholeRun.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"

namespace {

class WholeRunTest : public ResultFixture {};

enum class End { Kept, Failed, Throws };

TEST_F(WholeRunTest, ARunNotKeptLeavesNoTableOfItAndNoResultNamingOneAKeptRunAll) {
  struct Case {
    const char* what;
    bool earlier;  // a table of an earlier run, and the node's result naming it
    bool writes;   // the routine writes every output's table and a result naming the first
    End end;
  };
  for (const Case& c : {Case{"kept", false, true, End::Kept}, Case{"failed after its tables", false, true, End::Failed},
                        Case{"failed before any table", true, false, End::Failed},
                        Case{"threw after its tables", false, true, End::Throws},
                        Case{"threw after writing over an earlier table", true, true, End::Throws},
                        Case{"threw before any table", true, false, End::Throws}}) {
    SCOPED_TRACE(c.what);
    qelNode* node = make(10, "抽出");
    ASSERT_GE(node->myIoMatchInfo->m_nOutput, 1);
    const std::string qdt = node->myNodeQdtPathName1();
    std::shared_ptr<NodeIOData> earlier;
    if (c.earlier) {
      writeFile(qdt, "old");
      earlier = std::make_shared<NodeIOData>();
      earlier->setQdtPathName(qdt);
      node->setMyResult(1, earlier);
    }
    flow.resultMarks.clear();
    bool threw = false;
    bool answer = false;
    try {
      answer = execution::runWholeOrNone(*node, [&] {
        // The node's settings, which its run's window writes, are no result.
        writeFile(node->getMyInfoFullPath(), "##sampling\r\n");
        node->clearResultData();
        if (c.writes) {
          for (int j = 1; j <= node->myIoMatchInfo->m_nOutput; ++j)
            writeFile(node->myNodeQdtPathName(node->myIoMatchInfo->getMyOutputName(j)), "a,b\n1,2\n");
          auto r = std::make_shared<NodeIOData>();
          r->setQdtPathName(qdt);
          node->setMyResult(1, r);
        }
        if (c.end == End::Throws) throw std::runtime_error("the routine's fault");
        return c.end == End::Kept;
      });
    } catch (const std::runtime_error&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.end == End::Throws);
    EXPECT_EQ(answer, c.end == End::Kept);
    EXPECT_TRUE(platform::fileExists(node->getMyInfoFullPath()));
    if (c.end == End::Kept) {
      EXPECT_TRUE(platform::fileExists(qdt));
      EXPECT_TRUE(node->HasResult());
    } else if (c.writes) {
      // Its tables go, and with an earlier one written over, that one too.
      EXPECT_FALSE(platform::fileExists(qdt));
      EXPECT_FALSE(node->HasResult());
      EXPECT_EQ(node->getMyResult(1), nullptr);
      EXPECT_TRUE(!flow.resultMarks.empty() && !std::get<1>(flow.resultMarks.back()));
    } else {
      // The earlier run is untouched: its table and its result stay.
      EXPECT_EQ(platform::readFileBytes(qdt).value_or(""), "old");
      EXPECT_EQ(node->getMyResult(1), earlier);
      EXPECT_TRUE(!flow.resultMarks.empty() && std::get<1>(flow.resultMarks.back()));
    }
  }
}

// After a reopen the node's data files are placeholders of the saved
// project's files.  A run writes where the paths of its files lead, through
// the placeholder rule too, and beside its parent's table (as a program
// writes a converted copy of its input): into the work folder only, kept or
// failed, and the saved project stays as it was saved, byte for byte.  The
// earlier table a run failed before writing leaves is the saved one, in the
// work folder; a placeholder of another node stays one.
TEST_F(WholeRunTest, ARunAfterAReopenWritesIntoTheWorkFolderOnlyAndTheSavedProjectStaysAsSaved) {
  struct Case {
    const char* what;
    bool writes;  // the routine writes its table and tree file
    bool kept;
  };
  for (const Case& c : {Case{"kept", true, true}, Case{"failed after its files", true, false},
                        Case{"failed before any file", false, false}}) {
    SCOPED_TRACE(c.what);
    reopenFromProject();
    qelNode* parent = make(10, "元");
    qelNode* node = make(10, "抽出");
    ASSERT_TRUE(link(node, parent));
    const std::string input = parent->myNodeQdtPathName1();
    savedData(input, "the parent's table");
    const std::string qdt = node->myNodeQdtPathName1();
    const std::string tree = work + "/qelNode" + std::to_string(node->key()) + ".tr1";
    const std::string other = work + "/qelNode" + std::to_string(node->key()) + "0.x.qdt";
    savedData(qdt, "saved table");
    savedData(tree, "saved tree");
    savedData(other, "another node's table");
    const auto saved = projectFiles();
    const bool answer = execution::runWholeOrNone(*node, [&] {
      if (c.writes) {
        for (const std::string& file : {qdt, tree})
          writeFile(modTransDataFormat::resolveDataFilePath(file, &flow), "this run's");
        writeFile(modTransDataFormat::resolveDataFilePath(input, &flow) + ".csv", "the input converted");
      }
      if (c.kept) {
        auto r = std::make_shared<NodeIOData>();
        r->setQdtPathName(qdt);
        node->setMyResult(1, r);
      }
      return c.kept;
    });
    EXPECT_EQ(answer, c.kept);
    EXPECT_EQ(projectFiles(), saved);
    EXPECT_EQ(readFile(other), "");
    EXPECT_EQ(readFile(input), "the parent's table");
    if (c.kept) {
      EXPECT_EQ(readFile(qdt), "this run's");
      EXPECT_EQ(readFile(tree), "this run's");
    } else if (c.writes) {
      EXPECT_FALSE(platform::fileExists(qdt));
    } else {
      EXPECT_EQ(readFile(qdt), "saved table");
      EXPECT_EQ(readFile(tree), "saved tree");
    }
  }
}

// The saved table of a parent's result that is gone or cut to nothing is
// named by the project's file, once, at the child's first run, and the child
// runs nothing; a parent's table the project holds is taken as before.
TEST_F(WholeRunTest, AParentsSavedTableGoneOrEmptyIsNamedByTheProjectsFile) {
  reopenFromProject();
  struct Case {
    const char* what;
    const char* saved;  // nullptr: gone
    std::vector<std::string> told;
    bool placeholder = true;  // an opening makes none for a file the project lacks
  };
  const Case cases[] = {
      {"whole", "the parent's table", {}},
      {"empty", "", {"のサイズが０です。"}},
      {"gone", nullptr, {"がありません。"}},
      {"gone, no placeholder", nullptr, {"がありません。"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qelNode* parent = make(10, "t600");
    qelNode* child = make(10, "抽出");
    ASSERT_TRUE(link(child, parent));
    const std::string table = parent->myNodeQdtPathName1();
    const std::string stored = project + "/" + std::filesystem::path(table).filename().string();
    savedData(table, c.saved ? c.saved : "");
    if (!c.saved) std::filesystem::remove(stored);
    if (!c.placeholder) std::filesystem::remove(table);
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(table);
    parent->setMyResult(1, r);
    messages.clear();
    bool ran = false;
    EXPECT_EQ(execution::runWholeOrNone(*child, [&] { return ran = true; }), c.told.empty());
    EXPECT_EQ(ran, c.told.empty());
    if (c.told.empty()) {
      EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
    } else {
      EXPECT_EQ(messages, std::vector<std::string>{"「t600」の結果を開けません：「" + stored + "」" + c.told[0]});
    }
  }
}

// A child's run takes its parent's saved table as a link (no room taken);
// the parent's own run then writes into a copy of its own, never into the
// saved file through the link.
TEST_F(WholeRunTest, AParentsSavedTableIsLinkedForAChildAndCopiedForItsOwnRun) {
  reopenFromProject();
  qelNode* parent = make(10, "元");
  qelNode* child = make(10, "抽出");
  ASSERT_TRUE(link(child, parent));
  const std::string table = parent->myNodeQdtPathName1();
  savedData(table, "the parent's table");
  const auto saved = projectFiles();
  EXPECT_TRUE(execution::runWholeOrNone(*child, [] { return true; }));
  EXPECT_EQ(readFile(table), "the parent's table");
  EXPECT_EQ(std::filesystem::hard_link_count(table), 2u);
  EXPECT_TRUE(execution::runWholeOrNone(*parent, [&] {
    std::ofstream(table, std::ios::binary | std::ios::in | std::ios::out) << "rewritten in place";
    return true;
  }));
  EXPECT_EQ(std::filesystem::hard_link_count(table), 1u);
  EXPECT_EQ(readFile(table).substr(0, 18), "rewritten in place");
  EXPECT_EQ(projectFiles(), saved);
}

}  // namespace
