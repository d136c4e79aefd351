#pragma once
// The nodes of one flow: a top-level project or the sub-project of a module
// node.  Holds the node table keyed 1..n, performs the graph edits under the
// connection rules, hands out graph-sheet numbers, renumbers the keys without
// gaps before a save and reads and writes the project definition file.
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class qelNode;
class ProjectFlow;

class qelProject {
 public:
  static constexpr int kGraphSheetNumbers = 500;

  qelProject();
  ~qelProject();
  qelProject(const qelProject&) = delete;
  qelProject& operator=(const qelProject&) = delete;

  // The project name, a tree path such as "プロジェクト\Project1.pr0".
  std::string name;

  // ---- graph-sheet numbers
  // n != 0: marks n used and gives n; 0: the lowest free number, 0 when all
  // are used.
  int16_t newSgrFileNum(int16_t n);

  // ---- graph edits (messages go to the message window; false = refused)
  bool brkConnection(int16_t key1, int16_t key2);
  bool addAafterB(int16_t key1, int16_t key2, bool doAutoMatching);
  bool insertAbetweenBC(int16_t key1, int16_t key2, int16_t key3);
  bool removeNode(int16_t key);

  void ClearProj();
  void ClearResultProj(bool startIconReserved);

  // ---- data placeholders behind renumbered nodes
  std::string getOldQdtNameFromNewQdtName(const std::string& newQdtName, int nKeyCnt,
                                          const std::vector<int16_t>& oldKey,
                                          const std::vector<int16_t>& newKey) const;
  void moveRefQdtFileToTempDir(int nKeyCnt, const std::vector<int16_t>& oldKey,
                               const std::vector<int16_t>& newKey, ProjectFlow& tPrj);

  // ---- project definition file
  // Renumbers the nodes and writes projDefFile.txt and KBXVersionNumber.txt
  // into the work folder of tPrj; false, with the file and the reason in
  // `failure` when given, when a write fails.
  bool saveProj(bool copyFromWorkToUserProj, ProjectFlow& tPrj, std::string* failure = nullptr);
  // Renumbers the nodes and gives the text of projDefFile.txt.
  std::string definitionText(ProjectFlow& tPrj);
  // Prepares the work folder from the project folder and reads the project;
  // false when the folder holds no project or an unknown version.  A count
  // line or node block that cannot be parsed throws std::runtime_error.
  bool loadProj(ProjectFlow& prj);
  // Restores one node from an open node-block stream (undo of deletions).
  qelNode* undoDeletedNode(ProjectFlow& prj, std::istream& in);

  // ---- nodes
  // Allocates the next key for a node captioned as its icon; stale files named
  // qelNode<key>.* in the work folder are deleted.
  qelNode* newNode(const std::string& caption, const std::string& workPath);
  bool expandNode(int16_t key);
  qelNode* getNode(int k) const;
  int16_t nNode() const { return m_nKey; }
  void nodeForgetResult(int16_t i, bool alsoPar, bool upToParent);
  void runAllNode();

  const std::string& getEditorForZelto() const { return m_editorForZelto; }
  void setEditorForZelto(const std::string& path) { m_editorForZelto = path; }
  void setExternalTargetNode(qelNode* node);
  qelNode* getExternalTargetNode() const;
  int16_t externalTargetKey() const { return m_externalTargetKey; }
  // Nodes of the kind whose caption equals nodeCaption, in key order.
  void getNode02(int32_t nodeCapType, const std::string& nodeCaption, std::vector<qelNode*>& nodeList,
                 int& nNodeList) const;
  void setModuleNode(qelNode* node) { m_moduleNode = node; }
  qelNode* getModuleNode() const { return m_moduleNode; }

  // Add-on nodes export their outside data into the project folder and
  // import it back.
  void callAddonActiveXImport(ProjectFlow& flow);
  void callAddonActiveXExport(ProjectFlow& flow);

  // Project-folder renames of module folders planned by the last renumbering
  // (old folder name, new folder name).  The save applies them while it
  // builds the new project folder, so the old one stays whole until then.
  const std::vector<std::pair<std::string, std::string>>& pendingProjectRenames() const {
    return m_pendingProjectRenames;
  }
  // A save went through: the project folder now matches the current keys.
  void clearPendingProjectRenames() {
    m_pendingProjectRenames.clear();
    m_movedOldKeys.assign(1, 0);
    m_movedNewKeys.assign(1, 0);
  }
  // The name a work-folder file has in the project folder, that is before the
  // renumberings since the last save.
  std::string nameBeforeRenumbering(const std::string& fileName) const;

 private:
  bool readFlow(const std::string& flowName);
  qelNode* allocNode();
  bool readProjectV12(ProjectFlow& prj, std::istream& in);
  bool readProjectV13(ProjectFlow& prj, std::istream& in);
  bool readProjectV22(ProjectFlow& prj, std::istream& in);
  void readNodes(ProjectFlow& prj, std::istream& in, int n);
  void linkNodes(int n);
  void readTrailingLines(std::istream& in);
  void prepareWorkFolder(ProjectFlow& prj);
  void renameNodeFiles(int16_t oldKey, int16_t newKey, ProjectFlow& flow);
  void renumber(ProjectFlow& tPrj);
  void addonCall(ProjectFlow& flow, bool isExport);

  int16_t m_capacity = 0;
  int16_t m_nKey = 0;
  std::array<int16_t, kGraphSheetNumbers + 1> m_sgrUsed{};
  std::vector<std::unique_ptr<qelNode>> m_nodes;  // slot 0 unused
  std::string m_editorForZelto;
  int16_t m_externalTargetKey = 0;
  qelNode* m_moduleNode = nullptr;
  std::vector<std::pair<std::string, std::string>> m_pendingProjectRenames;
  std::vector<int16_t> m_movedOldKeys{0}, m_movedNewKeys{0};  // 1-based
};
