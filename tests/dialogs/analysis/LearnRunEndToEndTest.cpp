// kNN and SVM nodes on iris end to end: the dialog writes its parameter file
// and starts the learning export through the progress window and the
// node-run server double; the run leaves the model file and the scored
// table, and the prediction export reproduces the table from the model.
#include <QComboBox>

#include "FormFixture.h"
#include "LearnTables.h"
#include "PluginHarness.h"
#include "dialogs/analysis/LearnForm.h"
#include "framework/DllCallRecord.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;

namespace {

class LearnRunEndToEnd : public FormFixture {
 protected:
  void useTable(const learntest::Table& t) {
    handle = server->addSheet(t.sheet());
    input.setDataSheetP(handle);
  }
  std::string modelFile() const { return infoPath.substr(0, infoPath.size() - 4) + ".mod"; }

  // Runs the dialog with the last column as the target; the scored sheet.
  dslib::DataSheet* runDialog(LearnForm& form, const std::string& fn) {
    form.myQelnode = &node;
    EXPECT_TRUE(form.loadObject(&input, "", infoPath, false));
    form.Combo1->setCurrentIndex(form.Combo1->count() - 1);
    form.Combo1_Click();
    extrun::ModalDriver driver;
    EXPECT_TRUE(form.run(true));
    EXPECT_EQ(server->lastFunName, fn);
    EXPECT_EQ(readFile(resultFile()).substr(0, fn.size() + 2), fn + ",0");
    EXPECT_TRUE(exists(modelFile()));
    return server->sheet(form.callRecord().lngArgs[0]);
  }

  // The same rows scored by the prediction export from the model file.
  plugintest::Rows predicted(const learntest::Table& t, const std::string& library, const std::string& fn) {
    const std::string param = plugintest::writeInfoFile(
        "predict.ifo", "予測",
        {"モデルタイプ=判別", "予測オプション=予測", "input_qdt_file=", "input_mod_file=" + modelFile(), "max_memory=100"});
    auto o = plugintest::call(plugintest::loadExport(library, fn), fn, t.sheet(), param);
    EXPECT_EQ(o->result, fn + ",0");
    return o->out[0] ? plugintest::cells(*o->out[0]) : plugintest::Rows{};
  }
};

}  // namespace

TEST_F(LearnRunEndToEnd, KnnNodeOnIris) {
  const learntest::Table iris = learntest::iris();
  useTable(iris);
  kNNFrm form;
  dslib::DataSheet* scored = runDialog(form, "knn");
  ASSERT_NE(scored, nullptr);
  EXPECT_EQ(scored->row_count(), 150);
  EXPECT_EQ(scored->column_names(), (std::vector<std::string>{"species", "予測値", "確信度", "Iris-setosa",
                                                              "Iris-versicolor", "Iris-virginica"}));
  EXPECT_EQ(plugintest::cells(*scored), predicted(iris, "NearPredict.so", "knnpredict"));
  EXPECT_NE(readFile(infoPath).find("\r\n説明変数=sepal_length,sepal_width,petal_length,petal_width\r\n"),
            std::string::npos);
}

TEST_F(LearnRunEndToEnd, SvmNodesOnIris) {
  const learntest::Table iris = learntest::iris();
  useTable(iris);
  SVMFrm three;
  dslib::DataSheet* scored = runDialog(three, "dag_svm");
  ASSERT_NE(scored, nullptr);
  EXPECT_EQ(plugintest::cells(*scored), predicted(iris, "MarginLearn.so", "dag_svm_predict"));

  learntest::Table two = iris;
  two.rows.erase(two.rows.begin(), two.rows.begin() + 50);  // versicolor and virginica
  useTable(two);
  SVMFrm pair;
  scored = runDialog(pair, "svm");
  ASSERT_NE(scored, nullptr);
  EXPECT_EQ(readFile(modelFile()).substr(0, 3), "SVM");
  EXPECT_EQ(plugintest::cells(*scored), predicted(two, "MarginLearn.so", "svm_predict"));
}
