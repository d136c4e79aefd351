#pragma once
// ZeltoDat.clsStart: the model-data node.  Its body is a data file of the
// modelling language; `run` copies it unchanged to "<stem>.data.dat".
#include <string>
#include <vector>

#include "nodeservers/zelto/ZeltoDataNode.h"

namespace ZeltoDat {

inline constexpr const char* kProgId = "ZeltoDat.clsStart";

class clsStart : public zelto::ZeltoDataNode {
 public:
  clsStart();
  static const std::vector<std::string>& memberTable();

 protected:
  bool makeOutput(const std::string& bodyPath, const std::string& outputPath) override;
  bool importProject(const std::string& propertyFile, const std::string& infoFilePath,
                     const std::string& projectPath, const std::string& captionName,
                     const automation::ObjectPtr& dllRunNodeObj) override;
};

}  // namespace ZeltoDat
