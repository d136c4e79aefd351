// The samplers' notices against the exact posteriors of the reference
// networks: every result that errs by more than 0.02 comes with a notice.
#include <gtest/gtest.h>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "tests/bnengine/ExactCases.h"
#include "tests/bnengine/InferenceAccuracy.h"

using inferencetest::Method;

TEST(SamplerNotices, EveryResultFarFromExactCarriesANotice) {
  const std::string dir = KBX_TEST_DATA_DIR "/bn";
  const struct {
    Method method;
    uint32_t budget;
  } runs[] = {{Method::Mssm, 500},    {Method::Mssm, 2000},    {Method::Mssm, 10000},
              {Method::Mssm, 50000},  {Method::Gibbs, 5000},   {Method::Gibbs, 50000}};
  int far = 0, noticed = 0, total = 0;
  for (const std::string& name : exactcases::networkNames(dir)) {
    const auto ex = exactcases::load(dir, name);
    auto net = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, ex.xmlPath);
    ASSERT_NE(net, nullptr) << name;
    for (const auto& c : ex.cases)
      for (const auto& r : runs) {
        const auto out = inferencetest::runCase(*net, c, r.method, r.budget);
        ++total;
        if (!out.notice.empty()) ++noticed;
        if (out.maxError <= 0.02) continue;
        ++far;
        EXPECT_FALSE(out.notice.empty()) << name << " " << c.name << " " << inferencetest::methodName(r.method) << " "
                                         << r.budget << ": error " << out.maxError;
      }
  }
  // The table holds results on both sides of the line, and not every result
  // is noticed.
  EXPECT_GT(far, 0);
  EXPECT_LT(noticed, total);
}
