// Model files as the predictors read and score them: a decision tree, a
// naive Bayes model, a boosting model and the learners' text models (nearest
// neighbours, neural network, radial-basis network, support vector machine),
// told by their first line, and a model list (a tar archive) of bagging.  The model scores a small sheet with the columns
// the test models use; boosting members are looked for beside the model,
// where three stumps lie.  A model it refuses gets a result code and a reason.
#include <cmath>
#include <cstring>
#include <memory>

#include "fuzz/FuzzTarget.h"
#include "outside/predictkit/AnyModel.h"
#include "plugins/dslib/DataSheet.h"

namespace {

constexpr const char* kStump =
    "DecisionTree\ntarget\t1\tgo\nclasses\tyes\tno\nnodes\t3\n1\t0\t\t\t5,5\n2\t1\tx\t<= 5\t5,0\n3\t1\tx\t> 5\t0,5\n";

std::unique_ptr<dslib::DataSheet> sheet() {
  const std::vector<std::string> names = {"x", "y", "z", "go", "sepal_length", "sepal_width", "petal_length",
                                          "petal_width", "species"};
  const std::vector<int32_t> types = {dslib::kRealColumn, dslib::kRealColumn, dslib::kStringColumn,
                                      dslib::kStringColumn, dslib::kRealColumn, dslib::kRealColumn,
                                      dslib::kRealColumn, dslib::kRealColumn, dslib::kStringColumn};
  const std::vector<std::vector<std::string>> rows = {
      {"1", "9", "red", "yes", "5.1", "3.5", "1.4", "0.2", "Iris-setosa"},
      {"9", "1", "blue", "no", "6.3", "3.3", "6.0", "2.5", "Iris-virginica"},
      {"5", "5", "", "", "", "", "4.5", "1.5", ""}};
  auto s = std::make_unique<dslib::DataSheet>(64);
  s->create(static_cast<int>(types.size()), names, types, static_cast<int>(rows.size()));
  s->begin_strings();
  std::vector<char> row(static_cast<size_t>(s->row_width()));
  for (const auto& values : rows) {
    for (size_t c = 0; c < types.size(); ++c) {
      char* cell = row.data() + s->cell_offset(static_cast<int>(c));
      if (types[c] == dslib::kStringColumn) {
        const int32_t code = s->intern_string(values[c].c_str(), static_cast<int>(c));
        std::memcpy(cell, &code, 4);
      } else {
        const double v = values[c].empty() ? std::nan("") : std::stod(values[c]);
        std::memcpy(cell, &v, 8);
      }
    }
    s->append_row(row.data());
  }
  s->end_strings();
  s->finish();
  return s;
}

}  // namespace

KBX_FUZZ_TARGET(predict_model) {
  static const bool members = [] {
    for (const char* name : {"models/stump_a.mod", "models/stump_b.mod", "models/stump_c.mod"})
      kbxfuzz::writeInput(name, kStump);
    return true;
  }();
  (void)members;
  // A tar archive is a model list (bagging), anything else a model file.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool archive = bytes.size() > 262 && bytes.substr(257, 5) == "ustar";
  const std::string path = kbxfuzz::writeInput(archive ? "models/model.modlist" : "models/model.mod", bytes);
  static const std::unique_ptr<dslib::DataSheet> s = sheet();
  learnkit::ScoredRows out;
  std::string why;
  for (const predictkit::MissingRule rule :
       {predictkit::MissingRule::Undecided, predictkit::MissingRule::StopAtNode, predictkit::MissingRule::Children}) {
    predictkit::PredictOptions options;
    options.missing = rule;
    if (predictkit::scoreAnyModel(path, options, *s, out, why) != 0) break;
  }
  return 0;
}
