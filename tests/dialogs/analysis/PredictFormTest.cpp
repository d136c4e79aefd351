// The prediction dialog offscreen: binding its inputs (messages of inputs
// that do not fit), the mode and option boxes, the ensemble checks, the
// "##予測" parameter files and the restore of saved files.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <fstream>

#include "FormFixture.h"
#include "dialogs/analysis/PredictFrm.h"
#include "model/NodeServices.h"
#include "tests/support/WidgetFit.h"

using namespace preptest;
using predictdlg::Mode;
using predictdlg::PredictInput;

namespace {

// Builds a prediction form over model and data inputs faked as small files and checks what it
// accepts, shows and writes. The helpers write an info file for each model and register its
// training columns in a map, which the form's setup reads through a callback instead of opening a
// table. Loading then either fills the widgets or leaves a message in the fixture's list. The
// parameter file goes to the path handed over at loading, which is also where saved settings are
// restored from, so a test that wants a restore has to write that file before it loads.
class PredictFormTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    nodeServices().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    infoPath = root + "/qelNode9.out1.ifo";
    node.name = "qelNode9.予測";
    node.renumberKeyOnlyFromSaveProc(9);
    node.setCaptionN("予測1");
    form = std::make_unique<PredictFrm>();
    form->myQelnode = &node;
    // The training tables beside the models: three columns, then the classes.
    form->setup().tableColumns = [this](const std::string& path) -> std::optional<std::vector<std::string>> {
      auto it = tables.find(path);
      // An unknown path means there is no training table; clearing the map is how a test gets a
      // model without class names.
      if (it == tables.end()) return std::nullopt;
      return it->second;
    };
  }
  void TearDown() override {
    // The form holds a pointer to the fixture's node, so it is destroyed while the base fixture is
    // still set up.
    form.reset();
    // The handler captures this fixture and would outlive it in the shared services if it were not
    // taken out here.
    nodeServices().prtMessage = nullptr;
    FormFixture::TearDown();
  }

  std::string write(const std::string& name, const std::vector<std::string>& lines) {
    const std::string p = root + "/" + name;
    std::ofstream out(p, std::ios::binary);
    // Binary mode keeps the CRLF exactly as written, and an empty list of lines leaves a file of
    // zero bytes.
    for (const auto& l : lines) out << l << "\r\n";
    return p;
  }
  // A learner's model node: info file naming the target and type code.
  PredictInput model(const std::string& key, const std::string& kind, const std::string& target = "region",
                     const std::string& code = "1") {
    PredictInput in;
    in.isModel = true;
    in.kind = kind;
    in.caption = "モデル" + key;
    // The last line joins the target's name and its type code: "region,1" loads as 判別, while
    // "sales,3" loads as 回帰.
    in.infoPath = write("qelNode" + key + ".out1.ifo", {"##KNN", "function=KNN", "key=" + key, "icon_name=m",
                                                        "memo=", "目的変数=" + target + "," + code});
    in.modelPath = root + "/qelNode" + key + ".out1.mod";
    // The table shares the model file's path up to the extension. Its first three columns are the
    // target, the prediction and the confidence, and the names from the fourth on are the classes,
    // here east and west.
    tables[root + "/qelNode" + key + ".out1.qdt"] = {"region", "予測値", "確信度", "east", "west"};
    return in;
  }
  PredictInput ensemble(const std::string& key, const std::string& kind, int members) {
    PredictInput in = model(key, kind);
    // This replaces the info file that model() has just written under the same key. The target
    // line has no type code here, the input line names region with 1, and the line built from the
    // kind gives the number of member models, which becomes the upper limit of the count box.
    write("qelNode" + key + ".out1.ifo", {"##" + kind, "function=" + kind, "key=" + key, "icon_name=m", "memo=",
                                          "目的変数=region", kind + ".モデル数=" + std::to_string(members),
                                          "input=id,2,region,1"});
    return in;
  }
  PredictInput dataInput() {
    PredictInput in;
    in.result = &input;
    in.dataPath = root + "/data.qdt";
    return in;
  }
  bool load(const std::vector<PredictInput>& inputs, bool parflg = false) {
    return form->loadInputs(inputs, infoPath, parflg);
  }
  // The parameter file after its "##予測" line and four header lines.
  std::string body() {
    std::string t = readFile(infoPath);
    size_t at = 0;
    // Each step moves past one CRLF, so the file must hold at least five line ends.
    for (int i = 0; i < 5; ++i) at = t.find("\r\n", at) + 2;
    return t.substr(at);
  }

  std::unique_ptr<PredictFrm> form;
  std::map<std::string, std::vector<std::string>> tables;
};

TEST_F(PredictFormTest, InputsThatDoNotFitAreRefusedWithTheirMessages) {
  // Neither data input has a label, so the general message stands alone, without the second one
  // that lists the data by name.
  EXPECT_FALSE(load({model("4", "kNN"), dataInput(), dataInput()}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "予測への入力は，\"「モデル(複数可)」+「データ」\" にして下さい．");

  // Named as the matching grid names them, the data inputs are listed with
  // the way to drop the one not to predict.
  messages.clear();
  PredictInput learnPart = dataInput(), testPart = dataInput();
  learnPart.label = "分割(1).学習用Data";
  testPart.label = "分割(1).検証用Data";
  EXPECT_FALSE(load({learnPart, testPart, model("4", "kNN")}));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "予測への入力は，\"「モデル(複数可)」+「データ」\" にして下さい．",
                          "予測対象データが複数入力されています：「分割(1).学習用Data」，「分割(1).検証用Data」。"
                          "入出力マッチングで予測しないデータの行を選び、Delete キーで削除して下さい。"}));

  messages.clear();
  EXPECT_FALSE(load({model("4", "kNN")}));
  EXPECT_EQ(messages, std::vector<std::string>{"予測への入力は，\"「モデル(複数可)」+「データ」\" にして下さい．"});

  messages.clear();
  PredictInput noResult = dataInput();
  noResult.result = nullptr;
  EXPECT_FALSE(load({model("4", "kNN"), noResult}));
  EXPECT_EQ(messages, std::vector<std::string>{"予測対象データを取得できませんでした。"});

  // A data file that cannot be read (an empty file, as a saved project's
  // placeholder is when nothing stands for it) is said so.
  messages.clear();
  NodeIOData emptyFile;
  emptyFile.setQdtPathName(write("empty.qdt", {}));
  PredictInput unreadableData = dataInput();
  unreadableData.result = &emptyFile;
  unreadableData.dataPath = emptyFile.getQdtPathName();
  EXPECT_FALSE(load({model("4", "kNN"), unreadableData}));
  EXPECT_EQ(messages, std::vector<std::string>{"予測対象データを取得できませんでした。"});

  messages.clear();
  // The second model's target is "name" while the first one's is "region"; both have type code 1.
  EXPECT_FALSE(load({model("4", "kNN"), model("5", "SVM", "name"), dataInput()}));
  EXPECT_EQ(messages, std::vector<std::string>{"予測:複数モデルの目的変数名、タイプが一致しません"});

  messages.clear();
  // Here the targets agree and the type codes differ, 1 against 3. The same message covers both
  // kinds of mismatch.
  EXPECT_FALSE(load({model("4", "kNN"), model("5", "SVM", "region", "3"), dataInput()}));
  EXPECT_EQ(messages, std::vector<std::string>{"予測:複数モデルの目的変数名、タイプが一致しません"});

  messages.clear();
  PredictInput unreadable = model("6", "");  // a "Model Data" whose kind cannot be read
  EXPECT_FALSE(load({unreadable, dataInput()}));
  EXPECT_EQ(messages, std::vector<std::string>{"予測1: 分類モデルを開けません"});

  messages.clear();
  PredictInput noInfo = model("7", "kNN");
  // model() has already written the info file, so it is removed to leave an input whose path leads
  // nowhere. The message names the model's kind, whereas the one for an unreadable kind names the
  // node's caption.
  std::filesystem::remove(noInfo.infoPath);
  EXPECT_FALSE(load({noInfo, dataInput()}));
  EXPECT_EQ(messages, std::vector<std::string>{"予測:モデル(kNN)を開けません"});
}

TEST_F(PredictFormTest, AddOnModelParentsAreNotDataInputs) {
  PredictInput bayes = model("4", "Naive Bayes");
  // The flag says this is no model, yet the parent name makes the form count it as one. Taken as
  // data it would be a second data input, and the load would be refused.
  bayes.isModel = false;
  bayes.parentName = "IndepBayes.clsStart";
  ASSERT_TRUE(load({bayes, dataInput()}));
  EXPECT_EQ(form->setup().models.size(), 1u);
  EXPECT_EQ(form->Label2->text().toStdString(), "Naive Bayes");
}

TEST_F(PredictFormTest, TheTargetTypeDecidesTheModesAndLabels) {
  ASSERT_TRUE(load({model("4", "kNN", "sales", "3"), dataInput()}));
  EXPECT_EQ(form->Label5->text().toStdString(), "回帰");
  EXPECT_EQ(form->Label4->text().toStdString(), "sales");
  EXPECT_TRUE(form->Option3->isHidden());
  EXPECT_TRUE(form->Option1->isChecked());
  EXPECT_FALSE(form->Check1->isChecked());

  // The same form is loaded a second time, so what the regression model hid has to come back:
  // Option3 is visible again for a class target.
  ASSERT_TRUE(load({model("4", "kNN"), model("5", "Decision Tree"), model("8", "SVM"), dataInput()}));
  EXPECT_EQ(form->Label5->text().toStdString(), "判別");
  EXPECT_EQ(form->Label2->text().toStdString(), "複数モデル(3)");
  EXPECT_FALSE(form->Option3->isHidden());
  EXPECT_FALSE(form->Frame4->isHidden());
  EXPECT_TRUE(form->FrameEnsembleMethod->isHidden());
  EXPECT_TRUE(form->Check2->isChecked());
}

TEST_F(PredictFormTest, ModeAndTreeOptionsExcludeEachOther) {
  ASSERT_TRUE(load({model("5", "Decision Tree"), dataInput()}));
  form->Option2->setChecked(true);
  // The click handler is called by hand after the button is set, with the mode that belongs to
  // that button.
  form->optionClick(Mode::Validate);
  EXPECT_TRUE(form->Option2->isChecked());
  EXPECT_FALSE(form->Option1->isChecked());
  // The cases run in order on one form, each starting from the state the one before left. Check2
  // is on after loading; box 3 turns it off, box 4 turns off 3, box 2 turns off 4, and clearing
  // box 2 leaves none checked.
  struct Case {
    int box;
    bool checked;
    bool c2, c3, c4;
  };
  // Checking one clears the others; clearing one leaves the rest as they are.
  for (const Case& c : {Case{3, true, false, true, false}, Case{4, true, false, false, true},
                        Case{2, true, true, false, false}, Case{2, false, false, false, false}}) {
    QCheckBox* b = c.box == 2 ? form->Check2 : c.box == 3 ? form->Check3 : form->Check4;
    b->setChecked(c.checked);
    // The box has to hold its new state before this call, which settles the other two from it.
    form->treeOptionClick(c.box);
    EXPECT_EQ(form->Check2->isChecked(), c.c2) << c.box;
    EXPECT_EQ(form->Check3->isChecked(), c.c3) << c.box;
    EXPECT_EQ(form->Check4->isChecked(), c.c4) << c.box;
  }
}

TEST_F(PredictFormTest, EnsembleModelCountAndThresholdChecks) {
  ASSERT_TRUE(load({ensemble("4", "Boosting", 10), dataInput()}));
  EXPECT_FALSE(form->FrameEnsembleMethod->isHidden());
  EXPECT_EQ(form->FrameEnsembleMethod->title().toStdString(), "Boostingオプション");
  EXPECT_EQ(form->LabelEnsembleMethodModelNum->text().toStdString(), "使用モデル数 (最大 10)");
  EXPECT_EQ(form->TextEnsembleMethodModelNum->text().toStdString(), "10");
  EXPECT_FALSE(form->TextEnsembleMethodThreshold->isHidden());  // two classes
  EXPECT_EQ(form->VScrollEnsembleMethodModelNum->minimum(), 1);
  EXPECT_EQ(form->VScrollEnsembleMethodModelNum->maximum(), 10);
  // The scroll bar runs opposite to the count: the text is minimum + maximum - value, here 1 + 10
  // - 3 = 8.
  form->VScrollEnsembleMethodModelNum->setValue(3);
  EXPECT_EQ(form->TextEnsembleMethodModelNum->text().toStdString(), "8");

  const std::string countMessage = "使用モデル数は1～10の整数を指定してください.";
  struct Case {
    const char* count;
    const char* threshold;
    std::string message;
  };
  // Both ends of the range, 1 and 10, pass; 0 and 11 lie just outside it, and 2.5 is refused as no
  // integer although it lies within.
  for (const Case& c : {Case{"1", "0", ""}, Case{"10", "0.5", ""}, Case{"0", "0", countMessage},
                        Case{"11", "0", countMessage}, Case{"2.5", "0", countMessage},
                        Case{"abc", "0", countMessage}, Case{"3", "x", "判別閾値には実数を指定してください."}}) {
    form->TextEnsembleMethodModelNum->setText(c.count);
    form->TextEnsembleMethodThreshold->setText(c.threshold);
    // The check is made on the setup's own texts, so they are filled directly, beside the boxes.
    form->setup().modelNumText = c.count;
    form->setup().thresholdText = c.threshold;
    EXPECT_EQ(form->setup().checkEnsembleOptions(), c.message) << c.count << " " << c.threshold;
  }

  // The threshold is checked also while it is hidden (three classes).
  PredictInput bagging = ensemble("4", "Bagging", 10);
  // This must follow ensemble(), which registers the two-class table for the same key and would
  // overwrite the third class.
  tables[root + "/qelNode4.out1.qdt"] = {"region", "予測値", "確信度", "east", "west", "north"};
  ASSERT_TRUE(load({bagging, dataInput()}));
  EXPECT_EQ(form->FrameEnsembleMethod->title().toStdString(), "Baggingオプション");
  EXPECT_TRUE(form->TextEnsembleMethodThreshold->isHidden());
  form->TextEnsembleMethodThreshold->setText("x");
  // The run stops at the option check, and the text arrives in a message box, not in the message
  // list used for refused inputs.
  EXPECT_FALSE(form->run(false));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"判別閾値には実数を指定してください."});
}

TEST_F(PredictFormTest, EnsembleWithoutTrainingTableHidesTheThreshold) {
  PredictInput m = ensemble("4", "BoostVote.clsStart", 5);
  // The tables are cleared after ensemble() has registered one, so the load finds no class names
  // to count.
  tables.clear();
  // The header names Boosting while the count line is keyed by the kind, BoostVote.clsStart, so
  // the two names differ within one file.
  write("qelNode4.out1.ifo", {"##Boosting", "function=Boosting", "key=4", "icon_name=m", "memo=", "目的変数=region",
                              "BoostVote.clsStart.モデル数=5", "input=id,2,region,1"});
  ASSERT_TRUE(load({m, dataInput()}));
  EXPECT_TRUE(form->TextEnsembleMethodThreshold->isHidden());
  form->setup().writeParameterFile(&node, m.kind, m.modelPath);
  // With no training table there are no class names to write, so the line is left out instead of
  // standing empty.
  EXPECT_EQ(readFile(infoPath).find("出力クラス名"), std::string::npos);
}

TEST_F(PredictFormTest, ParameterOnlyHidesAndClosingUnrunWritesTheCancelRecord) {
  ASSERT_TRUE(load({model("4", "kNN"), dataInput()}, true));
  form->show();
  // With the parameter-only argument the call hides the window and returns false without marking a
  // successful run, so the close further down still counts as one without a run.
  EXPECT_FALSE(form->run(true));
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->run_succ);
  form->show();
  form->close();
  // Twelve characters take in the name, the comma and the code 2, which sets this record apart
  // from the 0 of a finished run.
  EXPECT_EQ(readFile(resultFile()).substr(0, 12), "Prediction,2");
}

TEST_F(PredictFormTest, ParameterFilesPerModelAndForTheNode) {
  ASSERT_TRUE(load({model("4", "kNN"), model("5", "Decision Tree"), model("8", "SVM"), dataInput()}));
  auto& s = form->setup();
  s.mode = Mode::Evaluate;
  s.check1 = true;
  // A kind and a model path ask for the file of that single model; two empty strings, further
  // down, ask for the node's own file.
  s.writeParameterFile(&node, "kNN", root + "/qelNode4.out1.mod");
  // The length is in bytes: two for the hash signs, six for the two characters in UTF-8 and two
  // for the line end.
  EXPECT_EQ(readFile(infoPath).substr(0, 10), "##予測\r\n");
  // The mode is Evaluate and the output option is on, yet a single model's file says 検証 and NO.
  // The node's file, written last, carries the user's own choices, 評価 and YES.
  EXPECT_EQ(body(), "モデルタイプ=判別\r\n目的変数名=region\r\n予測オプション=検証\r\n出力オプション=NO\r\n"
                    "出力クラス名=east,west\r\n欠損値対処方法=判定不能\r\ninput_qdt_file=" +
                        root + "/data.qdt\r\ninput_mod_file=" + root + "/qelNode4.out1.mod\r\nmax_memory=512\r\n");
  s.setTreeOption(4, true);
  s.writeParameterFile(&node, "Decision Tree", root + "/qelNode5.out1.mod");
  // Unlike the kNN file, the tree's has no class-name line, and its way of handling missing values
  // comes from tree option 4.
  EXPECT_EQ(body(), "モデルタイプ=判別\r\n目的変数名=region\r\n予測オプション=検証\r\n出力オプション=NO\r\n"
                    "欠損値対処方法=子ノードによる予測\r\ninput_qdt_file=" +
                        root + "/data.qdt\r\ninput_mod_file=" + root + "/qelNode5.out1.mod\r\nmax_memory=512\r\n");
  s.setTreeOption(4, false);
  s.writeParameterFile(&node, "", "");
  // The node's file numbers the model files from 1 in input order after giving their count, and
  // has no line for missing values.
  EXPECT_EQ(body(), "モデルタイプ=判別\r\n目的変数名=region\r\n予測オプション=評価\r\n出力オプション=YES\r\n"
                    "input_qdt_file=" + root + "/data.qdt\r\nモデル数=3\r\ninput_mod_file1=" + root +
                        "/qelNode4.out1.mod\r\ninput_mod_file2=" + root + "/qelNode5.out1.mod\r\ninput_mod_file3=" +
                        root + "/qelNode8.out1.mod\r\nmax_memory=512\r\n");
}

TEST_F(PredictFormTest, SingleBoostingModelWritesItsCountAndThreshold) {
  PredictInput m = ensemble("4", "Boosting", 5);
  ASSERT_TRUE(load({m, dataInput()}));
  auto& s = form->setup();
  s.modelNumText = "3";
  s.thresholdText = "0.6";
  s.mode = Mode::Predict;
  s.writeParameterFile(&node, "Boosting", m.modelPath);
  EXPECT_EQ(body(), "モデルタイプ=判別\r\n目的変数名=region\r\n予測オプション=予測\r\n出力オプション=NO\r\n"
                    "出力クラス名=east,west\r\n欠損値対処方法=中間ノードでの予測\r\n使用モデル数=3\r\n判別閾値=0.6\r\n"
                    "input_qdt_file=" + root + "/data.qdt\r\ninput_mod_file=" + m.modelPath + "\r\nmax_memory=512\r\n");
  // The node's file replaces the model's at the same path, so this is the one the second form
  // reads below. Its way of handling missing values differs from the model's, while the count and
  // the threshold are the same.
  s.writeParameterFile(&node, "", "");
  EXPECT_NE(body().find("欠損値対処方法=判定不能\r\n使用モデル数=3\r\n判別閾値=0.6\r\n"), std::string::npos);

  // Reloading restores the saved entries; a count out of range falls back.
  PredictFrm again;
  again.myQelnode = &node;
  // The second form has a setup of its own, so it needs the table callback too, or it would not
  // get the fixture's class columns.
  again.setup().tableColumns = form->setup().tableColumns;
  ASSERT_TRUE(again.loadInputs({m, dataInput()}, infoPath, false));
  EXPECT_TRUE(again.Option1->isChecked());
  EXPECT_EQ(again.TextEnsembleMethodModelNum->text().toStdString(), "3");
  // With five models the reversed scale gives 1 + 5 - 3 = 3, so here the text and the bar show the
  // same number.
  EXPECT_EQ(again.VScrollEnsembleMethodModelNum->value(), 3);
  EXPECT_EQ(again.TextEnsembleMethodThreshold->text().toStdString(), "0.6");
}

TEST_F(PredictFormTest, SavedFileOfAnotherTargetIsNotRestored) {
  // The saved target "other" does not match the model's "region", so neither the saved mode nor
  // the output option is taken over.
  write("qelNode9.out1.ifo", {"##予測", "function=予測", "key=9", "icon_name=p", "memo=", "モデルタイプ=判別",
                              "目的変数名=other", "予測オプション=検証", "出力オプション=YES"});
  ASSERT_TRUE(load({model("4", "kNN"), dataInput()}));
  EXPECT_TRUE(form->Option1->isChecked());
  EXPECT_FALSE(form->Check1->isChecked());
  // The same settings under the matching target are restored, and the line for missing values
  // selects Check3 in place of Check2.
  write("qelNode9.out1.ifo", {"##予測", "function=予測", "key=9", "icon_name=p", "memo=", "モデルタイプ=判別",
                              "目的変数名=region", "予測オプション=検証", "出力オプション=YES",
                              "欠損値対処方法=中間ノードでの予測"});
  ASSERT_TRUE(load({model("4", "kNN"), dataInput()}));
  EXPECT_TRUE(form->Option2->isChecked());
  EXPECT_TRUE(form->Check1->isChecked());
  EXPECT_TRUE(form->Check3->isChecked());
  EXPECT_FALSE(form->Check2->isChecked());
}

TEST_F(PredictFormTest, OlderPositionalFileRestoresModeAndOutputOption) {
  ASSERT_TRUE(load({model("4", "kNN"), dataInput()}));
  form->setup().restorePositional(std::string(PREDICT_TEST_DATA) + "/positional.par");
  EXPECT_EQ(form->setup().mode, Mode::Evaluate);
  EXPECT_TRUE(form->setup().check1);
  // A file that ends early keeps what was read.
  const std::string cut = write("cut.par", {"0", "0", "予測"});
  // The first restore switched this on. It is cleared by hand because the cut file ends after its
  // mode line, so the value must stay as set here.
  form->setup().check1 = false;
  form->setup().restorePositional(cut);
  EXPECT_EQ(form->setup().mode, Mode::Predict);
  EXPECT_FALSE(form->setup().check1);
}

}  // namespace

TEST_F(PredictFormTest, TheWindowShowsItsWholeContent) {
  // The check is about Japanese text fitting its widgets, which depends on the glyph widths of a
  // real font.
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  plugintest::Rows rows = {{"1", "はい"}, {"2", "いいえ"}};
  NodeIOData japanese;
  japanese.setDataSheetP(server->addSheet(plugintest::makeSheet({"顧客番号", "今期の購入区分"}, {2, 1}, rows)));
  PredictInput data = dataInput();
  data.result = &japanese;
  struct Case {
    std::string name;
    std::vector<PredictInput> inputs;
  };
  // The helpers write their files while this list is built, before any case is loaded. Each model
  // therefore needs a key of its own across the cases, as a repeated key would overwrite the info
  // file of an earlier one.
  const std::vector<Case> cases = {
      {"models", {model("4", "kNN", "今期の購入区分"), model("8", "SVM", "今期の購入区分"), data}},
      {"tree", {model("6", "kNN"), model("5", "Decision Tree"), dataInput()}},
      {"boosting", {ensemble("7", "Boosting", 10), dataInput()}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load(c.inputs)) << c.name << ": " << ::testing::PrintToString(messages);
    const auto faults = testsupport::showAndCheck(form.get(), "predict-" + c.name);
    EXPECT_TRUE(faults.empty()) << c.name << ":\n" << testsupport::lines(faults);
    form->hide();
  }
}
