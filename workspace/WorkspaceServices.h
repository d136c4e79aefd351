#pragma once
// Services of other parts that the workspace tree calls.  Each is installed
// by the part that provides it; while one is missing the workspace takes the
// path the tree rules give for a missing service.
#include <functional>
#include <memory>
#include <string>

class IconInfo;

namespace workspace {

// The outside tools object of project publication.
class ToolsObject {
 public:
  virtual ~ToolsObject() = default;
  // Whether a project of the common area is shown.
  virtual bool isVisiblePrj(const std::string& projectPath) = 0;
  // 0 module, 1 published, any other value protected.
  virtual int getProjImageOffsetIconNo(const std::string& projectPath) = 0;
  // Writes the attribute file of a publication; path comes in as the temp
  // folder and may be replaced by the file written.  False: no publication.
  virtual bool addProjAttr(std::string& path) {
    (void)path;
    return true;
  }
  // Deletes the lock of a project taken out of the common area (its
  // top-level entry in the user's project folder).
  virtual void releaseProjLock(std::string& path) { (void)path; }
};

// File operations on the server of the client/server package (paths are
// server paths with "\" separators).  Every call may throw; callers ignore it.
class ServerFiles {
 public:
  virtual ~ServerFiles() = default;
  virtual std::string toServerPath(const std::string& localPath) = 0;
  virtual bool fileExists(const std::string& serverPath) = 0;
  virtual void removeFile(const std::string& serverPath) = 0;
  virtual void removeFolder(const std::string& serverPath) = 0;
  virtual void copyFolder(const std::string& from, const std::string& to) = 0;
  virtual void copyFile(const std::string& from, const std::string& to) = 0;
  virtual void putFile(const std::string& localPath, const std::string& serverPath) = 0;
};

struct Services {
  std::shared_ptr<ToolsObject> tools;        // created at start-up; may stay empty
  std::shared_ptr<ServerFiles> serverFiles;  // client/server package only
  // Project publication: recolours one child of the common projects folder
  // (its tree path).
  std::function<void(const std::string& treePath)> updateColorForPubProjects;
  // Folder operations of the tree: deletes a node (its tree path).
  std::function<void(const std::string& treePath)> deleteTreeNode;
  // Opens a project (its tree path and its folder, ".pr0") in a flow window.
  std::function<bool(const std::string& treePath, const std::string& projectFolder)> openProject;
  // The optimisation-model form on a Sabrel model file of the tree, bound to
  // no node; false when the file cannot be loaded.  Not connected: false.
  std::function<bool(const std::string& modelFile)> editModelFile;
};

Services& services();

}  // namespace workspace
