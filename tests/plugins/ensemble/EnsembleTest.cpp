// buildWeightSet's exports over model output files, with the Brevan solver
// of the command folder.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/plugins/dslib/TestRoot.h"
#include "PluginHarness.h"

namespace fs = std::filesystem;
using dslibtest::readAll;
using dslibtest::rootDir;
using dslibtest::writeAll;
using plugintest::Rows;

namespace {

// Holds the plugin itself and is also passed as the solver folder when weights are built.
const std::string kCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";

using PredictFn = int32_t(const char*, const char*, const char*, const char*, const char*, int32_t, const char*,
                          const char*, int64_t, const char*, int32_t, int32_t);
using WeightFn = int32_t(const char*, const char*, const char*, const char*, int64_t, const char*);
using CoreFn = int32_t(int16_t, const int32_t*, const char*, const char*);

// Looks up an export as a function of type F. The cast is unchecked, so F must match the export's
// real signature. The static handle exists once per F, but dlopen returns the same loaded library
// for the same path, so all the instances reach one copy of the plugin, which stays loaded until
// the process ends.
template <typename F>
F* entry(const char* name) {
  static void* lib = ::dlopen((kCmd + "/buildWeightSet.so").c_str(), RTLD_NOW);
  EXPECT_NE(lib, nullptr) << ::dlerror();
  return reinterpret_cast<F*>(::dlsym(lib, name));
}

std::string file(const std::string& name) { return rootDir() + "/" + name; }

// Model k's output file "<base>k.qdt": target and prediction columns.
void model(const std::string& base, int k, const std::vector<std::string>& names, const std::vector<int32_t>& types,
           const Rows& rows) {
  // The test owns the sheet, hence the unique_ptr. Of the column types used here, 1 holds text, 2
  // integers and 3 reals. The ASSERT below leaves only this helper: the test that called it goes
  // on.
  std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet(names, types, rows));
  ASSERT_TRUE(sheet->write_to_binary_file(file(base + std::to_string(k) + ".qdt")));
}

// One prediction call's outcome. The names and rows stay empty unless the code is 0.
struct Result {
  int code;
  std::vector<std::string> names;
  Rows rows;
};

// Runs makePrediction over the model files "<base>1.qdt" to "<base>n.qdt", which must have been
// written with model() before. As the tests below show, mode 0 gives the combined result alone, 1
// adds target and judgement, 2 puts the prediction behind the source columns, and 3 puts target
// and prediction there. The source path matters for modes 2 and 3.
Result predict(const std::string& base, const std::string& weights, const char* kind, int n, int mode,
               bool detail, const std::string& source = "") {
  writeAll(file(base + ".w"), weights);
  const std::string result = file(base + ".result.qdt");
  // A result left by an earlier call with the same base would otherwise be read as this call's
  // output.
  fs::remove(result);
  Result r{entry<PredictFn>("makePrediction")(file(base + ".w").c_str(), result.c_str(), file(base + ".mat").c_str(),
                                              file(base).c_str(), kind, n, rootDir().c_str(), "", 10,
                                              source.c_str(), mode, detail ? 1 : 0),
           {}, {}};
  if (r.code == 0) {
    dslib::DataSheet sheet(10);
    EXPECT_TRUE(sheet.read_from_binary_file(result));
    r.names = sheet.column_names();
    r.rows = plugintest::cells(sheet);
  }
  return r;
}

TEST(Ensemble, WeightsAreNormalisedAndShownInDetail) {
  model("reg", 1, {"y", "p"}, {3, 3}, {{"1", "10"}, {"2", "20"}});
  model("reg", 2, {"y", "p"}, {3, 3}, {{"1", "30"}, {"2", "40"}});
  model("reg", 3, {"y", "p"}, {3, 2}, {{"1", "2"}, {"2", "4"}});
  // The weight file has a title line, then one weight per model. 1, 1 and 2 add up to 4 and become
  // 0.25, 0.25 and 0.5; the second row is then 5 + 10 + 2 = 17. Model 3's integer predictions mix
  // with the real ones of the others.
  Result r = predict("reg", "Model Weight\n1\n1\n2\n", "回帰モデル", 3, 0, true);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.names, (std::vector<std::string>{"Vote Result", "M1.w", "M1.pred", "M2.w", "M2.pred", "M3.w",
                                               "M3.pred"}));
  // 0.25 x 10 + 0.25 x 30 + 0.5 x 2 = 11
  EXPECT_EQ(r.rows, (Rows{{"11", "0.25", "10", "0.25", "30", "0.5", "2"},
                          {"17", "0.25", "20", "0.25", "40", "0.5", "4"}}));
  // One model with the detail flag: exactly its two columns more.
  r = predict("reg", "Model Weight\n3\n", "回帰モデル", 1, 0, true);
  EXPECT_EQ(r.names, (std::vector<std::string>{"Vote Result", "M1.w", "M1.pred"}));
}

TEST(Ensemble, RefusedWeights) {
  model("bad", 1, {"y", "p"}, {3, 3}, {{"1", "1"}});
  model("bad", 2, {"y", "p"}, {3, 3}, {{"1", "1"}});
  // A file without any weight gives 1. A negative weight, weights that add up to 0 and so cannot
  // be normalised, and a model count of 0 give 2. The weight file that does not exist, tried after
  // the loop, gives 1 again.
  const struct {
    const char* weights;
    int n, code;
  } cases[] = {
      {"Model Weight\n", 2, 1},        {"Model Weight\n1\n-1\n", 2, 2}, {"Model Weight\n0\n0\n", 2, 2},
      {"Model Weight\n1\n1\n", 0, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(predict("bad", c.weights, "回帰モデル", c.n, 0, false).code, c.code) << c.weights;
  EXPECT_EQ(entry<PredictFn>("makePrediction")(file("none.w").c_str(), file("x.qdt").c_str(), file("x.mat").c_str(),
                                               file("bad").c_str(), "回帰モデル", 2, rootDir().c_str(), "", 10, "", 0, 0),
            1);
}

TEST(Ensemble, VotesKeepTheFirstLeaderOnATie) {
  model("cls", 1, {"y.Data", "y.pred"}, {1, 1}, {{"a", "a"}, {"b", "b"}, {"a", "a"}});
  model("cls", 2, {"y.Data", "y.pred"}, {1, 1}, {{"a", "b"}, {"b", "a"}, {"a", "c"}});
  model("cls", 3, {"y.Data", "y.pred"}, {1, 1}, {{"a", "b"}, {"b", "a"}, {"a", "c"}});
  // Both weights are equal, so the second and third rows are ties like the first, and each keeps
  // the class voted by model 1: a, b, a. Model 3's file exists but is not counted, because n is 2.
  Result r = predict("cls", "Model Weight\n1\n1\n", "判別モデル", 2, 0, false);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rows, (Rows{{"a"}, {"b"}, {"a"}}));
  // Three models: two votes beat one.
  r = predict("cls", "Model Weight\n1\n1\n1\n", "判別モデル", 3, 1, false);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.names, (std::vector<std::string>{"y.目的変数", "y.予測", "y.判定結果"}));
  EXPECT_EQ(r.rows, (Rows{{"a", "b", "False"}, {"b", "a", "False"}, {"a", "c", "False"}}));
  r = predict("cls", "Model Weight\n5\n1\n1\n", "判別モデル", 3, 1, false);
  EXPECT_EQ(r.rows, (Rows{{"a", "a", "True"}, {"b", "b", "True"}, {"a", "a", "True"}}));
}

TEST(Ensemble, MergedWithTheSourceData) {
  model("mix", 1, {"price.目的変数", "p"}, {2, 2}, {{"5", "4"}, {"7", "7"}});
  std::unique_ptr<dslib::DataSheet> source(plugintest::makeSheet({"id", "name"}, {2, 1}, {{"1", "x"}, {"2", "y"}}));
  ASSERT_TRUE(source->write_to_binary_file(file("source.qdt")));
  // Source and model rows are matched by position. The part of the target's name before the dot,
  // "price", also names the prediction column. Mode 3 keeps the target next to the prediction;
  // mode 2 below leaves it out.
  Result r = predict("mix", "Model Weight\n1\n", "回帰モデル", 1, 3, false, file("source.qdt"));
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.names, (std::vector<std::string>{"id", "name", "price.目的変数", "price.予測"}));
  EXPECT_EQ(r.rows, (Rows{{"1", "x", "5", "4"}, {"2", "y", "7", "7"}}));
  r = predict("mix", "Model Weight\n1\n", "回帰モデル", 1, 2, false, file("source.qdt"));
  EXPECT_EQ(r.names, (std::vector<std::string>{"id", "name", "price.予測"}));
}

// Builds the parameter text for buildWeightSet. The lines carry no labels, so their order and the
// blank ones matter: kind, model count, one path per model, two blanks, method, c, measure, and a
// fixed tail. The first of the two closing zeros is the number of class weights.
std::string weightParameters(const std::string& kind, const std::vector<std::string>& models,
                             const std::string& method, const std::string& measure, double c = 1) {
  std::string text = kind + "\n" + std::to_string(models.size()) + "\n";
  for (const auto& m : models) text += m + "\n";
  text += "\n\n" + method + "\n" + std::to_string(c) + "\n" + measure + "\nなし\n\n\n0\n0\n";
  return text;
}

std::string weights(const std::string& name, const std::string& parameters, const std::string& solver = kCmd) {
  writeAll(file(name + ".param"), parameters);
  fs::remove(file(name + ".weights"));
  EXPECT_EQ(entry<WeightFn>("buildWeightSet")(file(name + ".param").c_str(), file(name + ".weights").c_str(),
                                              rootDir().c_str(), solver.c_str(), 10, ""),
            0);
  return fs::exists(file(name + ".weights")) ? readAll(file(name + ".weights")) : "<none>";
}

TEST(Ensemble, BestSingleModel) {
  // Numbers: the second model has the smallest errors.
  model("num", 1, {"y", "p"}, {3, 3}, {{"1", "3"}, {"2", "2"}});
  // The sums of squares are 4 for model 1, 0.25 for this one and 10 for model 3. The largest
  // single errors are 2, 0.5 and 3, so both measures choose the same model.
  model("num", 2, {"y", "p"}, {3, 3}, {{"1", "1.5"}, {"2", "2"}});
  model("num", 3, {"y", "p"}, {3, 3}, {{"1", "0"}, {"2", "5"}});
  const std::vector<std::string> files{file("num1.qdt"), file("num2.qdt"), file("num3.qdt")};
  EXPECT_EQ(weights("best", weightParameters("回帰モデル", files, "単一最良", "差の二乗和")),
            "Model Weight\n0\n1\n0\n");
  EXPECT_EQ(weights("bestmax", weightParameters("回帰モデル", files, "単一最良", "最大誤差")),
            "Model Weight\n0\n1\n0\n");
  // Classes: the most right rows; a tie keeps the earlier model.
  model("hit", 1, {"y", "p"}, {1, 1}, {{"a", "a"}, {"b", "a"}, {"a", "b"}});
  // Model 1 is right in one row, models 2 and 3 in two rows each. The later model only draws
  // level, so the weight stays with model 2.
  model("hit", 2, {"y", "p"}, {1, 1}, {{"a", "a"}, {"b", "b"}, {"a", "b"}});
  model("hit", 3, {"y", "p"}, {1, 1}, {{"a", "b"}, {"b", "b"}, {"a", "a"}});
  EXPECT_EQ(weights("hits", weightParameters("判別モデル", {file("hit1.qdt"), file("hit2.qdt"), file("hit3.qdt")},
                                              "単一最良", "")),
            "Model Weight\n0\n1\n0\n");
}

TEST(Ensemble, LinearProgrammeFavoursTheModelThatIsAlwaysRight) {
  model("lp", 1, {"y", "p"}, {1, 1}, {{"a", "a"}, {"b", "a"}, {"a", "b"}, {"b", "b"}});
  // Right in all four rows. Model 1 misses the second and third row, model 3 the first and fourth.
  model("lp", 2, {"y", "p"}, {1, 1}, {{"a", "a"}, {"b", "b"}, {"a", "a"}, {"b", "b"}});
  model("lp", 3, {"y", "p"}, {1, 1}, {{"a", "b"}, {"b", "b"}, {"a", "a"}, {"b", "a"}});
  const std::vector<std::string> cls{file("lp1.qdt"), file("lp2.qdt"), file("lp3.qdt")};
  EXPECT_EQ(weights("lpc", weightParameters("判別モデル", cls, "LP最適化", "", 1)),
            "Model Weight\n0\n1\n0\n");
  model("lr", 1, {"y", "p"}, {3, 3}, {{"1", "2"}, {"2", "1"}, {"3", "3"}});
  model("lr", 2, {"y", "p"}, {3, 3}, {{"1", "0"}, {"2", "2.5"}, {"3", "4"}});
  // Hits every target. Model 2 is off in the third row, where model 1 is exact, and model 1 is off
  // in the first, so any share given to either leaves an error; all the weight goes to this model.
  model("lr", 3, {"y", "p"}, {3, 3}, {{"1", "1"}, {"2", "2"}, {"3", "3"}});
  const std::vector<std::string> reg{file("lr1.qdt"), file("lr2.qdt"), file("lr3.qdt")};
  EXPECT_EQ(weights("lpr", weightParameters("回帰モデル", reg, "LP最適化", "")),
            "Model Weight\n0\n0\n1\n");
  // The solver library missing: no weight file.
  EXPECT_EQ(weights("nolib", weightParameters("回帰モデル", reg, "LP最適化", ""), rootDir()), "<none>");
  // Counts of models or class weights past the parameter file's lines: no weight file.
  EXPECT_EQ(weights("many", "回帰モデル\n2000000000\n" + file("lr1.qdt") + "\n"), "<none>");
  std::string classes = weightParameters("判別モデル", cls, "LP最適化", "", 1);
  // rfind meets the two zeros that close the text. The new count promises two thousand million
  // class weights with no line behind it.
  classes.replace(classes.rfind("0\n0\n"), 4, "2000000000\n");
  EXPECT_EQ(weights("manyclasses", classes), "<none>");
}

// ensembleCore chooses the task by its first argument: 1 predicts and 2 builds weights, while 3 is
// refused. The remaining arguments of the task come from a text file, one per line, in the order
// the direct export takes them. A missing file or one with too few lines gives 1.
TEST(Ensemble, CommonEntryReadsItsParameterFile) {
  auto core = entry<CoreFn>("ensembleCore");
  EXPECT_EQ(core(3, nullptr, file("x").c_str(), ""), 1);
  EXPECT_EQ(core(1, nullptr, file("no-such.param").c_str(), ""), 1);
  writeAll(file("short.param"), "a\nb\n");
  EXPECT_EQ(core(1, nullptr, file("short.param").c_str(), ""), 1);
  // Prediction with the prediction column given per model (0 here: the
  // models' first column).
  model("core", 1, {"p", "y"}, {3, 3}, {{"2", "9"}});
  model("core", 2, {"p", "y"}, {3, 3}, {{"4", "9"}});
  writeAll(file("core.w"), "Model Weight\n1\n3\n");
  writeAll(file("core.param"), file("core.w") + "\n" + file("core.qdt") + "\n" + file("core.mat") + "\n" +
                                   file("core") + "\n回帰モデル\n2\n" + rootDir() + "\n\n10\n\n0\n0\n");
  const int32_t columns[] = {0, 0, 0};
  // A model count past the model files is refused before anything is sized by it.
  writeAll(file("many.param"), file("core.w") + "\n" + file("core.qdt") + "\n" + file("core.mat") + "\n" +
                                   file("core") + "\n回帰モデル\n2000000000\n" + rootDir() + "\n\n10\n\n0\n0\n");
  EXPECT_EQ(core(1, columns, file("many.param").c_str(), ""), 1);
  ASSERT_EQ(core(1, columns, file("core.param").c_str(), ""), 0);
  dslib::DataSheet sheet(10);
  ASSERT_TRUE(sheet.read_from_binary_file(file("core.qdt")));
  EXPECT_EQ(plugintest::cells(sheet), (Rows{{"3.5"}}));
  // Weights through the common entry.
  model("cw", 1, {"y", "p"}, {3, 3}, {{"1", "5"}});
  model("cw", 2, {"y", "p"}, {3, 3}, {{"1", "1"}});
  // With an empty method the best single model is still chosen: the squared errors are 16 and 0,
  // so model 2 gets the weight.
  writeAll(file("cw.param"), weightParameters("回帰モデル", {file("cw1.qdt"), file("cw2.qdt")}, "", "差の二乗和"));
  // The lines follow buildWeightSet's arguments: parameter file, weight file, user root, solver
  // folder, and the number.
  writeAll(file("cw.core"), file("cw.param") + "\n" + file("cw.weights") + "\n" + rootDir() + "\n" + kCmd + "\n10\n");
  EXPECT_EQ(core(2, nullptr, file("cw.core").c_str(), ""), 0);
  EXPECT_EQ(readAll(file("cw.weights")), "Model Weight\n0\n1\n");
}

}  // namespace
