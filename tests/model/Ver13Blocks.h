#pragma once
// Text of version-1.3 project blocks for the reader tests: argument blocks,
// argument sets, result blocks, loop blocks and whole node blocks, CR LF.
#include <string>
#include <utility>
#include <vector>

namespace ver13 {

struct Arg {
  Arg(std::string n, int p = -1, std::string po = "", std::string t = "NodeIODataType_qdtFile")
      : name(std::move(n)), parent(p), parentOut(std::move(po)), type(std::move(t)) {}
  std::string name;
  int parent = -1;             // parent number line
  std::string parentOut;       // parent output name; "" writes "nothing"
  std::string type = "NodeIODataType_qdtFile";
};

std::string argBlock(const Arg& a);
std::string argSet(const std::vector<Arg>& inputs, const std::vector<Arg>& outputs);
// One NodeIOData block for a result file of the work folder.
std::string dataBlock(const std::string& qdtFile);
// A loop block of N inner nodes; endNode 0 writes "is nothing"; each log
// entry is "is exist" with a result block.
std::string loopBlock(const std::vector<int>& inner = {}, int endNode = 0, int innerArgs = 0);

struct Node {
  Node(std::string n, std::vector<int> p = {}, int kind = 0, int attr = 100, std::vector<Arg> in = {},
       std::vector<Arg> out = {}, std::vector<std::string> res = {})
      : name(std::move(n)), parents(std::move(p)), capType(kind), objAttr(attr), inputs(std::move(in)),
        outputs(std::move(out)), results(std::move(res)) {}
  std::string name;
  std::vector<int> parents;
  int capType = 0;
  int objAttr = 100;
  std::vector<Arg> inputs;
  std::vector<Arg> outputs;
  std::vector<std::string> results;  // "HasResult = True" with these files
  std::string loop = loopBlock();
  std::string x = "100";
  std::string path = "C:\\data\\input.csv";
};

std::string nodeLine(const Node& n);
std::string nodeBlock(const Node& n);
// A whole projDefFile.txt: the two folders, the count, the blocks and the
// four trailing lines.
std::string projectFile(const std::vector<Node>& nodes);

}  // namespace ver13
