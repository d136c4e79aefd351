// Range tables of a network and the discretisation of a table by them.
#include <exception>
#include <filesystem>

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/ScriptText.h"

namespace cvmodule::modKBXUtil {

using platform::scriptText;

namespace {

// Refuses a bound that cannot stand in a script as a number.
void checkBound(const std::string& bound) {
  double value = 0;
  // A bound goes into the script without quotes, so it has to parse as a number. A bound that
  // fails is reported with the same error as a name the script cannot hold.
  if (!modUtility::parseNumber(bound, value)) toolbox::refuseName(bound);
}

// Everything but kind "1" counts as an interval, so a row with an unexpected kind takes the
// numeric path and has its bound checked.
bool isInterval(const RangeRow& row) { return row.kind != "1"; }

// The discretising script of the range rows.
std::string discretizeScript(const std::string& data, const std::string& out, const RangeTable& rows) {
  toolbox::TextLines s;
  s.print("table=read_binary(" + scriptText(data) + ");").print("tits=titles(table);").print("ans={};");
  int columns = 0;
  std::string lastName;
  for (const RangeRow& row : rows) {
    const std::string name = scriptText(row.node);
    // A change of node name starts a new script variable ans1, ans2 and so on, so the rows of one
    // node must stand next to each other. The count test lets the first row start a column
    // whatever its name is.
    if (columns == 0 || row.node != lastName) {
      lastName = row.node;
      const std::string k = std::to_string(++columns);
      if (!isInterval(row)) {
        s.print("tmp=sel(belong(tits," + name + "),tits);\r\nans" + k + "={};\r\nif(nrow(tmp)>0){\r\n   ans" + k +
                "=table(" + name + ");\r\n}");
      } else {
        s.print("tmp=sel(belong(tits," + name + "),tits);\r\n");
        s.print("ans" + k + "={};\r\n");
        // Every record starts in state "001", and the interval rows below then overwrite it.
        s.print("if(nrow(tmp)>0){\r\n    ans" + k + "=rep(\"001\",nrow(table));\r\n}");
      }
    }
    // Rows are applied in table order and a later match wins, so bounds must ascend. With bounds
    // 0, 10 and 20 labelled 001, 002 and 003, the value 15 becomes 001, then 002 at 10, and stays
    // there because it is below 20. A row labelled "inf" makes no cut.
    if (isInterval(row) && row.label != "inf") {
      const std::string k = std::to_string(columns);
      s.print("if(nrow(tmp)>0){    ans" + k + "(" + name + ")=sel(table(" + name + ")>=" + row.bound + "," +
              scriptText(row.label) + ",ans" + k + ");}");
    }
  }
  // Only the columns found in the data are joined, in the order in which their nodes first appear
  // in the range table.
  for (int j = 1; j <= columns; ++j) {
    const std::string k = std::to_string(j);
    s.print("if(nrow(ans" + k + ")>0){\r\n    ans=cbind(ans,ans" + k + ");\r\n}\r\n");
  }
  // When no node of the range table is a column of the data, the table is written out unchanged.
  s.print("if(nrow(ans)==0){\r\nans=table;\r\n}");
  s.print("dump_to_file(ans," + scriptText(out) + ");");
  return s.text();
}

}  // namespace

RangeTable getNodeRanges(cvapi::CNetwork& network) {
  RangeTable rows;
  try {
    for (const auto& node : toolbox::nodesOf(network)) {
      const std::string name = toolbox::nameOf(*node);
      std::string first;
      toolbox::checked(node->get_Attribute("001", &first));
      const auto attributes = toolbox::attributesOf(*node);
      // A non-empty attribute "001" marks a numeric node. Its attributes then give the intervals,
      // the key as label and the value as lower bound, apart from the reserved keys.
      if (!first.empty() && !attributes.empty()) {
        for (const auto& [key, value] : attributes)
          if (!isReservedNodeAttr(key)) rows.push_back({name, key, "0", value});
      } else {
        const int32_t states = toolbox::stateCount(*node);
        for (int32_t i = 0; i < states; ++i) rows.push_back({name, toolbox::stateLabel(*node, i), "1", "-1"});
      }
    }
  } catch (...) {
    // The error is shown here and not passed on, so the caller receives the rows gathered before
    // the failure.
    modCVError::showErrInfo(std::current_exception());
  }
  return rows;
}

bool discretizeTable(const std::string& dataFile, const std::string& outFile, const NodeSystemInfo& sysInfo,
                     const RangeTable& rangeTable) {
  const std::string script = modUtility::removeExtension(dataFile) + ".revise.edf";
  try {
    if (rangeTable.empty()) {
      // Without ranges there is nothing to cut. The data is copied as it is and no script is
      // written.
      std::filesystem::copy_file(dataFile, outFile, std::filesystem::copy_options::overwrite_existing);
      return true;
    }
    // All texts are checked before the old output is removed, so a refused name or bound leaves an
    // earlier output file in place.
    checkScriptName(dataFile);
    checkScriptName(outFile);
    for (const RangeRow& row : rangeTable) {
      checkScriptName(row.node);
      checkScriptName(row.label);
      if (isInterval(row) && row.label != "inf") checkBound(row.bound);
    }
    // The old output goes first, so that a file from an earlier run cannot pass for the result of
    // this one.
    toolbox::removeFile(outFile);
    toolbox::writeText(script, discretizeScript(dataFile, outFile, rangeTable));
    runScriptFor(sysInfo, script, outFile);
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
    toolbox::removeFile(script);
    return false;
  }
  toolbox::removeFile(script);
  return true;
}

}  // namespace cvmodule::modKBXUtil
