#pragma once
// Writes a network as an XMLBIF 0.3 file in the Japanese code page (declared
// Shift_JIS), with CR LF line ends.
#include <string>

namespace bn {

class BayesianNet;

class XmlBifWriter {
 public:
  // Makes sure the file can be opened for writing (an existing file is not
  // changed yet); throws std::runtime_error "cannot open " + name when not.
  explicit XmlBifWriter(const std::string& fileName);
  // Writes the whole file.  A network the reader would refuse (see
  // NetworkCheck.h) is refused with the reader's text as std::runtime_error
  // before anything is written: an existing file stays as it was, and a file
  // made by the constructor is removed.
  void write(const BayesianNet& net);
  // The whole file text as UTF-8 (before the code-page conversion).
  static std::string text(const BayesianNet& net);

 private:
  std::string fileName_;
  bool created_ = false;  // the constructor made the file
};

// &, <, >, ' and " as entities.
std::string xmlEscape(const std::string& text);

}  // namespace bn
