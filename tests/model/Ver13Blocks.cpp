/*
 * Builds the text of version-1.3 projects from small descriptions, so reader tests need no stored
 * sample files. The functions nest as the format does: a project holds node blocks, and a node
 * block joins its comma-separated line, its argument set, its result blocks and a ready-made loop
 * block. Lines end in CR LF, and counts are taken from the lists, so a test that wants malformed
 * text edits the result or passes odd field values.
 */
#include "Ver13Blocks.h"

namespace ver13 {

namespace {
const std::string kEol = "\r\n";
}

std::string argBlock(const Arg& a) {
  std::string s = "--- Begin of NodeIOArg" + kEol + "name = " + kEol + a.name + kEol + "type = " + kEol + a.type + kEol;
  if (a.parentOut.empty())
    s += "parent NodeIOArg = nothing" + kEol;
  else
    s += "parent NodeIOArg = " + kEol + argBlock({a.parentOut, -1, "", a.type});
  return s + "parent Number = " + kEol + " " + std::to_string(a.parent) + " " + kEol + "--- End of NodeIOArg" + kEol;
}

std::string argSet(const std::vector<Arg>& inputs, const std::vector<Arg>& outputs) {
  std::string s = "--- Begin of NodeIOArgSet" + kEol + "nInput =" + kEol + std::to_string(inputs.size()) + kEol +
                  "input name =" + kEol;
  for (const Arg& a : inputs) s += argBlock(a);
  s += "nOutput =" + kEol + std::to_string(outputs.size()) + kEol + "output name =" + kEol;
  for (const Arg& a : outputs) s += argBlock(a);
  return s + "--- End of NodeIOArgSet" + kEol;
}

std::string dataBlock(const std::string& qdtFile) {
  return "--- Begin of NodeIOData" + kEol + "m_qdtPathName = " + kEol + qdtFile + kEol + "m_sobjName = " + kEol + kEol +
         "m_txtPathName = " + kEol + kEol + "--- End of NodeIOData" + kEol;
}

std::string loopBlock(const std::vector<int>& inner, int endNode, int innerArgs) {
  std::string s = "Begin of loopInfo" + kEol + "m_loopInternalNodeN = " + kEol + std::to_string(inner.size()) + kEol +
                  "m_loopInternalNode.newKey = " + kEol;
  for (int k : inner) s += std::to_string(k) + kEol;
  s += "m_loopInternalNodeEnd.newKey = " + kEol;
  // Only a number above 0 names an end node; a negative one writes "is nothing" just as 0 does.
  s += endNode > 0 ? "is exist" + kEol + std::to_string(endNode) + kEol : "is nothing" + kEol;
  s += "m_loopInternalNodeLogData = " + kEol;
  // There is one log entry per inner node, so two inner nodes give loop0.qdt and loop1.qdt, in
  // step with the count written at the top.
  for (size_t i = 0; i < inner.size(); ++i) s += "is exist" + kEol + dataBlock("loop" + std::to_string(i) + ".qdt");
  s += "m_loopInternalIOInputArgN = " + kEol + std::to_string(innerArgs) + kEol;
  for (int i = 0; i < innerArgs; ++i) s += argBlock({"in" + std::to_string(i), 1, "table"});
  s += "m_loopInternalIOOutputArgN = " + kEol + "0" + kEol;
  return s + "m_loopSemanticsIsFix = " + kEol + "True" + kEol + "End of loopInfo" + kEol;
}

std::string nodeLine(const Node& n) {
  std::string s = n.name + "," + std::to_string(n.parents.size());
  for (int p : n.parents) s += "," + std::to_string(p);
  // Node{"filter", {1}, 12} gives
  // "filter,1,1,100,200,filterの表示,12,memo,0,C:\data\input.csv,2001/01/01,100,0,0,True". The parent
  // count comes before the parents, so the later fields shift with its value. x is text, which
  // lets a test put a non-number there.
  s += "," + n.x + ",200," + n.name + "の表示," + std::to_string(n.capType) + ",memo,0," + n.path +
       ",2001/01/01," + std::to_string(n.objAttr) + ",0,0,True";
  return s + kEol;
}

std::string nodeBlock(const Node& n) {
  std::string s = nodeLine(n) + argSet(n.inputs, n.outputs);
  if (n.results.empty()) {
    s += "HasResult = False" + kEol;
  } else {
    s += "HasResult = True" + kEol;
    for (const std::string& r : n.results) s += dataBlock(r);
  }
  // The loop text is always present; by default it describes a loop without inner nodes.
  return s + n.loop;
}

std::string projectFile(const std::vector<Node>& nodes) {
  // The count must equal the number of blocks that follow. Parent numbers inside the blocks are
  // positions in this list, from 1.
  std::string s = "C:\\in" + kEol + "C:\\out" + kEol + std::to_string(nodes.size()) + kEol;
  for (const Node& n : nodes) s += nodeBlock(n);
  return s + "m_externalExcelTargetNodeKey =" + kEol + " 0 " + kEol + "m_editorPathForZelto =" + kEol + kEol;
}

}  // namespace ver13
