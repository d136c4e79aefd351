#pragma once
// The data of the network module's road tests: rows drawn from asia and
// asia's reference evidence cases as a user's CSV files, and the check of
// the beliefs an inference gives for those cases against asia's exact
// posteriors.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/bnengine/learning/LearningTestSupport.h"

namespace asiadata {

// asia's reference cases: evidence and exact posteriors.
inline QJsonArray referenceCases() {
  QFile json(QStringLiteral(KBX_TEST_DATA_DIR "/bn/asia.exact.json"));
  if (!json.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(json.readAll()).object()["cases"].toArray();
}

// In the folder: rows.csv, 20000 rows drawn from asia with a fixed seed, and
// cases.csv, the cases' evidence on xray, dysp and either ("NULL": none on
// that node).  False when asia could not be read.
inline bool writeUserFiles(const std::filesystem::path& folder, const QJsonArray& cases) {
  std::filesystem::create_directories(folder);
  auto source = learningtest::readNetwork(KBX_TEST_DATA_DIR "/bn/asia.xml");
  if (!source) return false;
  learningtest::sampleRows(*source, 20000, 20261214, (folder / "rows.csv").string());
  const std::vector<std::string> columns = {"xray", "dysp", "either"};
  std::ofstream out(folder / "cases.csv", std::ios::binary);
  out << "xray,dysp,either\r\n";
  for (const auto& c : cases) {
    const QJsonObject evidence = c.toObject()["evidence"].toObject();
    for (size_t j = 0; j < columns.size(); ++j) {
      const QString name = QString::fromStdString(columns[j]);
      out << (j ? "," : "") << (evidence.contains(name) ? evidence[name].toString().toStdString() : "NULL");
    }
    out << "\r\n";
  }
  return bool(out);
}

// The belief table's cell of a case (its row, from 0) and a column
// "<node>.<state>"; none when the table has no such column.
using BeliefCell = std::function<std::optional<std::string>(int, const std::string&)>;

// Each case's beliefs are asia's posteriors within 0.01.
inline void expectPosteriors(const QJsonArray& cases, const BeliefCell& cell) {
  for (int r = 0; r < cases.size(); ++r) {
    const QJsonObject posteriors = cases[r].toObject()["posteriors"].toObject();
    for (auto it = posteriors.begin(); it != posteriors.end(); ++it) {
      const QJsonArray p = it.value().toArray();
      const char* states[] = {"yes", "no"};
      for (int s = 0; s < 2; ++s) {
        const std::string column = it.key().toStdString() + "." + states[s];
        const std::optional<std::string> text = cell(r, column);
        ASSERT_TRUE(text) << "no column " << column;
        char* end = nullptr;
        const double belief = std::strtod(text->c_str(), &end);
        ASSERT_TRUE(!text->empty() && *end == '\0') << "case " << r << " " << column << " \"" << *text << "\"";
        EXPECT_NEAR(belief, p[s].toDouble(), 0.01) << "case " << r << " " << column;
      }
    }
  }
}

}  // namespace asiadata
