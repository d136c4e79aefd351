#pragma once
// A model list (a model set): a folder, or a ".modlist" archive that unpacks
// into the one folder "ModelListDirTemp", holding "describe.txt" (line 4 the
// number of models) and the members "model<n>.mod" or "model<n>.modlist".
#include <string>
#include <vector>

namespace predictkit {

// A folder, or a file whose extension is "modlist" in any case.
bool isModelList(const std::string& path);

class ModelList {
 public:
  ModelList() = default;
  ModelList(const ModelList&) = delete;
  ModelList& operator=(const ModelList&) = delete;
  ~ModelList();  // an unpacked archive goes

  // "" or why the path is no model list (an archive with another folder or an
  // unsafe member, no "describe.txt", a member file missing).  An archive is
  // unpacked below "<ROOTDIR>/temp" (the system's temp folder).
  std::string open(const std::string& path);
  const std::string& folder() const { return folder_; }
  const std::vector<std::string>& members() const { return members_; }

 private:
  std::string folder_, private_;
  std::vector<std::string> members_;
};

}  // namespace predictkit
