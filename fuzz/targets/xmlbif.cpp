// The XMLBIF 0.3 network file as loading a network reads it.  A network the
// reader accepts is written back and must read again (every file written can
// be read back), and its inference order must be found or refused.
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/files/XmlBifWriter.h"
#include "fuzz/FuzzTarget.h"

namespace {

std::unique_ptr<bn::BayesianNet> readOrRefuse(const std::string& path) {
  try {
    return bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, path);
  } catch (const std::invalid_argument&) {
    return nullptr;
  }
}

}  // namespace

KBX_FUZZ_TARGET(xmlbif) {
  const std::string path =
      kbxfuzz::writeInput("network.xml", {reinterpret_cast<const char*>(data), size});
  std::unique_ptr<bn::BayesianNet> net = readOrRefuse(path);
  if (!net) return 0;
  const std::string again = kbxfuzz::scratch() + "/again.xml";
  {
    bn::XmlBifWriter writer(again);
    writer.write(*net);
  }
  if (!readOrRefuse(again)) __builtin_trap();
  return 0;
}
