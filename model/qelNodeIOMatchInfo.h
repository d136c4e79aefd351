#pragma once
// A node's input and output names, which output of which parent feeds each
// input (its binding), and whether that matching is fixed.  Owned by its node.
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class qelNode;
class AddOnObject;

// What the conversion of a version-1.3 node hands over: its kind, caption,
// data path, argument names and bindings.
struct Ver21NodeIO {
  struct InputBinding {
    int32_t parentNumber = -1;                 // position among the old node's parents
    std::string parentOutputName;              // name of the parent output that feeds it
    std::vector<std::string> parentOutputNames;  // the old parent's output names, in order
  };
  int32_t capType = 0;  // set to 65 when the node becomes an add-on node
  std::string caption;
  std::string pathName;
  std::vector<std::string> inputNames;
  std::vector<std::string> outputNames;
  bool ioMatchingIsFixed = false;
  std::vector<InputBinding> inputs;  // one per input name
};

class qelNodeIOMatchInfo {
 public:
  qelNodeIOMatchInfo();

  int32_t m_nInput = 0;
  int32_t m_nOutput = 0;
  qelNode* myQelnode = nullptr;

  // Add-on details.
  std::string activeX_objectName;
  std::string activeX_objectName1;
  std::string activeX_objectName2;
  std::string activeX_helpFile;
  int32_t activeX_helpContext = 0;
  std::string activeX_iconImageFilePath1;
  std::string activeX_iconImageFilePath2;
  std::string activeX_iconImageFilePath3;
  bool activeX_inputChangeAble = false;
  bool activeX_outputChangeAble = false;
  std::string inputDataFormat = "kbx";
  std::string outputDataFormat = "kbx";
  // Kept for the add-on layer: the source file handed to an add-on process
  // node's object, and the menu captions the object reported (1-based).
  std::string m_orgTxtPath;
  int32_t activeX_nMenu = 0;
  std::vector<std::string> activeX_MenuCaption{""};

  // Add-on objects.
  bool twoActiveXObjectNames();
  bool isAddOnProcIcon() const;
  std::shared_ptr<AddOnObject> createActiveXObject(const std::string& orgTxtPath);
  void saveActiveXInfoToFile();
  bool setActiveXDetailFromFile();
  void setActiveXDetail(bool doSetInOutInfo, const std::string& orgFullPath);

  // Queries.
  void set_machingFixedFlg(bool flg) { m_matchingFixed = flg; }
  bool matchingIsFixed() const { return m_nInput == 0 || m_matchingFixed; }
  int32_t getParentSeqNo(int i) const;
  int32_t getParentOutputNumber(int i) const;
  qelNode* getParent(int i) const;
  // Index 0 .. m_nInput-1: "<caption>.<output name>(<seq>)" of each input.
  std::vector<std::string> getParentOutputFullName() const;
  std::string getMyOutputName(int i) const;
  std::string getMyInputName(int i) const;
  int32_t capType() const;
  bool numOfInputIsFixed() const;
  bool matchingFormIsAllowed() const;

  // Changes.
  void clearInputArg();
  void addInputArg(const std::string& inputName);
  void addOutputArg(const std::string& outputName, bool doTryChildren);
  void clearInputMatching() { m_matchingFixed = false; }
  void tryAutoNodeIOMatch();
  void runMatchingForm();
  // Names are given 0-based here (the count is their number).
  void setIOInfoInput(const std::vector<std::string>& inputName);
  void setIOInfoInputX(const std::vector<std::string>& inputName);
  void setIOInfoOutput(const std::vector<std::string>& outputName);
  void setIOInfoOutputX(const std::vector<std::string>& outputName);

  // Layouts per node kind.
  void initEachCapType();
  void initAsDataNode();
  void initAsDisplayIcon();
  void initAsExcelApp();
  void initAsBatchRunIcon();
  void initAs1In1OutNode();
  void initAsDataBaseNode();
  void initAsFileDivide();
  void initAsOPTICS();
  void initAsCluster();
  void initAsSabrelModel();
  void initAsSFunc();
  void initAsModuleIO();
  void initAsPredict();
  void initAsModule();

  // Rebinding after a project read and after a paste.
  void setParentNodeFromParentSeq();
  bool restoreParentNode(int nOldParentKey, const std::vector<int16_t>& oldParentKey);

  // The input/output block of the node block.  The reader throws
  // std::runtime_error on a malformed or missing line.
  void dumpToFile(std::ostream& out);
  void restoreFromFile(std::istream& in, qelNode* nd);

  // Conversion from a version-1.3 node.
  void setContentsFromVer21(Ver21NodeIO& old);

  // Bindings as the matching dialogs set them (1-based input index).
  void bindInput(int i, qelNode* parent, int32_t seqNo, int32_t outputNumber);

 private:
  void resizeInputs(int n);
  void matchAllParentOutputs();
  void matchByOutputName();
  void forgetOwnerResult();
  void tryOwnerChildren();

  std::vector<std::string> m_inputName;          // 1-based
  std::vector<qelNode*> m_parentNode;            // 1-based
  std::vector<int32_t> m_parentSeqNo;            // 1-based
  std::vector<int32_t> m_parentOutputNumber;     // 1-based
  std::vector<int32_t> m_parentKey;              // 1-based
  std::vector<std::string> m_outputName;         // 1-based
  bool m_matchingFixed = false;
};
