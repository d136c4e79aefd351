#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/RLanguage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOText.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/ScriptText.h"
#include "platform/automation/Automation.h"
#include "system/GUIConfig.h"
#include "system/Module2.h"
#include "system/StartUpState.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& s, const char* tail) {
  const size_t n = std::char_traits<char>::length(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Graph sheets and data dumps are never read as tables.
bool isNonTableFile(const std::string& path) { return endsWith(path, ".sdd") || endsWith(path, ".sgr"); }

bool isBlank(const std::string& s) { return platform::trimBlanks(s).empty(); }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

int64_t sizeOf(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

// The folder of a path as the file system names it.
std::string realFolder(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

}  // namespace

// ---------------------------------------------------------------- accessors with a rule

const std::string& NodeIOData::getQdtPathName() {
  if (!m_qdtPathName.empty() && !platform::fileExists(m_qdtPathName)) m_qdtPathName.clear();
  return m_qdtPathName;
}

const std::string& NodeIOData::getOtherPathName() {
  if (!m_otherPathName.empty() && !platform::fileExists(m_otherPathName)) m_otherPathName.clear();
  return m_otherPathName;
}

void NodeIOData::setDataSheetP(int32_t dataSheetP) {
  m_dataSheetP = dataSheetP;
  m_theRunDllNode = modTransDataFormat::dllRunNode();
}

int32_t NodeIOData::getDataSheetP() {
  if (m_dataSheetP == 0) return 0;
  const automation::ObjectPtr current = modTransDataFormat::dllRunNode();
  const bool same = !m_theRunDllNode.owner_before(current) && !current.owner_before(m_theRunDllNode);
  if (same) return m_dataSheetP;
  m_dataSheetP = 0;  // made by an earlier server object: void
  return 0;
}

bool NodeIOData::isOtherDataType() const {
  return m_qdtPathName.empty() && m_dataSheetP == 0 && m_txtPathName.empty() && !m_otherPathName.empty();
}

bool NodeIOData::isAValidResult() {
  return !getTxtPathName().empty() || !getQdtPathName().empty() || getDataSheetP() != 0;
}

bool NodeIOData::HasResult() {
  return getDataSheetP() != 0 || platform::fileExists(getQdtPathName()) || platform::fileExists(getTxtPathName()) ||
         platform::fileExists(getOtherPathName());
}

bool NodeIOData::isSObjDataFrame(const std::string& sObjName) const {
  if (sObjName.empty()) return false;
  return modTransDataFormat::getSObjectType(sObjName) == 1;
}

int64_t NodeIOData::getFileSize(NodeFlowWindow* projectFlow) {
  int64_t txt = platform::fileExists(m_txtPathName) ? std::max<int64_t>(0, sizeOf(m_txtPathName)) : 0;
  int64_t qdt = 0;
  if (platform::fileExists(getQdtPathName())) {
    qdt = sizeOf(m_qdtPathName);
    if (qdt == 0) qdt = sizeOf(resolvedQdtPath(projectFlow));  // a placeholder
  }
  return std::max(txt, qdt);
}

std::string NodeIOData::resolvedQdtPath(NodeFlowWindow* projectFlow) const {
  if (m_qdtPathName.empty()) return "";
  return modTransDataFormat::resolveDataFilePath(m_qdtPathName, projectFlow);
}

// ---------------------------------------------------------------- conversions

int32_t NodeIOData::dataSheetPointer(NodeFlowWindow* projectFlow, const std::function<void()>& importText) {
  if (int32_t handle = getDataSheetP()) return handle;
  if (!getQdtPathName().empty()) {
    setDataSheetP(modTransDataFormat::readQdtFileToDs(resolvedQdtPath(projectFlow), projectFlow));
  } else if (!getTxtPathName().empty()) {
    if (isNonTableFile(m_txtPathName)) return 0;
    importText();
  }
  return getDataSheetP();
}

int32_t NodeIOData::getDataAsDataSheetPointer(NodeFlowWindow* projectFlow) {
  return dataSheetPointer(projectFlow, [this] {
    auto& make = dataFormatHooks().newDataImportForm;
    std::unique_ptr<DataImportForm> form = make ? make() : nullptr;
    // Without an import dialog nothing was tried: the parameter file stays.
    if (!form) return;
    const bool loaded = m_nRowScanningAttribute <= 0
                            ? form->loadQdtFile(m_txtPathName, m_infoPathName)
                            : form->loadQdtFileCore(m_txtPathName, m_infoPathName, m_nRowScanningAttribute);
    if (!loaded) {
      // The next attempt starts from the dialog's defaults.
      if (platform::fileExists(m_infoPathName)) {
        std::error_code ec;
        fs::remove(m_infoPathName, ec);
      }
      return;
    }
    auto& showFlag = dataFormatHooks().dataImportFormShowFlag;
    const GUIConfig* config = theGUIConfig();
    // A batch has nobody to answer the dialog: its defaults are taken.
    const bool showDialog =
        !Module1::batchMode && (showFlag ? showFlag() : config && config->getDataImportFormShowFlag());
    if (platform::fileExists(m_infoPathName))
      form->run(false);
    else if (showDialog)
      form->showModal();
    else
      form->pushOKButton();
    setDataSheetP(form->importedHandle());
  });
}

int32_t NodeIOData::getDataAsDataSheetPointerForce(NodeFlowWindow* projectFlow) {
  // The text file is read by the script engine instead of the import dialog;
  // the script file stays in the temp folder.
  return dataSheetPointer(projectFlow, [this] {
    try {
      // No text of the script language holds a line end: such a path is
      // not read.
      if (!platform::fitsScriptText(m_txtPathName)) {
        nodeservice::prtMessage(platform::unscriptablePathText(m_txtPathName));
        return;
      }
      std::string script = Module2::getTempFileName();
      if (script.empty() ||
          !platform::writeTextLines(script, {"a=read_file(" + platform::scriptText(m_txtPathName) + ");"}))
        return;
      int32_t handle = 0;
      auto& run = dataFormatHooks().runScriptForOneSheet;
      setDataSheetP(run && run(script, "a", "forceTransform", handle) ? handle : 0);
    } catch (...) {
      platform::logCaught("converting the data sheet");
    }
  });
}

std::string NodeIOData::getDataAsQdtPath(const std::string& newPathName, NodeFlowWindow* projectFlow, int* refusal) {
  if (refusal) *refusal = 0;
  if (getQdtPathName().empty()) {
    const bool imported = getDataSheetP() == 0 && !getTxtPathName().empty();
    if (imported) getDataAsDataSheetPointer(projectFlow);
    if (int32_t handle = getDataSheetP()) {
      int refused = 0;
      const std::string failure = modTransDataFormat::writeDsToQdtFileFailure(handle, newPathName, &refused);
      if (failure.empty()) {
        m_qdtPathName = newPathName;
      } else {
        if (refusal && refused != 0)
          *refusal = refused;
        else
          nodeservice::prtMessage(platform::frameText<platform::Frame::DataNotSaved>(failure));
        // The sheet imported for this file goes with it: its store would
        // hold the disk until the server ends.
        if (imported) {
          modTransDataFormat::deleteDataSheet(handle);
          m_dataSheetP = 0;
        }
      }
    }
  }
  // A result held in the work folder is held once, as its qdt file; text
  // files elsewhere (the user's own data) are never deleted.
  if (projectFlow && platform::fileExists(m_txtPathName) && platform::fileExists(m_qdtPathName)) {
    const std::string work = projectFlow->getWorkPath();
    if (!work.empty() && realFolder(fs::path(m_txtPathName).parent_path().string()) == realFolder(work)) {
      std::error_code ec;
      fs::remove(m_txtPathName, ec);
      m_txtPathName.clear();
    }
  }
  return m_qdtPathName;
}

std::string NodeIOData::getDataAsQdtPathAndInfo(const std::string& newPathName, const std::string& infoName,
                                                 NodeFlowWindow* projectFlow) {
  m_infoPathName = infoName;
  return getDataAsQdtPath(newPathName, projectFlow);
}

bool NodeIOData::getDataAsQdtWithCFrm(NodeFlowWindow* projectFlow, std::shared_ptr<DataImportForm>& cfrm,
                                      const std::string& qdtPath) {
  if (getTxtPathName().empty() || isNonTableFile(m_txtPathName)) return false;
  if (!cfrm) {
    auto& make = dataFormatHooks().newDataImportForm;
    if (!make) return false;
    cfrm = make();
    if (!cfrm || !cfrm->loadQdtFile(m_txtPathName, m_infoPathName)) return false;
    cfrm->setNewPathNameAndUnloadMeFlg(m_txtPathName, false);
    cfrm->showModal();
  } else {
    cfrm->setNewPathNameAndUnloadMeFlg(m_txtPathName, false);
    cfrm->run(false);
  }
  setDataSheetP(cfrm->importedHandle());
  if (getDataSheetP() == 0) return false;
  getDataAsQdtPath(qdtPath, projectFlow);
  m_dataSheetP = 0;  // forgotten, not freed
  return true;
}

std::string NodeIOData::getDataAsQdtPathFromSObj(const std::string& newPathName, NodeFlowWindow*,
                                                 const std::string& sObjName) {
  m_qdtPathName.clear();
  if (!isSObjDataFrame(sObjName)) return "";
  if (modTransDataFormat::writeSObjToQdtFile(sObjName, newPathName)) m_qdtPathName = newPathName;
  return m_qdtPathName;
}

std::string NodeIOData::writeDataAsText(const std::string& newTextName, NodeFlowWindow* projectFlow,
                                        const std::string& seperatorStr, const std::string& precisionStr, bool dbQt,
                                        bool includeHeader) {
  if (int32_t handle = getDataSheetP()) {
    // Reals as the caller asks: "" (a program's file) keeps every bit.
    bool refused = false;
    const std::string failure =
        modTransDataFormat::writeDsToTextFileFailure(handle, newTextName, precisionStr, &refused);
    // A sheet the server no longer holds is written from its file; a file
    // the disk refused would only be refused again.
    if (failure.empty() || refused || getQdtPathName().empty()) return failure;
  }
  if (getQdtPathName().empty()) return platform::frameText<platform::Frame::NotWritten>(newTextName);
  return modTransDataFormat::writeQdtFileToTextFileFailure(resolvedQdtPath(projectFlow), newTextName, precisionStr,
                                                           projectFlow, seperatorStr, dbQt, includeHeader);
}

std::string NodeIOData::getDataAsTextPath(const std::string& newTextName, NodeFlowWindow* projectFlow,
                                          const std::string& seperatorStr, const std::string& precisionStr,
                                          bool dbQt, bool includeHeader) {
  if (platform::fileExists(getTxtPathName())) return m_txtPathName;
  if (getDataSheetP() == 0 && getQdtPathName().empty()) return newTextName;
  const std::string failure =
      writeDataAsText(newTextName, projectFlow, seperatorStr, precisionStr, dbQt, includeHeader);
  if (failure.empty() && platform::fileExists(newTextName)) return newTextName;
  nodeservice::prtMessage(platform::frameText<platform::Frame::DataNotSaved>(failure.empty() ? newTextName : failure));
  return "";
}

std::string NodeIOData::getDataAsSObjName(const std::string& newSObjName, NodeFlowWindow* projectFlow) {
  bool made = false;
  if (int32_t handle = getDataSheetP())
    made = modTransDataFormat::writeDsToSObj(handle, newSObjName, projectFlow);
  else if (!getQdtPathName().empty())
    made = modTransDataFormat::writeQdtFileToSObj(resolvedQdtPath(projectFlow), newSObjName, projectFlow);
  else if (!getOtherPathName().empty())
    made = modTransDataFormat::readFileToSObj(m_otherPathName, newSObjName);
  else if (!getTxtPathName().empty())
    made = modTransDataFormat::readFileToSObj(m_txtPathName, newSObjName);
  return made ? newSObjName : std::string();
}

bool NodeIOData::exportQdtFromR(const automation::ObjectPtr& rObj, const std::string& objName,
                                const std::string& qdtFile) {
  // Only a syntactic R name enters a statement; the paths travel as R
  // string literals.
  if (!rlang::isSyntacticName(objName)) return false;
  const std::string csv = Module2::getTempFileName();
  const std::string columns = Module2::getTempFileName();
  if (csv.empty() || columns.empty()) return false;
  bool made = false;
  // A table of plain columns (numbers, texts, logicals, factors) comes as
  // binary columns by writeBin (kbxdynload's copyColumnsToQdt): every double
  // bit for bit and no number formatted, a text column as its distinct texts
  // in the order they first appear and each row's code into them (what
  // goes in goes so too), each text looked at once.  Any other table, and a server that
  // cannot read the columns, as text: texts quoted (inner quotes doubled),
  // NA for a missing value of any column, names as they stand, in UTF-8 (a
  // session that is UTF-8 already writes without a conversion).  Reals go as
  // C's hexadecimal text ("%a"), which R writes and the data store reads
  // exactly: R's own decimal output keeps 15 digits.  A data-sheet file
  // holds no comma or line end in a text: those become "，" and nothing,
  // and the count of such cells is told.  The answer is one type letter per
  // column (I whole numbers without NA, R other numbers, S anything else),
  // ":" and that count, then ":columns" when the binary columns were written.
  for (const bool binary : {true, false}) {
    try {
      const std::string statement =
          "local({kbx.d<-as.data.frame(" + objName + ",stringsAsFactors=FALSE,optional=TRUE);kbx.n<-0L;"
          "kbx.t<-paste(vapply(kbx.d,function(x) if (is.integer(x) && !anyNA(x)) \"I\" else if (is.numeric(x)) "
          "\"R\" else \"S\",\"\"),collapse=\"\");"
          "kbx.b<-" + std::string(binary ? "TRUE" : "FALSE") +
          "&&all(vapply(kbx.d,function(x) is.null(dim(x))&&(is.factor(x)||(!is.object(x)&&"
          "(is.logical(x)||is.numeric(x)||is.character(x)))),NA));"
          "kbx.f<-function(x) gsub(\"[\\r\\n]\",\"\",gsub(\",\",\"\\uff0c\",x,fixed=TRUE));"
          "kbx.h<-function(x) !is.na(x)&grepl(\"[,\\r\\n]\",x,useBytes=TRUE);"
          "for (j in seq_along(kbx.d)) {x<-kbx.d[[j]];if (is.factor(x)) x<-as.character(x);"
          "if (is.character(x) && !kbx.b) {h<-kbx.h(x);kbx.n<-kbx.n+sum(h);x[h]<-kbx.f(x[h]);kbx.d[[j]]<-x} "
          "else if (is.double(x) && !kbx.b) kbx.d[[j]]<-sprintf(\"%a\",x)};"
          "if (kbx.b) {kbx.c<-file(" + rlang::stringLiteral(columns) + ",\"wb\");on.exit(close(kbx.c));"
          "writeBin(nrow(kbx.d),kbx.c);writeBin(enc2utf8(names(kbx.d)),kbx.c);"
          "for (x in kbx.d) if (is.integer(x) && !anyNA(x)) writeBin(x,kbx.c) "
          "else if (is.numeric(x)) writeBin(as.double(x),kbx.c) "
          "else {x<-as.character(x);u<-unique(x);k<-match(x,u);h<-kbx.h(u);kbx.n<-kbx.n+sum(h[k]);u[h]<-kbx.f(u[h]);"
          "writeBin(length(u),kbx.c);writeBin(enc2utf8(u),kbx.c);writeBin(k,kbx.c)}} "
          "else write.table(kbx.d," + rlang::stringLiteral(csv) +
          ",sep=\",\",quote=TRUE,qmethod=\"double\",na=\"NA\",row.names=FALSE,col.names=TRUE,"
          "fileEncoding=if (l10n_info()[[\"UTF-8\"]]) \"\" else \"UTF-8\");"
          "paste0(kbx.t,\":\",kbx.n,if (kbx.b) \":columns\" else \"\")})";
      const std::string answer = automation::call(rObj, "Evaluate", {statement}).toString();
      const size_t colon = answer.find(':');
      const std::string types = answer.substr(0, colon);
      std::string changed = colon == std::string::npos ? "" : answer.substr(colon + 1);
      const bool inColumns = changed.size() > 8 && changed.compare(changed.size() - 8, 8, ":columns") == 0;
      if (inColumns) changed.resize(changed.size() - 8);
      const std::string& file = inColumns ? columns : csv;
      if (!types.empty() && types.find_first_not_of("IRS") == std::string::npos && platform::fileExists(file)) {
        modTransDataFormat::connectDllRunNode();
        std::error_code ec;
        fs::remove(qdtFile, ec);
        made = (inColumns ? modTransDataFormat::copyColumnsToQdt(qdtFile, types, file)
                          : modTransDataFormat::copyCsvToQdt(qdtFile, types, file)) &&
               platform::fileExists(qdtFile);
        if (made && !changed.empty() && changed != "0")
          nodeservice::prtMessage("R の結果（" + objName + "）：" + changed +
                                  "個の値の中のカンマ（,）を全角の「，」にし、改行を取り除いて取り込みました。");
      }
      if (made || !inColumns) break;
    } catch (...) {
      made = false;
      break;
    }
  }
  std::error_code ec;
  fs::remove(csv, ec);
  fs::remove(columns, ec);
  return made;
}

void NodeIOData::makAtrFileForTextFile(const std::string& txtFileName, NodeFlowWindow* projectFlow) {
  std::string path;
  int32_t handle = 0, nRows = 0, nCols = 0;
  std::vector<int16_t> types;
  std::vector<std::string> names;
  if (!infoGetMod::getTableInfo(this, path, handle, types, nRows, nCols, names, projectFlow)) return;
  if (txtFileName.size() < 3) return;
  std::vector<std::string> lines{nodeiotext::printNumber(nCols), nodeiotext::printNumber(0)};
  for (int32_t i = 0; i < nCols && i < static_cast<int32_t>(names.size()); ++i) {
    const bool numeric = i < static_cast<int32_t>(types.size()) && types[i] == 2;
    lines.push_back(names[i] + (numeric ? ",Numeric,なし" : ",Character,なし"));
  }
  platform::writeTextLines(txtFileName.substr(0, txtFileName.size() - 3) + "atr", lines);
}

// ---------------------------------------------------------------- maintenance of paths

void NodeIOData::copyClone(NodeIOData& other) {
  m_qdtPathName = other.getQdtPathName();
  m_txtPathName = other.getTxtPathName();
  m_sobjName = other.getSObjNameX();
  m_dataSheetP = other.getDataSheetP();
  m_otherPathName = other.getOtherPathName();
  m_theRunDllNode = other.m_theRunDllNode;
  m_infoPathName.clear();
  m_nRowScanningAttribute = 20;
  m_sourceFile = other.sourceFile();
}

bool NodeIOData::changePathName(const std::string& srcPath, const std::string& destPath) {
  for (std::string* field : {&m_infoPathName, &m_txtPathName, &m_qdtPathName, &m_otherPathName})
    *field = replaceAll(*field, srcPath, destPath);
  return true;
}

void NodeIOData::rewriteAllResultPath(const std::string& rootWorkPath, const std::string& rootPrjPath,
                                      const std::string& newPath) {
  m_dataSheetP = 0;
  const std::string prj = platform::lowerAscii(platform::localPath(rootPrjPath));
  const std::string work = platform::lowerAscii(platform::localPath(rootWorkPath));
  for (std::string* field : {&m_qdtPathName, &m_txtPathName, &m_otherPathName, &m_infoPathName}) {
    if (isBlank(*field)) continue;
    // A stored path may be in the old Windows form; our own folders keep a `\` they hold.
    const std::string local = platform::localPath(*field);
    const std::string p = platform::lowerAscii(local);
    if (p.compare(0, prj.size(), prj) == 0 || p.compare(0, work.size(), work) == 0)
      *field = newPath + "/" + fs::path(local).filename().string();
  }
}

void NodeIOData::resetResultForModuleInput(qelNode* nd) {
  if (!nd || nd->capType != nodekind::ModuleInput) return;
  for (qelNode* node = nd; node;) {
    qelNode* module = node->getPrjFlow() ? node->getPrjFlow()->getModuleNode() : nullptr;
    if (!module) return;
    const std::string work = module->getSysWork();
    if (!isBlank(m_qdtPathName)) {
      const std::string candidate = work + "/" + platform::fileNameOf(m_qdtPathName);
      if (platform::fileExists(candidate)) {
        m_qdtPathName = modTransDataFormat::resolveDataFilePath(candidate, module->getPrjFlow());
        return;
      }
    } else {
      std::string* field = !isBlank(m_txtPathName) ? &m_txtPathName : !isBlank(m_otherPathName) ? &m_otherPathName
                                                                                                  : nullptr;
      if (!field) return;
      const std::string candidate = work + "/" + platform::fileNameOf(*field);
      if (platform::fileExists(candidate)) {
        *field = candidate;
        return;
      }
    }
    node = module;
  }
}

// ---------------------------------------------------------------- result block

void NodeIOData::saveToFile02(std::ostream& out) {
  std::string text = platform::fileExists(getTxtPathName()) ? platform::fileNameOf(m_txtPathName)
                     : platform::fileExists(getOtherPathName()) ? platform::fileNameOf(m_otherPathName)
                                                  : std::string();
  out << "--- Begin of NodeIOData\r\n"
      << "m_qdtPathName = \r\n"
      << platform::fileNameOf(m_qdtPathName) << "\r\n"
      << "m_sobjName = \r\n"
      << m_sobjName << "\r\n"
      << "m_txtPathName = \r\n"
      << text << "\r\n"
      << "--- End of NodeIOData\r\n";
}

void NodeIOData::initFromFile02(std::istream& in, const std::string& sysWork) {
  auto next = [&](std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  std::string line;
  if (!next(line) || !next(line) || !next(line)) return;
  m_qdtPathName = line.empty() ? std::string() : sysWork + "/" + line;
  if (!next(line) || !next(line)) return;
  m_sobjName = line;
  if (!next(line) || !next(line)) return;
  m_txtPathName.clear();
  m_otherPathName.clear();
  if (!line.empty()) {
    const std::string ext = platform::lowerAscii(fs::path(line).extension().string());
    if (ext == ".csv" || ext == ".txt")
      m_txtPathName = sysWork + "/" + line;
    else
      m_otherPathName = sysWork + "/" + line;
  }
  if (!next(line)) return;
  m_dataSheetP = 0;
}
