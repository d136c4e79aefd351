// Rows per second of the inference node object (loadObject and Run: the
// evidence table converted, discretised and completed by scripts of the
// script runner, the repeated inference, the MAP and Belief tables written)
// over 10,000 forward-sampled evidence rows of the alarm network, beside the
// engine's repeated propagation alone on the same evidence CSV in the same
// run.  Both use stratified sampling with 1,000 points per row.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/ForwardSamples.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/ParamSmpM.h"
#include "bnengine/files/XmlBifReader.h"
#include "netmodule/nodes/clsKBXIInference.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/modKBXUtil.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using automation::Variant;

namespace {

constexpr int kRows = 10000;
constexpr int kPoints = 1000;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string dir =
      (fs::temp_directory_path() / ("kbx_inference_node_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(dir + "/temp/ds");
  ::setenv("CVPRO_HOME", (dir + "/home").c_str(), 1);
  const std::string xml = KBX_TEST_DATA_DIR "/bn/alarm.xml";

  // The workbench's property file, the model, the evidence and the info file.
  const std::string property = dir + "/systemInformationsForActiveX.txt";
  writeText(property, "==systemRoot==\r\n" KBX_ROOT_DIR "\r\n==systemUserRoot==\r\n" + dir +
                          "\r\n==systemCmd==\r\n" KBX_CMD_DIR "\r\n==systemIcon==\r\n\r\n==systemTemp==\r\n" + dir +
                          "/temp\r\n==systemDummyData==\r\n\r\n==max_work_memory==\r\n500000000\r\n"
                          "==number_prt_format==\r\n#,##0.00\r\n");
  fs::copy_file(xml, dir + "/model.mod");
  auto sampled = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, xml);
  if (!sampled) return std::printf("cannot read %s\n", xml.c_str()), 1;
  const std::string csv = dir + "/evidence.csv";
  benchsamples::writeForwardSamples(*sampled, kRows, 4711, "NULL", csv);
  cvmodule::NodeSystemInfo record;
  if (!cvmodule::modKBXUtil::readNodePropertyFile(property, record)) return std::printf("no property file\n"), 1;
  try {
    cvmodule::modKBXUtil::convertTableFile(record, csv, dir + "/evidence.qdt");
  } catch (const std::exception& e) {
    return std::printf("cannot make the evidence table: %s\n", e.what()), 1;
  }
  const std::string info = dir + "/node.ifo";
  writeText(info, "##ベイジアンネット推論\r\nfunction=CVModule.clsKBXIInference\r\nkey=1\r\n"
                  "icon_name=ベイジアンネット推論\r\nmemo=ベイジアンネット推論\r\nStartType=inference\r\n"
                  "algo=Modified Systematic Sampling Method\r\nparam=Sample," +
                      std::to_string(kPoints) + "\r\nhidden=\r\n");

  // The node as the workbench runs it.
  const auto nodeStart = Clock::now();
  auto node = std::make_shared<netnodes::clsKBXIInference>();
  const bool loaded =
      node->loadObject(property, Variant(automation::makeArray(std::vector<std::string>{dir + "/model.qdt", csv})),
                       Variant(automation::makeArray(std::vector<std::string>{dir + "/MAP.qdt", dir + "/Belief.qdt"})),
                       info);
  const double loadSeconds = seconds(nodeStart);
  const auto runStart = Clock::now();
  const bool ran = loaded && node->Run();
  const double runSeconds = seconds(runStart);
  const double nodeSeconds = seconds(nodeStart);
  if (!ran) return std::printf("the node failed (%s)\n", cvmodule::modCVError::lastDescription().c_str()), 1;

  // The engine alone on the same CSV.
  std::shared_ptr<cvapi::CNetwork> net;
  cvapi::makeObject(&net);
  if (cvapi::failed(net->attach(bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, xml))))
    return std::printf("cannot read %s\n", xml.c_str()), 1;
  auto param = std::make_shared<cvapi::CParamSmpM>();
  param->put_ApproxType(cvapi::eInferenceApproxTypeCount);
  param->put_Value(kPoints);
  const auto engineStart = Clock::now();
  const cvapi::HRESULT hr = net->RepeatedPropagation(cvapi::eInferenceMethodTypeMSSM, Variant(param), csv,
                                                     dir + "/engine.bel", Variant(dir + "/engine.map"));
  const double engineSeconds = seconds(engineStart);
  if (cvapi::failed(hr)) {
    const auto e = cvapi::takeErrorInfo();
    return std::printf("the engine failed: %s\n", e ? e->description.c_str() : ""), 1;
  }
  fs::remove_all(dir);

  std::printf("rows %d, %d points each: node %.3f s (loadObject %.3f s, Run %.3f s), engine alone %.3f s\n", kRows,
              kPoints, nodeSeconds, loadSeconds, runSeconds, engineSeconds);
  std::printf("BENCH netmodule_inference_node_alarm %.1f rows/s vs engine_repeated_propagation_alarm %.1f rows/s\n",
              kRows / nodeSeconds, kRows / engineSeconds);
  return 0;
}
