#pragma once
// Writes a network as an XMLBIF 0.3 file in the Japanese code page (declared
// Shift_JIS), with CR LF line ends.
#include <fstream>
#include <string>

namespace bn {

class BayesianNet;

class XmlBifWriter {
 public:
  // Creates or truncates the file; throws std::runtime_error "cannot open " +
  // name when it cannot be opened.
  explicit XmlBifWriter(const std::string& fileName);
  void write(const BayesianNet& net);
  // The whole file text as UTF-8 (before the code-page conversion).
  static std::string text(const BayesianNet& net);

 private:
  std::string fileName_;
  std::ofstream out_;
};

// &, <, >, ' and " as entities.
std::string xmlEscape(const std::string& text);

}  // namespace bn
