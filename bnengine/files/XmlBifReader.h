#pragma once
// Reads an XMLBIF 0.3 file with libxml2 and builds a new network from it.
// Errors are thrown as std::invalid_argument with the message texts below.
#include <memory>
#include <string>
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace bn {

class BayesianNet;

class XmlBifReader {
 public:
  // The one file format there is (eNetworkFileFormatTypeXMLBIF_0_3).
  static constexpr int kFormatXmlBif03 = 0;

  // A new network, or none for another format code.  The file is read in the
  // encoding it declares; a Shift_JIS declaration is read as code page 932.
  // A file that declares an entity is refused: the reader expands none.
  std::unique_ptr<BayesianNet> read(int format, const std::string& fileName);
  // Builds the network from a parsed document (which stays the caller's).
  std::unique_ptr<BayesianNet> build(xmlDoc* doc, const std::string& fileName);

 private:
  struct Variable {
    std::string name;
    std::string type;
    std::vector<std::string> outcomes;
    std::vector<std::string> properties;
  };
  struct Definition {
    std::string forName;
    std::vector<std::string> given;
    std::vector<xmlNode*> tables;  // TABLE elements, read in turn
    std::vector<std::string> properties;
  };

  void clear();
  void collect(xmlDoc* doc, const std::string& fileName);
  void readVariable(xmlNode* element);
  void readDefinition(xmlNode* element);
  std::unique_ptr<BayesianNet> makeNetwork() const;

  std::string name_;
  std::vector<std::string> properties_;
  std::vector<Variable> variables_;
  std::vector<Definition> definitions_;
};

// The document's declared encoding, from its XML declaration; empty when none.
std::string declaredEncoding(const std::string& fileName);

}  // namespace bn
