/*
 * Moves a learning node's settings between its info file and the engine's parameter object, and
 * turns a column selection into a network file. The selection becomes range rows kept in the
 * shared g_rangeTable; learnModel discretises the input with them, has the structure learned into
 * modelFile, then reopens that file to add the name, ranges and criterion keys.
 * buildModelFromSelection reads the same global for a new network, so the table has to be filled
 * beforehand. Settings that do not parse or convert come back as null.
 */
#include "netmodule/nodes/LearningModel.h"

#include <exception>

#include "bnengine/com/Attribute.h"
#include "bnengine/com/CPTable.h"
#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/ParamLearning.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/nodes/HostMessages.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/RangeScripts.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/CVProBatch.h"
#include "netmodule/windows/NodeOutputs.h"
#include "platform/Paths.h"
#include "platform/RealText.h"
#include "platform/automation/Automation.h"

namespace netnodes {

using automation::Variant;
using cvmodule::RangeRow;
using cvmodule::RangeTable;
using cvmodule::toolbox::checked;

namespace {

constexpr int32_t kXmlBif = 0;
constexpr const char* kCategory = "カテゴリ";
constexpr const char* kNumeric = "数値";
constexpr const char* kEqualWidth = "等間隔";
constexpr const char* kLearningStep = "モデル学習";

// The parts of a text split at "," (none for an empty text).
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t at = 0;
  for (size_t next; (next = text.find(',', at)) != std::string::npos; at = next + 1)
    parts.push_back(text.substr(at, next - at));
  // The tail after the last comma is kept even when it is empty, so "a,b," gives "a", "b" and "".
  parts.push_back(text.substr(at));
  return parts;
}

// The pairs of a list; an odd part left over is out of range.
std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& text) {
  const std::vector<std::string> parts = splitList(text);
  // Tested before the loop reads parts[i + 1]: "A,3,B" has three parts and would run past the end
  // at i = 2. Both settings readers catch the error and return null.
  if (parts.size() % 2 != 0) throw automation::Error(automation::kSubscriptOutOfRange, "Subscript out of range");
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

std::string joinList(const std::vector<std::string>& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
  return text;
}

// The getter comes as a member pointer so that three pair collections share one checked fetch.
// readLinks adds to the result without putting it back, so it relies on getting the object's own
// collection.
std::shared_ptr<cvapi::CAttributeCollection> collection(
    cvapi::CParamLearning& params,
    cvapi::HRESULT (cvapi::CParamLearning::*get)(std::shared_ptr<cvapi::CAttributeCollection>*) const) {
  std::shared_ptr<cvapi::CAttributeCollection> items;
  checked((params.*get)(&items));
  return items;
}

void addPairs(cvapi::CAttributeCollection& items, const std::string& text) {
  for (const auto& [key, value] : pairsOf(text)) {
    std::shared_ptr<cvapi::CAttribute> attribute;
    checked(cvapi::makeObject(&attribute));
    checked(attribute->Init(key, value));
    checked(items.Add(attribute));
  }
}

std::string pairsText(cvapi::CAttributeCollection& items) {
  int32_t count = 0;
  checked(items.get_Count(&count));
  std::vector<std::string> parts;
  // The engine counts items from 1, so count itself is the last valid index. Key and value go out
  // in turn, the order in which pairsOf takes them back.
  for (int32_t i = 1; i <= count; ++i) {
    std::shared_ptr<cvapi::CAttribute> item;
    checked(items.Item(i, &item));
    parts.push_back(item->key());
    parts.push_back(item->value());
  }
  return joinList(parts);
}

void setTargetColumn(cvapi::CParamLearning& params, const std::string& text) {
  std::vector<Variant> flags;
  for (const std::string& part : splitList(text)) flags.emplace_back(Variant(part).toBool());
  checked(params.put_TargetColumn(Variant(automation::SafeArray(0, std::move(flags)))));
}

// The entries shared by both kinds of file, read by key.
template <class Read>
void readLinks(cvapi::CParamLearning& params, Read read) {
  setTargetColumn(params, read("target_col"));
  addPairs(*collection(params, &cvapi::CParamLearning::get_ProhibitionLink), read("prhbt_link"));
  addPairs(*collection(params, &cvapi::CParamLearning::get_NeccessaryLink), read("ncsry_link"));
  addPairs(*collection(params, &cvapi::CParamLearning::get_ParentsMaxSize), read("parent_max"));
}

std::shared_ptr<cvapi::CParamLearning> newParams() {
  std::shared_ptr<cvapi::CParamLearning> params;
  checked(cvapi::makeObject(&params));
  return params;
}

// The index of a name in the list of an older settings file, else -1.
int32_t indexIn(const std::string& text, std::initializer_list<const char*> names) {
  // The position is the number the engine takes, so the order of the names matters: "BIC" in
  // {"AIC", "BIC", "MIC"} gives 1. The comparison is exact, including case.
  int32_t i = 0;
  for (const char* name : names) {
    if (text == name) return i;
    ++i;
  }
  return -1;
}

std::shared_ptr<cvapi::CNode> nodeNamed(cvapi::CNetwork& network, const std::string& name) {
  std::shared_ptr<cvapi::CNode> node;
  checked(network.get_Node(Variant(name), &node));
  return node;
}

std::shared_ptr<cvapi::CCPTable> cptOf(cvapi::CNode& node) {
  std::shared_ptr<cvapi::CCPTable> cpt;
  checked(node.get_CPT(&cpt));
  return cpt;
}

// Uses the numbering of the "qm_type" names in readOldLearningInfo. The lower-case text is also a
// key suffix: 1 gives "bic" and so the table key "info_bic".
std::string criterionName(int32_t qualityMeasure) {
  switch (qualityMeasure) {
    case 0: return "aic";
    case 1: return "bic";
    case 2: return "chm";
    default: return "";
  }
}

// A learned network names its criterion ("info_type") and its tables hold
// their family's score under "info_<criterion>"; a table without any such
// key (a library that gives no score) gets it with "-99999", the value of a
// node added in the editor, so that the summary can list every node.
void addCriterionKeys(cvapi::CNetwork& network) {
  std::string criterion;
  checked(network.get_Attribute("info_type", &criterion));
  if (criterion.empty()) return;
  for (const auto& node : cvmodule::toolbox::nodesOf(network)) {
    auto cpt = cptOf(*node);
    bool keyed = false;
    // rfind with start 0 can match only at the beginning, which makes it a prefix test; a key of
    // any criterion counts.
    for (const auto& [key, value] : cvmodule::toolbox::attributesOf(*cpt)) keyed = keyed || key.rfind("info_", 0) == 0;
    if (!keyed) checked(cpt->put_Attribute("info_" + criterion, "-99999"));
  }
}

// A table file's name without its folder and extension.
std::string dataFileName(const std::string& path) {
  return cvmodule::modUtility::removeExtension(platform::fileNameOf(path));
}

}  // namespace

std::shared_ptr<cvapi::CParamLearning> readLearningInfo(const std::string& ifoFile, LearningSelection& selection) {
  const automation::ObjectPtr reader = cvmodule::g_infoReader;
  // Opened outside the try: when this fails there is no file number to close, and the exception
  // goes to the caller instead of becoming null.
  const int16_t fileNo = automation::call(reader, "open_input_info_file", {Variant(ifoFile)}).toInt();
  try {
    if (!automation::call(reader, "read_info_file", {Variant(ifoFile)}).toBool()) {
      automation::call(reader, "close_info_file", {Variant(fileNo)});
      return nullptr;
    }
    const auto read = [&reader](const char* key) {
      return automation::call(reader, "get_full_content_by_name", {Variant(key)}).toString();
    };
    auto params = newParams();
    checked(params->put_InfoCriterion(Variant(read("info_type")).toLong()));
    checked(params->put_InfoThreshold(Variant(read("info_thrs")).toDouble()));
    checked(params->put_QualityMeasure(Variant(read("qm_type")).toLong()));
    checked(params->put_QMThreshold(Variant(read("qm_thrs")).toDouble()));
    readLinks(*params, read);
    // Filled apart from the caller's selection, so that an odd list or a failed read leaves that
    // selection as it was.
    LearningSelection read_;
    for (const auto& pair : pairsOf(read("対象列"))) read_.nodeDivisions.push_back(pair);
    read_.divisionMethod = read("離散化方法");
    selection = std::move(read_);
    automation::call(reader, "close_info_file", {Variant(fileNo)});
    return params;
  } catch (...) {
    automation::tryCall(reader, "close_info_file", {Variant(fileNo)});
    return nullptr;
  }
}

std::shared_ptr<cvapi::CParamLearning> readOldLearningInfo(const std::string& path, LearningSelection& selection) {
  try {
    const cvmodule::clsProperty& store = cvmodule::modSingleton::getProperty();
    // The empty default makes a missing key look like an empty value; the checks below then leave
    // the new object's own setting in place.
    const auto read = [&store, &path](const char* key) { return store.GetValue(key, "learning", "", path); };
    auto params = newParams();
    if (const int32_t i = indexIn(read("info_type"), {"AIC", "BIC", "MIC"}); i >= 0)
      checked(params->put_InfoCriterion(i));
    if (const int32_t i = indexIn(read("qm_type"), {"AIC", "BIC", "CHM"}); i >= 0)
      checked(params->put_QualityMeasure(i));
    if (const std::string t = read("info_thrs"); !t.empty()) checked(params->put_InfoThreshold(Variant(t).toDouble()));
    if (const std::string t = read("qm_thrs"); !t.empty()) checked(params->put_QMThreshold(Variant(t).toDouble()));
    readLinks(*params, read);
    selection.nodeDivisions.clear();
    // Only the names are used here: "A,3,B,2" gives category rows for A and B, while readLinks has
    // put 3 and 2 into the parents' maxima. The division method stays as the caller set it.
    for (const auto& pair : pairsOf(read("parent_max"))) selection.nodeDivisions.emplace_back(pair.first, kCategory);
    return params;
  } catch (...) {
    return nullptr;
  }
}

// Fetches every value before the first line is printed, so a failing getter writes nothing. The
// keys have to stay equal to those readLearningInfo asks for.
void writeLearningInfo(cvapi::CParamLearning& params, const LearningSelection& selection, int16_t fileNo) {
  int32_t infoType = 0, qmType = 0;
  double infoThrs = 0, qmThrs = 0;
  automation::SafeArray flags;
  checked(params.get_InfoCriterion(&infoType));
  checked(params.get_InfoThreshold(&infoThrs));
  checked(params.get_QualityMeasure(&qmType));
  checked(params.get_QMThreshold(&qmThrs));
  checked(params.get_TargetColumn(&flags));
  std::vector<std::string> flagTexts, divisions;
  for (const Variant& flag : flags.items) flagTexts.push_back(flag.toBool() ? "True" : "False");
  for (const auto& [name, count] : selection.nodeDivisions) {
    divisions.push_back(name);
    divisions.push_back(count);
  }
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"info_type", std::to_string(infoType)},
      {"info_thrs", platform::realText(infoThrs)},
      {"qm_type", std::to_string(qmType)},
      {"qm_thrs", platform::realText(qmThrs)},
      {"target_col", joinList(flagTexts)},
      {"prhbt_link", pairsText(*collection(params, &cvapi::CParamLearning::get_ProhibitionLink))},
      {"ncsry_link", pairsText(*collection(params, &cvapi::CParamLearning::get_NeccessaryLink))},
      {"parent_max", pairsText(*collection(params, &cvapi::CParamLearning::get_ParentsMaxSize))},
      {"対象列", joinList(divisions)},
      {"離散化方法", selection.divisionMethod},
  };
  for (const auto& [key, value] : lines)
    automation::call(cvmodule::g_infoReader, "print_one_line", {Variant(fileNo), Variant(key), Variant(value)});
}

RangeTable makeRangeTable(const std::string& inputFile, const LearningSelection& selection) {
  const std::string rangeFile = cvmodule::modUtility::removeExtension(inputFile) + ".range.csv";
  try {
    if (selection.divisionMethod == kEqualWidth)
      cvmodule::makeRangesEqualWidth(cvmodule::g_sysInfo, inputFile, rangeFile, selection.nodeDivisions);
    else
      cvmodule::makeRangesEqualFreq(cvmodule::g_sysInfo, inputFile, rangeFile, selection.nodeDivisions);
    RangeTable rows;
    const std::vector<std::string> lines = cvmodule::toolbox::readLines(rangeFile);
    for (size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string> fields = splitList(lines[i]);
      // A short line is filled up with empty fields so that the indexes 0 to 3 below exist; fields
      // beyond the fourth are ignored.
      fields.resize(std::max<size_t>(fields.size(), 4));
      if (fields[2] == "0") {
        // Zeros go in front and the last three characters are kept: "7" becomes "007", and "12"
        // becomes "0012", then "012". Names of equal width also sort as text in numeric order.
        const std::string padded = "00" + fields[1];
        fields[1] = padded.substr(padded.size() - 3);
      }
      rows.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    cvmodule::toolbox::removeFile(rangeFile);
    return rows;
  } catch (...) {
    cvmodule::toolbox::removeFile(rangeFile);
    throw;
  }
}

// Rows of one node have to stand together, because a change of name starts a new node and sets the
// index back to 0. With labels "001", "002" and "003", the first two rename states 0 and 1 and the
// third is added.
void setNodeStates(cvapi::CNetwork& network, const RangeTable& rangeTable) {
  std::string last;
  std::shared_ptr<cvapi::CNode> node;
  int32_t index = 0;
  for (const RangeRow& row : rangeTable) {
    if (!node || row.node != last) {
      last = row.node;
      node = nodeNamed(network, row.node);
      int32_t count = 0;
      // Cuts the node down to two states and not to none, since the first two labels are put on
      // existing states. The count is asked for again after each removal.
      for (checked(node->get_NumberOfStates(&count)); count > 2; checked(node->get_NumberOfStates(&count)))
        checked(node->RemoveState(0));
      index = 0;
    } else {
      ++index;
    }
    // Tested after the index has moved, so an "inf" row uses up a position without naming or
    // adding a state.
    if (row.label == "inf") continue;
    if (index <= 1)
      checked(node->put_StateLabel(index, row.label));
    else
      checked(node->AddState(row.label));
  }
}

void setNodeAttributes(cvapi::CNetwork& network, const RangeTable& rangeTable) {
  std::string last;
  std::shared_ptr<cvapi::CNode> node;
  for (const RangeRow& row : rangeTable) {
    if (row.kind != "0") continue;
    if (!node || row.node != last) {
      node = nodeNamed(network, row.node);
      // Called without a name, this clears the node, so it has to run before the bounds are put.
      // If another numeric node's rows split the group, the node would be cleared again and lose
      // its earlier bounds.
      checked(node->RemoveAttribute());
      checked(node->put_Attribute("discrete", "YES"));
      last = row.node;
    }
    // A label "002" with bound "10.5" gives the attribute "002" = "10.5". Unlike in setNodeStates,
    // "inf" rows are not skipped.
    checked(node->put_Attribute(row.label, row.bound));
  }
}

void buildModelFromSelection(cvapi::CParamLearning& params, const std::vector<std::string>& names,
                             const std::string& modelFile) {
  int32_t qualityMeasure = 0;
  checked(params.get_QualityMeasure(&qualityMeasure));
  const std::string criterion = criterionName(qualityMeasure);
  cvmodule::clsSystem& system = cvmodule::modSingleton::getSystem();

  std::shared_ptr<cvapi::CNetwork> network;
  if (cvmodule::modUtility::fileExists(modelFile)) network = system.LoadNetFile(modelFile, kXmlBif);
  bool reuse = network && !names.empty();
  if (reuse) {
    int32_t count = 0;
    checked(network->get_NumberOfNodes(&count));
    // Equal counts plus a successful lookup of each name mean the same set of nodes, provided the
    // names are distinct; their order does not matter.
    reuse = count == static_cast<int32_t>(names.size());
    for (size_t i = 0; reuse && i < names.size(); ++i) {
      std::shared_ptr<cvapi::CNode> node;
      reuse = cvapi::succeeded(network->get_Node(Variant(names[i]), &node)) && node;
    }
    cvapi::takeErrorInfo();
  }

  if (reuse) {
    const std::string old = cvmodule::modKBXUtil::getInfoCriterion(network);
    // With the same criterion the network is saved again unchanged. Otherwise the stored score is
    // moved, not computed anew: "info_bic" = "-120.5" becomes "info_aic" = "-120.5" when the
    // measure is now 0.
    if (old != criterion) {
      checked(network->put_Attribute("info_type", criterion));
      for (const auto& node : cvmodule::toolbox::nodesOf(*network)) {
        auto cpt = cptOf(*node);
        std::string value;
        checked(cpt->get_Attribute("info_" + old, &value));
        const double number = Variant(value).toDouble();
        checked(cpt->RemoveAttribute(Variant("info_" + old)));
        checked(cpt->put_Attribute("info_" + criterion, platform::realText(number)));
      }
    }
  } else {
    // Replaces a loaded network that did not match, so nothing of the old file is carried into the
    // one saved below.
    checked(cvapi::makeObject(&network));
    checked(network->put_Name("untitled"));
    for (const std::string& name : names) {
      std::shared_ptr<cvapi::CNode> added;
      checked(network->AddNode(name, 0, 32, &added));
    }
    checked(network->put_Attribute("info_type", criterion));
    for (const auto& node : cvmodule::toolbox::nodesOf(*network))
      checked(cptOf(*node)->put_Attribute("info_" + criterion, "-99999"));
    // Both calls look nodes up by name, so the nodes have to be added first.
    setNodeStates(*network, cvmodule::g_rangeTable);
    setNodeAttributes(*network, cvmodule::g_rangeTable);
  }
  checked(network->SaveToFile(kXmlBif, Variant(modelFile)));
}

bool checkSelectedColumns(const std::vector<NodeDivision>& nodeDivisions, const std::vector<std::string>& columns,
                          const std::vector<std::string>& kinds) {
  try {
    for (const auto& [name, divisions] : nodeDivisions) {
      // A division other than カテゴリ is taken as a number of ranges, so {"年齢", "5"} asks for a 数値
      // column.
      const std::string expected = divisions == kCategory ? kCategory : kNumeric;
      size_t i = 0;
      while (i < columns.size() && columns[i] != name) ++i;
      if (i == columns.size()) cvmodule::modCVError::raiseAppError(3, name + "が存在しません", "");
      // Columns and kinds are matched by index; a list of kinds that is too short counts as a
      // mismatch instead of being read past its end.
      if (i >= kinds.size() || kinds[i] != expected)
        cvmodule::modCVError::raiseAppError(3, name + "の列属性が異なります", "");
    }
    return true;
  } catch (const cvmodule::AppError&) {
    return false;
  }
}

bool learnModel(const LearningJob& job) {
  printStepStart(kLearningStep);
  const std::string base = cvmodule::modUtility::removeExtension(job.inputFile);
  const std::string transeQdt = base + ".transe.qdt", transeCsv = base + ".transe.csv";
  // After a dialog the global range table is already built. Otherwise the check comes first, so
  // that no range script runs for columns that do not fit. Exceptions from this block go to the
  // caller.
  if (!job.fromDialog) {
    if (!checkSelectedColumns(job.selection.nodeDivisions, job.inputColumns, job.inputColumnKinds)) return false;
    cvmodule::g_rangeTable = makeRangeTable(job.inputFile, job.selection);
  }
  bool learned = false;
  try {
    // The steps build on one another: the discretised table, its CSV form, then the structure from
    // that CSV. A false or non-zero result throws nothing and leaves learned false.
    if (cvmodule::modKBXUtil::discretizeTable(job.inputFile, transeQdt, cvmodule::g_sysInfo, cvmodule::g_rangeTable)) {
      cvmodule::modKBXUtil::convertTableFile(cvmodule::g_sysInfo, transeQdt, transeCsv);
      if (cvmodule::cvproBatch::LearningStructure(transeCsv, job.modelFile, job.params) == 0) {
        cvmodule::clsSystem& system = cvmodule::modSingleton::getSystem();
        // The learning step writes the file itself, so it is loaded again to add the name and the
        // numeric bounds behind the state names.
        auto network = system.LoadNetFile(job.modelFile, kXmlBif);
        checked(network->put_Name(job.dataName.empty() ? dataFileName(job.inputFile) : job.dataName));
        setNodeAttributes(*network, cvmodule::g_rangeTable);
        addCriterionKeys(*network);
        checked(network->SaveToFile(kXmlBif, Variant(job.modelFile)));
        learned = true;
      }
    }
  } catch (...) {
    // The exception ends here as a stored error, which lets the cleanup below run and the caller
    // see false.
    cvmodule::modCVError::saveErrInfo(std::current_exception());
  }
  cvmodule::toolbox::removeFile(transeCsv);
  if (learned) printStepEnd(kLearningStep);
  return learned;
}

bool writeModelTables(const std::string& modelFile, const ModelTables& tables) {
  if (!cvmodule::modUtility::fileExists(modelFile)) return false;
  auto network = cvmodule::modSingleton::getSystem().LoadNetFile(modelFile, 0);
  std::string target = tables.result;
  // Each table is written as CSV, converted and its CSV removed in turn. An exception for the
  // summary leaves the function before the CPT table is begun.
  cvmodule::modKBXUtil::writeSummaryCsv(tables.resultCsv, *network);
  cvmodule::modKBXUtil::convertCsvToQdt(cvmodule::g_sysInfo, tables.resultCsv, "2,str,str", target);
  cvmodule::toolbox::removeFile(tables.resultCsv);
  target = tables.cpt;
  cvmodule::modKBXUtil::writeCPTCsv(tables.cptCsv, *network);
  cvmodule::modKBXUtil::convertCsvToQdt(cvmodule::g_sysInfo, tables.cptCsv, "5,str,str,str,str,dbl", target);
  cvmodule::toolbox::removeFile(tables.cptCsv);
  return true;
}

}  // namespace netnodes
