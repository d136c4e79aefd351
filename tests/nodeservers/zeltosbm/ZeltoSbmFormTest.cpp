// The model-definition form of ZeltoSbm offscreen: the model file shown and
// applied, the checks of apply, create-icon mode, and its run: a failed
// compile as a status output, a load module that finds no solution, and Stop
// in the run window during a long MIP.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "SbmFixture.h"
#include "framework/gui/runExeForm.h"
#include "nodeservers/zelto/ZeltoModelRun.h"
#include "nodeservers/zelto/gui/ZeltoModelDefineForm.h"

using namespace zeltosbmtest;
using testsupport::readFile;
using testsupport::writeFile;
using ZeltoSbm::ZeltoModelDefineForm;

namespace {

std::string statusText(const std::string& folder) { return readFile(folder + "/status.csv"); }

}  // namespace

TEST(ZeltoSbmForm, ShowsAppliesAndChecksTheModel) {
  SbmEnv env("form");
  const std::string bytes = "var x >= 0;\r\nmaximize z: x;\r\ns.t. c: x <= 1;\r\n";
  const std::string model = env.writeModel("model.sbm", bytes);
  ZeltoModelDefineForm form;
  ASSERT_TRUE(form.formLoad(model));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("SABRELモデル定義"));
  EXPECT_EQ(form.m_TextBox_name->text(), QStringLiteral("model"));
  EXPECT_EQ(form.m_TextBox_bodyDefine->toPlainText().toStdString(), "var x >= 0;\nmaximize z: x;\ns.t. c: x <= 1;");
  // Applying the unchanged text leaves the file as it was, each time.
  form.m_Button_reflect->click();
  form.m_Button_reflect->click();
  EXPECT_EQ(readFile(model), bytes);
  form.m_TextBox_bodyDefine->setPlainText("var y;\nend;");
  form.m_Button_reflect->click();
  EXPECT_EQ(readFile(model), "var y;\r\nend;\r\n");

  // An empty body: the message, the form stays, the file stays.
  form.show();
  form.m_TextBox_bodyDefine->setPlainText("");
  form.m_Button_OK->click();
  EXPECT_EQ(env.boxes.texts(), std::vector<std::string>{"内容定義が入力されていません。"});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(readFile(model), "var y;\r\nend;\r\n");
  // While shown the form does not run.
  zelto::ModelOutputs out;
  EXPECT_FALSE(form.formRun({}, env.dirs.work, out));

  // A narrow window never gives the text box a negative width.
  form.resize(10, 400);
  EXPECT_EQ(form.m_TextBox_bodyDefine->width(), 0);
  form.m_Button_help->click();  // nothing
  form.hide();

  // Create-icon mode: "適用" off; OK checks and closes without a model file.
  ZeltoModelDefineForm create;
  create.formInit("新モデル");
  create.formShowForCreateIcon(100, 200);
  EXPECT_FALSE(create.m_Button_reflect->isEnabled());
  create.m_TextBox_bodyDefine->setPlainText("var z;");
  create.m_Button_OK->click();
  EXPECT_FALSE(create.isVisible());
  EXPECT_TRUE(create.modelFilePath().empty());
  EXPECT_EQ(env.boxes.texts().size(), 1u);

  // A missing model file does not load.
  EXPECT_FALSE(ZeltoModelDefineForm().formLoad(env.models + "/none.sbm"));
}

TEST(ZeltoSbmForm, FailedCompileBecomesTheStatusOutput) {
  struct Case {
    std::string what, mkzelto;  // "" keeps the stand-in's compile command
  };
  const std::vector<Case> cases = {
      {"syntax error", ""},
      {"a module but no status", "#!/bin/sh\nprintf x > m.exe\nexit 0\n"},
  };
  for (const Case& c : cases) {
    SbmEnv env("failed");
    if (!c.mkzelto.empty()) {
      writeFile(env.bin + "/mkzelto.bat", c.mkzelto);
      fs::permissions(env.bin + "/mkzelto.bat", fs::perms::owner_all);
    }
    // What an earlier compile left must not pass this one.
    writeFile(env.bin + "/status.txt", "0\n");
    writeFile(env.bin + "/m.exe", "old module");
    const std::string model = env.writeModel("m.sbm", "var x >= 0;\nmaximize z: x\ns.t. c: x <= 1;\nend;\n");
    ZeltoModelDefineForm form;
    ASSERT_TRUE(form.formLoad(model));
    zelto::ModelOutputs out;
    EXPECT_TRUE(form.formRun({}, env.dirs.work, out)) << c.what;
    const std::string message = "SABRELモデル m のコンパイルに失敗しました。";
    EXPECT_EQ(out.names, std::vector<std::string>{"status"}) << c.what;
    EXPECT_EQ(out.results, std::vector<std::string>{env.dirs.work + "/status.qdt"}) << c.what;
    EXPECT_EQ(statusText(env.dirs.work), "ステータス\r\n" + message + "\r\n") << c.what;
    EXPECT_TRUE(fs::exists(env.dirs.work + "/status.qdt")) << c.what;
    EXPECT_EQ(env.boxes.texts(), std::vector<std::string>{message}) << c.what;
    EXPECT_EQ(env.window->lines, std::vector<std::string>{message}) << c.what;
    EXPECT_FALSE(fs::exists(env.models + "/m.exe")) << c.what;
  }
}

TEST(ZeltoSbmForm, InfeasibleModelFailsVisiblyAndItsStatusArrives) {
  SbmEnv env("infeasible");
  const std::string model = env.writeModel("inf.sbm", "var x >= 0;\nminimize z: x;\ns.t. c: x <= -1;\nend;\n");
  ZeltoModelDefineForm form;
  ASSERT_TRUE(form.formLoad(model));
  zelto::ModelOutputs out;
  ASSERT_TRUE(form.formRun({}, env.dirs.work, out));
  EXPECT_EQ(env.boxes.texts(), std::vector<std::string>{"ZELTO の実行に失敗しました。\r\n"
                                                        "SABRELロードモジュールの返したエラーステータスは 2 です。"});
  ASSERT_FALSE(out.names.empty());
  EXPECT_EQ(out.names[0], "status");
  EXPECT_NE(statusText(env.dirs.work).find("状態,実行不能"), std::string::npos);
  EXPECT_TRUE(fs::exists(env.dirs.work + "/status.qdt"));
}

TEST(ZeltoSbmForm, StopDuringALongMipKeepsTheBestSolution) {
  SbmEnv env("stop");
  const std::string model = env.writeModel("split.sbm", readFile(dataPath("longmip.sbm")));
  ZeltoModelDefineForm form;
  ASSERT_TRUE(form.formLoad(model));
  // Stop is pressed once the run window's progress table shows an incumbent.
  bool pressed = false;
  std::string shownState;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* run = dynamic_cast<runExeForm*>(w);
      if (!run || !run->isVisible() || pressed) continue;
      auto* grid = run->m_MSFlexGrid_progress;
      for (int r = 0; grid->isVisible() && r < grid->rowCount(); ++r) {
        auto* name = grid->item(r, 0);
        auto* value = grid->item(r, 1);
        if (name && name->text() == QStringLiteral("状態") && value) shownState = value->text().toStdString();
        if (name && name->text() == QStringLiteral("目的関数値") && value && value->text() != QStringLiteral("-")) {
          pressed = true;
          run->m_Button_Stop->click();
          return;
        }
      }
    }
  });
  watcher.start(50);
  zelto::ModelOutputs out;
  ASSERT_TRUE(form.formRun({}, env.dirs.work, out));
  watcher.stop();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(shownState, "計算中");
  EXPECT_EQ(out.names, (std::vector<std::string>{"status", "x", "solfile"}));
  const std::string status = statusText(env.dirs.work);
  EXPECT_NE(status.find("状態,中断"), std::string::npos) << status;
  EXPECT_EQ(status.find("目的関数値,-"), std::string::npos) << status;
  EXPECT_TRUE(fs::exists(env.dirs.work + "/x.qdt"));
  EXPECT_NE(readFile(env.dirs.work + "/solfile.txt").find("INTEGER"), std::string::npos);
  // Stopped: no failure box, and the result folder is gone.
  EXPECT_TRUE(env.boxes.texts().empty());
  EXPECT_TRUE(env.foldersLeft().empty());
}
