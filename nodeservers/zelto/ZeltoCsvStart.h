#pragma once
// ZeltoCsv.clsStart: the CSV-data node.  Its body is a comma-separated file;
// `run` turns it into the data-sheet file "<stem>.data.qdt" through the
// import library, run by the node-run server.
#include <string>
#include <vector>

#include "nodeservers/zelto/ZeltoDataNode.h"

namespace ZeltoCsv {

inline constexpr const char* kProgId = "ZeltoCsv.clsStart";

class clsStart : public zelto::ZeltoDataNode {
 public:
  clsStart();
  // The interface in slot order.
  static const std::vector<std::string>& memberTable();

 protected:
  bool makeOutput(const std::string& bodyPath, const std::string& outputPath) override;
  bool importProject(const std::string& propertyFile, const std::string& infoFilePath,
                     const std::string& projectPath, const std::string& captionName,
                     const automation::ObjectPtr& dllRunNodeObj) override;
};

}  // namespace ZeltoCsv
