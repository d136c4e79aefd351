#pragma once
// One output (result) of a node.  This holds the fields and the plain
// accessors; the conversions between the forms and the result block of the
// node block are added with the result code.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

class qelNode;

class NodeIOData {
 public:
  // Debug dump line of the result.
  void dump_debug_info(std::ostream& out) const { out << "    -> result=" << m_qdtPathName << "\r\n"; }

  void setQdtPathName(const std::string& p) { m_qdtPathName = p; }
  void setTxtPathName(const std::string& p) { m_txtPathName = p; }
  void setOtherPathName(const std::string& p) { m_otherPathName = p; }
  void setSObjNameX(const std::string& n) { m_sobjName = n; }
  const std::string& getSObjNameX() const { return m_sobjName; }
  void setInfoPathName(const std::string& p) { m_infoPathName = p; }
  void setNRowScanningAttribute(int32_t n) { m_nRowScanningAttribute = n; }
  int32_t getNRowScanningAttribute() const { return m_nRowScanningAttribute; }

  // The data-sheet folder node this input stands for (data folders only).
  qelNode* m_folder_qelnode = nullptr;

 protected:
  std::string m_qdtPathName;
  std::string m_txtPathName;
  std::string m_otherPathName;
  std::string m_sobjName;
  int32_t m_dataSheetP = 0;
  std::string m_infoPathName;
  int32_t m_nRowScanningAttribute = 0;
};
