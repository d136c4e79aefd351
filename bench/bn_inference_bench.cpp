// Speed and accuracy of stratified sampling (MSSM) and Gibbs sampling on the
// reference networks: points or steps per second and the largest error
// against the exact posteriors at a fixed budget, over every evidence case.
//   bn_inference_bench [folder of NAME.xml and NAME.exact.json]
#include <cstdio>
#include <string>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "tests/bnengine/ExactCases.h"
#include "tests/bnengine/InferenceAccuracy.h"

using inferencetest::Method;

namespace {

constexpr uint32_t kMssmPoints = 100000;
constexpr uint32_t kGibbsSteps = 200000;

struct Figure {
  double perSecond = 0.0;
  double maxError = 0.0;
};

// Runs every case once for the error, then repeats them until 0.2 s have
// passed so that fast runs are timed over more than a few microseconds.
Figure measure(bn::BayesianNet& net, const exactcases::Network& ex, Method m, uint32_t budget) {
  Figure f;
  double seconds = 0.0, samples = 0.0;
  for (int round = 0; round == 0 || seconds < 0.2; ++round) {
    for (const auto& c : ex.cases) {
      const auto out = inferencetest::runCase(net, c, m, budget);
      if (round == 0 && out.maxError > f.maxError) f.maxError = out.maxError;
      seconds += out.seconds;
      samples += static_cast<double>(out.samples);
    }
  }
  f.perSecond = samples / seconds;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : KBX_TEST_DATA_DIR "/bn";
  const auto names = exactcases::networkNames(folder);
  if (names.empty()) {
    std::fprintf(stderr, "no networks with exact posteriors in %s\n", folder.c_str());
    return 1;
  }
  std::printf("%-11s %14s %10s %14s %10s\n", "network", "MSSM points/s", "max error", "Gibbs steps/s",
              "max error");
  std::string lines;
  for (const std::string& name : names) {
    const auto ex = exactcases::load(folder, name);
    auto net = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, ex.xmlPath);
    if (!net) {
      std::fprintf(stderr, "cannot read %s\n", ex.xmlPath.c_str());
      return 1;
    }
    const Figure mssm = measure(*net, ex, Method::Mssm, kMssmPoints);
    const Figure gibbs = measure(*net, ex, Method::Gibbs, kGibbsSteps);
    std::printf("%-11s %14.0f %10.5f %14.0f %10.5f\n", name.c_str(), mssm.perSecond, mssm.maxError,
                gibbs.perSecond, gibbs.maxError);
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "BENCH mssm-speed-%s %.0f points/s vs gibbs-speed-%s %.0f steps/s\n"
                  "BENCH mssm-maxerr-%s %.5f abs vs gibbs-maxerr-%s %.5f abs\n",
                  name.c_str(), mssm.perSecond, name.c_str(), gibbs.perSecond, name.c_str(), mssm.maxError,
                  name.c_str(), gibbs.maxError);
    lines += buf;
  }
  std::printf("(budget: %u MSSM points, %u Gibbs steps per evidence case)\n", kMssmPoints, kGibbsSteps);
  std::fputs(lines.c_str(), stdout);
  return 0;
}
