/*
 * Checks message boxes answered from a script: the responder takes the msgBox calls without being
 * passed to them, hands out its queued answers, then default buttons, and records what was shown.
 */
#include <gtest/gtest.h>

#include "platform/MsgBox.h"

using namespace platform;

TEST(MsgBox, ScriptedResponderRecordsAndAnswers) {
  ScriptedMsgBox box;
  box.answer(vbNo);
  EXPECT_EQ(msgBox("保存しますか？", vbYesNoCancel + vbQuestion, "Kobix Studio"), vbNo);
  // Empty queue: the default button.
  EXPECT_EQ(msgBox("second", vbYesNo + vbDefaultButton2), vbNo);
  EXPECT_EQ(msgBox("third"), vbOK);
  ASSERT_EQ(box.shown().size(), 3u);
  EXPECT_EQ(box.shown()[0].text, "保存しますか？");
  EXPECT_EQ(box.shown()[0].title, "Kobix Studio");
  EXPECT_EQ(box.texts()[2], "third");
}

TEST(MsgBox, DefaultButtons) {
  EXPECT_EQ(defaultButton(vbOKCancel), vbOK);
  // The flag counts the buttons in their order, OK then Cancel.
  EXPECT_EQ(defaultButton(vbOKCancel + vbDefaultButton2), vbCancel);
  EXPECT_EQ(defaultButton(vbYesNoCancel + vbDefaultButton3), vbCancel);
  EXPECT_EQ(defaultButton(vbAbortRetryIgnore + vbDefaultButton2), vbRetry);
}
