// Rows per second of the inference node object (loadObject and Run: the
// evidence table converted, discretised and completed by scripts of the
// script runner, the repeated inference, the MAP and Belief tables written)
// over 10,000 forward-sampled evidence rows of the alarm network, beside the
// engine's repeated propagation alone on the same evidence CSV in the same
// run.  Both use stratified sampling with 1,000 points per row.  The node's
// MAP and Belief tables are compared cell by cell with the engine's files before
// the figures print; the program fails when a cell differs.
#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/ForwardSamples.h"
#include "bench/ScratchFolder.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/ParamSmpM.h"
#include "bnengine/files/XmlBifReader.h"
#include "netmodule/nodes/clsKBXIInference.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using automation::Variant;

namespace {

constexpr int kRows = 10000;
constexpr int kPoints = 1000;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The node's table against the engine's text file of the same rows (a header
// line, then one comma-separated line per row): the number of cells that
// differ, or -1 when the tables cannot be read or differ in shape.
long long differingCells(const std::string& qdt, const std::string& text, double tolerance) {
  dslib::DataSheet sheet(int64_t(512));
  if (!sheet.read_from_binary_file(qdt)) return -1;
  std::ifstream in(text);
  std::string line;
  if (!std::getline(in, line)) return -1;
  long long differing = 0;
  int r = 0;
  for (; std::getline(in, line); ++r) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (r >= sheet.row_count()) return -1;
    size_t at = 0;
    for (int c = 0; c < sheet.column_count(); ++c) {
      const size_t comma = line.find(',', at);
      const std::string cell = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      at = comma == std::string::npos ? line.size() : comma + 1;
      if (sheet.column_type(c) == dslib::kStringColumn) {
        differing += sheet.string_cell(r, c) != cell;
      } else {
        double v = 0;
        if (!sheet.get_real_cell(r, c, &v)) return -1;
        differing += std::fabs(v - std::strtod(cell.c_str(), nullptr)) > tolerance;
      }
    }
  }
  return r == sheet.row_count() ? differing : -1;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string dir =
      (fs::temp_directory_path() / ("kbx_inference_node_bench_" + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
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
  // Both answered alike: the same most probable states, the same beliefs.
  ::setenv("ROOTDIR", dir.c_str(), 1);  // the data sheets' scratch files
  const long long mapCells = differingCells(dir + "/MAP.qdt", dir + "/engine.map", 0);
  const long long beliefCells = differingCells(dir + "/Belief.qdt", dir + "/engine.bel", 1e-6);
  fs::remove_all(dir);
  std::printf("cells that differ from the engine's: most probable states %lld, beliefs %lld\n", mapCells, beliefCells);
  if (mapCells != 0 || beliefCells != 0) return std::printf("the node and the engine disagree\n"), 1;

  std::printf("rows %d, %d points each: node %.3f s (loadObject %.3f s, Run %.3f s), engine alone %.3f s\n", kRows,
              kPoints, nodeSeconds, loadSeconds, runSeconds, engineSeconds);
  std::printf("BENCH netmodule_inference_node_alarm %.1f rows/s vs engine_repeated_propagation_alarm %.1f rows/s "
              "(limit: the node's own cost around our engine, no goal)\n",
              kRows / nodeSeconds, kRows / engineSeconds);
  return 0;
}
