#pragma once
// One output (result) of a node.  The same table may be held at once as a
// binary data-sheet file (.qdt), a text file (csv/txt), a file of another
// kind, a data sheet of the node-run server (a handle, valid only while the
// server object that made it is the current one) and an S object name.  The
// conversions between the forms go through the data-format link; the object
// owns none of its files.
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "platform/automation/Object.h"

class qelNode;
class NodeFlowWindow;
class DataImportForm;

class NodeIOData {
 public:
  // ---- plain accessors
  // Debug dump line of the result.
  void dump_debug_info(std::ostream& out) const { out << "    -> result=" << m_qdtPathName << "\r\n"; }
  // The node-run server object that was current when the handle was set
  // (null once that object is gone).
  automation::ObjectPtr getTheRunDllNode() const { return m_theRunDllNode.lock(); }
  void setQdtPathName(const std::string& p) { m_qdtPathName = p; }
  void setTxtPathName(const std::string& p) { m_txtPathName = p; }
  void setOtherPathName(const std::string& p) { m_otherPathName = p; }
  void setSObjNameX(const std::string& n) { m_sobjName = n; }
  const std::string& getSObjNameX() const { return m_sobjName; }
  void setInfoPathName(const std::string& p) { m_infoPathName = p; }
  void setNRowScanningAttribute(int32_t n) { m_nRowScanningAttribute = n; }
  // The user's own file this table is a copy of (a data node made from a
  // data-sheet file), named in the messages about the table in place of the
  // copy; known while the project stays open, "" otherwise.
  void setSourceFile(const std::string& p) { m_sourceFile = p; }
  const std::string& sourceFile() const { return m_sourceFile; }
  int32_t getNRowScanningAttribute() const { return m_nRowScanningAttribute; }

  // ---- accessors with a rule
  // Cleared first when the file no longer exists.
  const std::string& getQdtPathName();
  const std::string& getOtherPathName();
  // As stored, also when the file is gone.
  const std::string& getTxtPathName() const { return m_txtPathName; }
  // The stored data-sheet path without the existence rule.
  const std::string& storedQdtPathName() const { return m_qdtPathName; }
  const std::string& storedOtherPathName() const { return m_otherPathName; }
  // Stores the handle with the current node-run server object.
  void setDataSheetP(int32_t dataSheetP);
  // The handle while its server object is the current one; otherwise the
  // handle is cleared (not freed) and 0 is returned.
  int32_t getDataSheetP();
  bool isOtherDataType() const;
  bool isAValidResult();
  bool HasResult();
  bool isSObjDataFrame(const std::string& sObjName) const;
  int64_t getFileSize(NodeFlowWindow* projectFlow);

  // ---- conversions
  int32_t getDataAsDataSheetPointer(NodeFlowWindow* projectFlow);
  int32_t getDataAsDataSheetPointerForce(NodeFlowWindow* projectFlow);
  // A failed write is told in the message window; with `refusal` given, a
  // write the disk refused is not told but its errno handed back there (0
  // when none was refused), for the caller to tell with its node.
  std::string getDataAsQdtPath(const std::string& newPathName, NodeFlowWindow* projectFlow, int* refusal = nullptr);
  std::string getDataAsQdtPathAndInfo(const std::string& newPathName, const std::string& infoName,
                                      NodeFlowWindow* projectFlow);
  // cfrm empty: a new dialog is shown and handed back; given: it repeats its
  // settings silently.
  bool getDataAsQdtWithCFrm(NodeFlowWindow* projectFlow, std::shared_ptr<DataImportForm>& cfrm,
                            const std::string& qdtPath);
  std::string getDataAsQdtPathFromSObj(const std::string& newPathName, NodeFlowWindow* projectFlow,
                                       const std::string& sObjName);
  // The data as a text file at newTextName (a text file it already has is
  // answered instead); "" when none could be written, which is told in the
  // message window with the file and why.
  std::string getDataAsTextPath(const std::string& newTextName, NodeFlowWindow* projectFlow,
                                const std::string& seperatorStr, const std::string& precisionStr, bool dbQt,
                                bool includeHeader);
  // Writes the data sheet or data-sheet file as text at newTextName: "" when
  // written, else why not, naming the file (a write the disk refused with
  // its reason, and nothing of the file left).
  std::string writeDataAsText(const std::string& newTextName, NodeFlowWindow* projectFlow,
                              const std::string& seperatorStr, const std::string& precisionStr, bool dbQt,
                              bool includeHeader);
  std::string getDataAsSObjName(const std::string& newSObjName, NodeFlowWindow* projectFlow);
  // Writes an R data frame as a qdt file through the R connector object.
  bool exportQdtFromR(const automation::ObjectPtr& rObj, const std::string& objName, const std::string& qdtFile);
  void makAtrFileForTextFile(const std::string& txtFileName, NodeFlowWindow* projectFlow);

  // ---- maintenance of paths
  void copyClone(NodeIOData& other);
  bool changePathName(const std::string& srcPath, const std::string& destPath);
  void rewriteAllResultPath(const std::string& rootWorkPath, const std::string& rootPrjPath,
                            const std::string& newPath);
  void resetResultForModuleInput(qelNode* nd);

  // ---- the result block of the node block (eight lines, CR LF)
  void saveToFile02(std::ostream& out);
  // Stops at the first read error, keeping what it has set.
  void initFromFile02(std::istream& in, const std::string& sysWork);

  // The data-folder node this input stands for (data folders only).
  qelNode* m_folder_qelnode = nullptr;

 protected:
  std::string resolvedQdtPath(NodeFlowWindow* projectFlow) const;
  // A live handle, else the qdt file loaded into the data store, else the
  // text file through importText (graph and dump files refused).
  int32_t dataSheetPointer(NodeFlowWindow* projectFlow, const std::function<void()>& importText);

  std::string m_qdtPathName;
  std::string m_txtPathName;
  std::string m_otherPathName;
  std::string m_sobjName;
  int32_t m_dataSheetP = 0;
  // Held weakly: a result never keeps a replaced server object alive; the
  // identity test still tells the objects apart after the old one is gone.
  std::weak_ptr<automation::Object> m_theRunDllNode;
  std::string m_infoPathName;
  int32_t m_nRowScanningAttribute = 0;
  std::string m_sourceFile;
};
