#pragma once
// One node of a flow: its kind, key, captions, position, links to parent and
// child nodes, input/output matching and results.  The project owns its
// nodes; a node holds its parents and children without owning them.
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/CapType.h"
#include "model/qelNodeIOMatchInfo.h"

class NodeFlowWindow;
class NodeIOData;
class AddOnObject;
class SpreadsheetApplication;
class LoopInfo;
struct Ver21NodeContents;
namespace automation {
class Object;
}

class qelNode {
 public:
  static constexpr int kMaxParents = 30;

  qelNode();
  ~qelNode();
  qelNode(const qelNode&) = delete;
  qelNode& operator=(const qelNode&) = delete;

  // The shared empty node (key 0, never valid): stands for no node in parent
  // slots and in lookups that find nothing.  A new one is made whenever a
  // project object is created; earlier ones stay alive for the slots that
  // still hold them.
  static qelNode* emptyNode();
  static void renewEmptyNode();

  // ---- public fields
  std::string name;
  int32_t capType = 0;
  int16_t newKey = 0;
  float x = 0, y = 0;
  std::string pathName;
  std::string upTime;
  int16_t sizeFolder = 0;
  std::vector<std::string> folderElmsName;  // 1-based
  std::vector<std::string> folderElmsPath;  // 1-based
  int32_t folderElmsRunIter = 0;
  int16_t nParent = 0;
  int16_t sgrFileNum = 0;
  bool forgetAllChildrenResult = true;
  NodeFlowWindow* m_module_project = nullptr;
  std::shared_ptr<LoopInfo> module_loop_info;
  std::unique_ptr<qelNodeIOMatchInfo> myIoMatchInfo;
  // The late-bound object through which an add-on object reaches the
  // node's text-measuring form; the data-sheet layer makes it once per node.
  std::shared_ptr<automation::Object> textWidthFormObject;
  int16_t tempPubFlg = 0;
  int16_t m_IO_noParentFlg = -2;
  std::string m_DBUserName, m_DBPassWord, m_DBDataSourceName;

  // ---- properties
  int16_t key() const { return m_key; }
  void setKey(int16_t k);
  void renumberKeyOnlyFromSaveProc(int16_t k) { m_key = k; }
  const std::string& captionN() const { return m_caption; }
  void setCaptionN(const std::string& caption);
  const std::string& memoN() const { return m_memo; }
  void setMemoN(const std::string& memo);
  bool notForget = false;
  // Keep the results as data-sheet files.  Set it through setSaveResultToQdt,
  // which keeps it on while several consumers need the results.
  bool saveResultToQdt = true;
  void setSaveResultToQdt(bool flag);
  bool setPar = false;
  bool inFlowExecution = false;
  bool HasResult();
  bool isValid() const { return m_key > 0; }
  int numChild() const { return static_cast<int>(m_children.size()); }
  int16_t parentNewKey() const;

  // ---- identity and texts
  void setNodeName(const std::string& newName);
  void clearInfo();
  bool equalMe(const qelNode* nd) const { return nd == this; }
  void dump_debug_info(std::ostream& out) const;

  // ---- flow window
  void setPrjFlow(NodeFlowWindow* flow) { m_prjFlow = flow; }
  NodeFlowWindow* getPrjFlow() const { return m_prjFlow; }
  NodeFlowWindow* get_root_prjFlow() const;
  std::string getSysWork() const;

  // ---- kind predicates
  bool isData() const;
  bool isDatabase() const;
  bool isRepresent() const;
  bool isDisplayIcon() const;
  bool isDBFunction() const;
  bool isPreprocessFunction() const;
  bool isAnalyzeFunction() const;
  bool isFunction() const { return true; }
  bool isModel(int16_t outputIndex);
  bool isPredictModel() const;
  bool isVariableNOutput() const;
  bool isZeltoDataNode() const;
  bool isEnsembleModel() const;
  bool isPerlTextProcIcon() const;
  bool isExcelIcon() const;
  bool isDataHandlerOrViewer() const;
  bool isZeltoIcon() const;
  bool isAddOnProcIcon() const;
  bool isActiveXModel() const;
  std::string getActiveXModelType(int16_t outputIndex);

  // ---- links
  qelNode* getParent(int i) const;
  void setParent(int i, qelNode* node);
  int16_t getParentNo(int i) const;
  // Parent keys as read from a file (1..n), turned into links after loading.
  void setParentNoList(const std::vector<int16_t>& keys) { m_parentNo = keys; }
  std::vector<qelNode*> getChildNode() const { return m_children; }
  std::vector<qelNode*> getParentArray() const;
  // Links this node under afterV and beforeV (a child of afterV, or the empty
  // node) under this node; false when the link was refused.
  bool putMe(qelNode* afterV, qelNode* beforeV, bool& doAutoMatching);
  bool putMe(qelNode* afterV, qelNode* beforeV, bool&& doAutoMatching) {
    bool flag = doAutoMatching;
    return putMe(afterV, beforeV, flag);
  }
  void removeChild(qelNode* chd, bool forgetPar, bool doAutoMatching);
  void fremoveChild(qelNode* chd, bool doAutoMatching);
  void removeMe();
  bool remakeIOMatch(int nNode, const std::vector<int16_t>& oldKey, const std::vector<int16_t>& newKey,
                     int nOldChildKey, const std::vector<int16_t>& oldChildKey, int nOldParentKey,
                     const std::vector<int16_t>& oldParentKey);
  void changeMeToDataIcon();
  void changeChildrenIconToData();
  // After remakeIOMatch: the parent slot (1..nParent) that the pasted parent
  // of that old key went to; 0 when none or when the links changed since.
  int pastedParentSlot(int16_t oldKey) const;

  // ---- graph queries
  std::vector<qelNode*> getAllDataInPath();
  std::string getDataSetName() const;
  qelNode* searchParent(int16_t nodeKey) const;
  std::vector<qelNode*> getAllParentNodeUntil(int16_t nodeKey) const;

  // ---- matching
  void clearInputMatching() { myIoMatchInfo->clearInputMatching(); }
  void tryAutoNodeIOMatch() { myIoMatchInfo->tryAutoNodeIOMatch(); }
  void addInputArg(const std::string& inputName) { myIoMatchInfo->addInputArg(inputName); }
  bool ioMatchingIsFixed() const { return myIoMatchInfo->matchingIsFixed(); }
  bool matchingFormIsAllowed() const { return myIoMatchInfo->matchingFormIsAllowed(); }
  void clearInputArg();
  void tryChildrenAutoNodeIOMatch();
  void initEachCapType();
  bool doIOMatching();
  bool isUnMatched(const qelNode* parentNode) const;
  bool isUseParentData(const qelNode* pNode) const;
  void reflectIOMatchingFromActiveX(const std::vector<std::string>& inputArg, bool inputChangable,
                                    const std::vector<std::string>& outputArg, bool outputChangable);
  std::string getNodeIOInfoStr() const;

  // ---- viewer object and spreadsheet application
  void setViewObject(std::shared_ptr<AddOnObject> obj) { m_viewObject = std::move(obj); }
  void close_view_object(bool doKill);
  void setExcelApp(std::shared_ptr<SpreadsheetApplication> app) { m_excelApp = std::move(app); }
  const std::shared_ptr<SpreadsheetApplication>& excelApp() const { return m_excelApp; }

  // ---- results (one per output, 1-based; an entry may be empty)
  std::shared_ptr<NodeIOData> getMyResult(int i) const;
  bool setMyResult(int i, std::shared_ptr<NodeIOData> result);
  void redimMyResult();
  // Forgetting: the results are dropped and the result files deleted; info
  // files, companions and definitions stay (only definitions with alsoPar).
  void funForgetResult(bool alsoPar, bool upToParent);
  void funForgetMyResult(bool alsoPar);
  void funForgetChildrenResult(bool alsoPar);
  void funForgetModuleResult(bool alsoPar);
  // Stores result for every output named outputArg; true when one had it.
  bool setResultData(const std::string& outputArg, std::shared_ptr<NodeIOData> result);
  // Results become pResult[0..n-1] as outputs 1..n.
  void setResultFromArray(int n, const std::vector<std::shared_ptr<NodeIOData>>& pResult);
  // Shares the result objects of nd, one per output of nd.
  void setResultFromQelNode(const qelNode& nd);
  void clearResultData();
  // The result of output idx; empty when the first output has none, and
  // every result is cleared when that one is no longer valid.
  std::shared_ptr<NodeIOData> getResultData(int idx);
  // Data-sheet handles: dropped (set to 0) or freed through the server.
  void clearResultDataSheetPointer();
  void deleteResultDataSheetPointer();
  void removeDataSheetPIfneeded();
  void clearMyResultIfNeed();
  void clearParentResultIfNeed();
  bool resultHozonFlagChangeable();
  // The node feeds several consumers, so its results must stay as files.
  bool mustKeepResult() const;
  // Queries.
  bool resultSizeIsZero(const std::shared_ptr<NodeIOData>& aResult);
  bool dataHasOtherResult();
  bool dataFolderHasQdt();
  bool dataHasImported();
  bool myAllResultFormatCheck();
  bool parentResultFormatCheck();
  void getParentTableTitles(int32_t& nNp, std::vector<std::string>& npName, std::vector<std::string>& npTitles);
  bool dumpResultFile(const std::string& fileName, int idx);
  std::string mySResultName();
  void transQdtPathToQdt();
  void checkUpdatedFile();

  // ---- work files (all in the work folder of the node's flow window)
  std::string myNodeQdtPathName(const std::string& outputName) const;
  std::string myNodeModelPathName(const std::string& outputName) const;
  std::string myNodeModelListPathName(const std::string& outputName) const;
  std::string myNodeTextPathName(const std::string& outputName) const;
  std::string myNodeZeltoDataPathName(const std::string& outputName) const;
  std::string myNodeInfoPathName(const std::string& outputName) const;
  std::string myNodeSObjName(int index) const;
  std::string getMyInfoFullPath() const;
  std::string myNodeQdtPathName1() const;
  std::string myNodeExpressionDefPathName() const;
  std::string myNodeSDefPathName() const;
  std::string myNodeRDefPathName() const;
  std::string myNodeParPathName() const;
  std::string myNodeModuleIODefPathName() const;
  std::string myNodeModulePathName() const;
  std::string myNodeWebDiagramPathName() const;
  std::string myNodeAddOnActiveFixDefPath() const;
  std::string myNodeExcelBookPathName() const;
  std::string myNodeZeltoFolderPathName() const;
  std::string myNodeZeltoModelDefPathName() const;
  std::string myNodeZeltoLoadModulePathName() const;
  std::string myNodeLoopParameterPathName() const;
  // The definition file of a script node (".edf", ".sdf", ".rdf"); "" for other kinds.
  std::string scriptDefinitionPath() const;
  // Where output i's result really is, following module links ("" when the
  // chain breaks), and the folder that holds it.
  std::string getMyRealResultQdtPath(int i);
  std::string getMyRealResultDir(int i);
  // Data folders: vPath[1..sizeFolder] the resolved data-sheet files of the
  // elements; always false.
  bool getFolderElmPathList(std::vector<std::string>& vPath);
  std::string getExcelFilePath() const;
  void replaceExcelRefPath(const std::string& newPath);
  static bool twoFilesEqContents(const std::string& oldOne, const std::string& newOne);

  // ---- persistence: the node block (node line, input/output block, result
  // block), CR LF lines.  dumpToFile refuses (message, nothing written, false)
  // a node whose node-line texts hold a comma; readFromFile throws
  // std::runtime_error on a malformed node line or input/output block.
  bool dumpToFile(std::ostream& out);
  void readFromFile(std::istream& in);
  // Copy of the node with its files to a folder, and back under a new key.
  bool dumpToFolder(const std::string& folderPath);
  bool restoreFromFolder(const std::string& folderPath, int16_t newKey, bool clearIOMaching);
  // Keeps the node and its files in a new undo slot before it is deleted.
  void deleteToUnDoDir();
  // Takes over every field of a node of a version-1.3 project.
  void setContentsFromVer21(Ver21NodeContents& ndV21);
  // Stored paths moved to a new key or to other folders.
  void rewriteAllResultKeyNo(int16_t newKeyNo);
  static std::string replaceResultKeyNo(const std::string& fpath, int16_t newKeyNo);
  // Turns "\" into "/" in pathName and in both texts (the caller's too).
  bool changePathName(std::string& srcPath, std::string& destPath);
  void rewriteAllResultPath(const std::string& rootWorkPath, const std::string& rootPrjPath);
  // A data path can be kept in the node line only without a comma; false
  // after telling the user.
  static bool checkStorablePath(const std::string& path);
  // The node's files in the work folder ("qelNode<key>." names), full paths.
  std::vector<std::string> myWorkFiles() const;

 private:
  void NodeIO_dumpToFile(std::ostream& out);
  void NodeIO_restoreFromFile(std::istream& in);
  bool dumpToFileWithKey(std::ostream& out);
  void readFromFileWithKey(std::istream& in);
  void saveExcelBook();
  void repointOwnTextFile();
  void forgetOwnResult(bool alsoPar, bool upToParent);
  void refreshResultMark();
  void deleteParameterFiles();
  void keepFilesBeforeForget(const std::string& tempFolder, bool alsoPar);
  static void restoreKeptFiles(const std::string& tempFolder, const std::string& workFolder);
  static void copyFileIntoFolder(const std::string& folder, const std::string& path);

  bool addChild(qelNode* node, bool& doAutoMatching);
  void unlinkChild(qelNode* chd);
  // Unlinks a valid child; logs and gives false when it is not a child.
  bool unlinkValidChild(qelNode* chd);
  bool hasAncestorKey(int key) const;
  bool hasAncestorKeyFrom(int key, int firstParentSlot) const;
  std::string nodeFilePrefix() const;
  std::string outputFilePath(const std::string& outputName, const std::string& ext, bool elementPart) const;
  std::string realResultWalk(int i, bool dir);
  bool restoreResultFromQdtFiles();
  bool formatFailure(const std::string& caption, bool formatMessage) const;

  int16_t m_key = 0;
  std::string m_caption;
  std::string m_memo;
  std::array<qelNode*, kMaxParents + 1> m_parents{};  // slots 1..30
  std::vector<int16_t> m_parentNo;                     // 0-based copy of keys 1..n
  std::vector<int16_t> m_pastedParentOldKey;           // old key per parent slot after a paste
  std::vector<qelNode*> m_children;
  std::vector<std::shared_ptr<NodeIOData>> m_result;   // slot 0 unused
  NodeFlowWindow* m_prjFlow = nullptr;
  std::shared_ptr<AddOnObject> m_viewObject;
  std::shared_ptr<SpreadsheetApplication> m_excelApp;
};
