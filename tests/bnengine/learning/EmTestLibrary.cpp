// An EM library for the System's update: "em" reads the settings file and
// writes the model network, unchanged but for its name, to the output file.
#include <fstream>
#include <sstream>
#include <string>

extern "C" __attribute__((visibility("default"))) int em(void*, void*, void*, const char* settingsFile) {
  std::ifstream in(settingsFile, std::ios::binary);
  std::string line, model, output;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("model file=", 0) == 0) model = line.substr(11);
    if (line.rfind("output file=", 0) == 0) output = line.substr(12);
  }
  std::ifstream from(model, std::ios::binary);
  std::ostringstream text;
  text << from.rdbuf();
  std::string xml = text.str();
  const size_t at = xml.find("<NAME>");
  if (at != std::string::npos) xml.replace(at, xml.find("</NAME>", at) - at, "<NAME>updated by em");
  std::ofstream(output, std::ios::binary) << xml;
  return 0;
}
