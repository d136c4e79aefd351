// Error reporting: the application error, boxes styled by level, the log
// lines, and printing to the workbench's message window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bnengine/com/MessageTable.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/modCVError.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/automation/Dispatch.h"
#include "tests/support/ScratchFiles.h"

using namespace cvmodule;

namespace {

// Plays the host's message window: it answers prtMessage, which is called by name, and keeps the
// first argument of each call.
class MessageWindow : public automation::Dispatch {
 public:
  std::vector<std::string> printed;
  MessageWindow() {
    method("prtMessage", [this](automation::Args& a) {
      printed.push_back(a[0].toString());
      return automation::Variant();
    });
  }
};

// The logger is made once, so the tests of this suite share one log file; they compare its last
// lines or its growth and not the whole log. Message boxes are caught by boxes_, which is new in
// each test.
class Errors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The home folder has to be set before the logger is first asked for, so that the log lands in
    // the scratch folder.
    setHomePath(testsupport::freshFolder("errhome"));
    modSingleton::getLogger();  // made once, in the scratch home
  }
  // hostMsgWindow hands out a reference to shared state; a window left there would take messages
  // that a later test expects in a box.
  void TearDown() override { modCVError::hostMsgWindow().reset(); }
  std::vector<std::string> logLines() {
    return platform::splitLines(testsupport::readFile(modSingleton::getLogger().logPath()));
  }
  platform::ScriptedMsgBox boxes_;
};

// Cuts off everything up to the first "] ". Without that mark find gives npos, and npos + 2 wraps
// to 1, so just the first character would go.
std::string afterStamp(const std::string& line) { return line.substr(line.find("] ") + 2); }

}  // namespace

// Raising stores the error. The first showErrInfo shows the stored one at level 2 and clears the
// store; the second falls back to the exception being handled and shows it as fatal, so it has to
// be called inside the catch block.
TEST_F(Errors, RaisedMessageShowsByLevelThenAsOwnError) {
  const size_t before = logLines().size();
  try {
    modCVError::raiseAppError(2, "数値を入力してください", "");
  } catch (const AppError& e) {
    EXPECT_EQ(e.number(), -2147156503);
    EXPECT_EQ(e.level(), 2);
    modCVError::showErrInfo();
    EXPECT_EQ(modCVError::lastLevel(), 0);
    EXPECT_EQ(modCVError::lastDescription(), "");
    modCVError::showErrInfo();  // nothing stored: the handled error's own text
  }
  ASSERT_EQ(boxes_.shown().size(), 2u);
  EXPECT_EQ(boxes_.shown()[0].text, "数値を入力してください");
  EXPECT_EQ(boxes_.shown()[0].style, platform::vbExclamation);
  EXPECT_EQ(boxes_.shown()[0].title, "corvane module");
  EXPECT_EQ(boxes_.shown()[1].text, "数値を入力してください");
  EXPECT_EQ(boxes_.shown()[1].style, platform::vbCritical);
  const auto lines = logLines();
  ASSERT_EQ(lines.size(), before + 2);
  EXPECT_EQ(afterStamp(lines[before]), "Warning: 数値を入力してください");
  EXPECT_EQ(afterStamp(lines[before + 1]), "Fatal: 数値を入力してください");
}

// The level sets the box style and the log word separately: 3 and 4 both show no icon but log as
// Error and Fatal, while 0 and 4 share the word Fatal and differ in style.
TEST_F(Errors, LevelsStyleBoxesAndLogLines) {
  struct Case {
    int32_t level;
    int style;
    std::string logName;
  };
  const std::vector<Case> cases = {
      {0, platform::vbCritical, "Fatal"},      {1, platform::vbInformation, "Info"},
      {2, platform::vbExclamation, "Warning"}, {3, 0, "Error"},
      {4, 0, "Fatal"},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    modCVError::showMessage(c.level, "D", "S");
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "S: D");
    EXPECT_EQ(boxes_.shown()[0].style, c.style) << c.level;
    EXPECT_EQ(afterStamp(logLines().back()), c.logName + ": S: D");
  }
  boxes_.clear();
  modCVError::showMessage(9, "D", "");  // any other level: no icon, a Debug line (filtered)
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].style, 0);
  EXPECT_EQ(boxes_.shown()[0].text, "D");
}

// An engine message is translated for the box, with the source put in front. The log gets two
// lines, the translated text and then the English original.
TEST_F(Errors, EngineTextsShowInJapaneseAndGoToTheLogAsTheyAre) {
  const struct {
    std::string engine;
    std::string shown;
  } cases[] = {
      {cvapi::formatMessage(cvapi::kMsgNodeNameExists, {"血圧"}), "ノード名 血圧 は既に存在します。"},
      {cvapi::formatMessage(cvapi::kMsgLinkExists, {"A", "B"}), "ノード A からノード B へのリンクは既に存在します。"},
      {cvapi::formatMessage(cvapi::kMsgNodeNotFound, {"x.y", "net"}), "ノード x.y はネットワーク net にありません。"},
      {cvapi::formatMessage(cvapi::kMsgNetworkHasCycle), "ノードを順序付けできません。ネットワークに巡回があります。"},
      {"cannot read input file.", "入力ファイルを読み込めません。"},
      {"Type mismatch", "型が一致しません。"},
      {"cannot XML parse /w/a (1).xml.", "ファイル /w/a (1).xml を XML として読み込めません。"},
      {"[MSSM] network has cycle. not DAG.", "ネットワークに巡回があります。"},
      {"Node \"either\"'s CPT table row 2 sums to 1.1, not 1.",
       "ノード \"either\" の CPT 表の 2 行目の合計が 1.1 で、1 になっていません。"},
      {"value 1.5 is not a probability.", "値 1.5 は確率ではありません。"},
      {"network has a cycle through node \"B\".", "ノード \"B\" を通る巡回がネットワークにあります。"},
      {"Node \"lung\" has no CPT table.", "ノード \"lung\" に CPT 表がありません。"},
      {"VARIABLE \"smoke\" has the state \"yes\" twice.", "ノード \"smoke\" に状態名 \"yes\" が重複しています。"},
      {"a clique table of exact inference would exceed the memory budget.",
       "厳密推論のクリーク表がメモリーの上限を超えます。"},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    try {
      throw EngineError(-2147467259, c.engine, "CVAPI");
    } catch (...) {
      modCVError::showErrInfo();
    }
    ASSERT_EQ(boxes_.shown().size(), 1u) << c.engine;
    EXPECT_EQ(boxes_.shown()[0].text, "CVAPI: " + c.shown) << c.engine;
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(afterStamp(lines[lines.size() - 2]), "Fatal: CVAPI: " + c.shown);
    EXPECT_EQ(afterStamp(lines.back()), "Fatal: CVAPI: " + c.engine);
  }
  // The module's own texts, and texts that only look alike, stay as they are.
  for (const std::string own : {"数値を入力してください", "cannot read input file", "node name A already exists"}) {
    // The two English texts lack the full stop that ends the engine's messages, so they do not
    // match and are not translated; an untranslated text makes one log line, not two.
    boxes_.clear();
    const size_t before = logLines().size();
    modCVError::showMessage(2, own, "");
    EXPECT_EQ(boxes_.shown()[0].text, own);
    EXPECT_EQ(logLines().size(), before + 1) << own;
  }
}

// The first error is caught but never shown, so it stays stored. Raising again with an empty
// description throws that one: its text, source and level 2 win over the level 3 and the source
// given the second time.
TEST_F(Errors, EmptyDescriptionRaisesWhatIsStored) {
  try {
    modCVError::raiseAppError(2, "first", "Src");
  } catch (const AppError&) {
  }
  try {
    modCVError::raiseAppError(3, "", "other");
  } catch (const AppError& e) {
    EXPECT_EQ(e.description(), "first");
    EXPECT_EQ(e.source(), "Src");
    EXPECT_EQ(e.level(), 2);
    modCVError::showErrInfo();
  }
  EXPECT_EQ(boxes_.shown().back().text, "Src: first");
}

// A standard exception brings no level or source of its own, so the box has the bare text and the
// critical style.
TEST_F(Errors, OtherRunTimeErrorsShowAsFatal) {
  try {
    throw std::runtime_error("disk full");
  } catch (...) {
    modCVError::saveErrInfo();
    EXPECT_EQ(modCVError::savedErrInfo().description, "disk full");
    modCVError::showErrInfo();
  }
  EXPECT_EQ(boxes_.shown().back().text, "disk full");
  EXPECT_EQ(boxes_.shown().back().style, platform::vbCritical);
}

// Printing goes to the window when one is set and then opens no box; without one the error is
// shown in a box styled by its level, here 1 for information.
TEST_F(Errors, PrintToHostWindow) {
  auto window = std::make_shared<MessageWindow>();
  modCVError::hostMsgWindow() = window;
  try {
    modCVError::raiseAppError(2, "to host", "Src");
  } catch (...) {
    modCVError::printErrToHost();
  }
  EXPECT_EQ(window->printed, std::vector<std::string>{"to host"});  // no source
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(modCVError::lastDescription(), "");

  modCVError::hostMsgWindow().reset();  // without a host: shown as a box
  try {
    modCVError::raiseAppError(1, "no host", "");
  } catch (...) {
    modCVError::printErrToHost();
  }
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "no host");
  EXPECT_EQ(boxes_.shown()[0].style, platform::vbInformation);
}

TEST(EngineTexts, RefusalsOfTheLearningLibraryAreShownInJapanese) {
  // The engine's English text as the learning library's code and texts fill
  // it, and what the module shows; the CSV refusals read as the workbench's
  // table import words them.
  const std::string file = "/data/売上, 2024.csv";
  platform::CsvWidthCheck ragged;
  ragged.width = 3;
  ragged.firstLine = 7;
  ragged.firstFields = 2;
  ragged.ragged = 4;
  const struct {
    std::string english;
    std::string shown;
  } cases[] = {
      {cvapi::formatMessage(710, {"顧客ID", "65535"}),
       "データの列「顧客ID」の値の種類が 65535 を超えています。1列に使える値は 65535 種類までです"},
      {cvapi::formatMessage(711, {"地域", file}),
       "データファイル「" + file + "」に列名「地域」が複数あります。列名が重複しないようにしてください"},
      {cvapi::formatMessage(712, {file, "7", "2", "3", "3"}), platform::csvRaggedText(file, ragged)},
      {cvapi::formatMessage(713, {file, "12"}),
       platform::csvErrorText(file, 12,
                              "引用符（\"）で囲んだ値が閉じられていないか、閉じた後に区切りのカンマ以外の文字があります")},
      // Any other engine text is shown as it is.
      {"constraint conditions are invalid.", "constraint conditions are invalid."},
      {"column x holds more than", "column x holds more than"},
  };
  // The file name holds a comma and a space, which must come through the translation unchanged.
  for (const auto& c : cases) EXPECT_EQ(cvmodule::moduleTextOfEngine(c.english), c.shown) << c.english;
  EXPECT_EQ(platform::csvRaggedText(file, ragged),
            "ファイル「" + file + "」の7行目ほか3行：項目の数が2個で、1行目（列名）の3個と違います。データを取り込めません。");
}
