// No node kind is compared or switched on by its bare number: the product's
// code asks the kind table (model/CapType.h, system/NodeKinds.h) or names the
// kind.  Only the readers and writers of the old file formats map numbers.
// The check reads every source file of the product folders and names each
// raw kind comparison as file:line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The product's folders from the system layer up: node kinds exist there
// (the table is in system/); the layers below cannot see it.
const char* const kProductFolders[] = {"system",    "model", "commonui",  "nodeservers", "forwarder", "execution",
                                       "flow",      "workspace", "datasheet", "dialogs",   "netmodule", "shell"};

// The kind table itself and the file formats' readers and writers, whose
// numbers are the codes written in old files.
const std::set<std::string> kAllowed = {"system/NodeKinds.h", "model/qelNodeVer21.cpp",
                                        "model/qelNodeIOMatchInfoFile.cpp", "model/qelNodePersist.cpp"};

struct Finding {
  std::string place;  // file:line
  std::string line;
};

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b);
}

// The raw kind comparisons of one file's text.  A kind is held by capType,
// by a variable named kind, by a variable set from capType, or by the
// parameter of a function named for kinds (isMethodKind(int32_t k)).
std::vector<Finding> rawKindUses(const std::string& name, const std::string& text) {
  std::vector<Finding> found;
  static const std::regex capTypeNumber(R"(capType\s*(\(\s*\))?\s*[!=]=\s*\d|\b\d+\s*[!=]=\s*[\w.>\-]*capType\b)");
  static const std::regex kindVariable(
      R"(\b(?:int|int16_t|int32_t|short|auto)\s+(\w+)\s*=\s*[^;=]*\bcapType\b(?:\s*\(\s*\))?\s*;)");
  static const std::regex localKindConstant(R"(\bconstexpr\s+(?:int|int16_t|int32_t)\s+\w*(?:Kind|CapType)\w*\s*=\s*\d)");
  static const std::regex kindSet(R"(std::set<int(?:16_t|32_t)?>\s+\w*[kK]inds\s*=\s*\{\s*\d)");
  static const std::regex caseNumber(R"(\bcase\s+\d+\s*:)");
  static const std::regex kindParameter(R"(\w*Kind\w*\s*\(\s*(?:const\s+)?(?:int|int16_t|int32_t)\s+(\w+)\s*\))");
  static const std::regex loopOverNumbers(R"(for\s*\(\s*(?:int|int16_t|int32_t|auto)\s+(?:kind|capType)\s*:\s*\{\s*\d)");
  std::set<std::string> kindVars;
  std::string vars;  // the names that hold a kind, as a regex alternation
  std::regex varNumber, oneOfNumbers, kindSwitch;
  std::string switchIndent;  // the indentation of an open switch on a kind
  bool inKindSwitch = false;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string code = line.substr(0, line.find("//"));
    // A function ends at a brace in the first column: its kind variables go.
    if (!code.empty() && code[0] == '}') kindVars.clear();
    std::smatch m;
    if (std::regex_search(code, m, kindVariable)) kindVars.insert(m[1]);
    if (std::regex_search(code, m, kindParameter)) kindVars.insert(m[1]);
    std::string nowVars = "capType|kind";
    for (const std::string& v : kindVars) nowVars += "|" + v;
    if (nowVars != vars) {
      vars = nowVars;
      varNumber = std::regex("\\b(?:" + vars + ")\\s*[!=]=\\s*\\d");
      oneOfNumbers = std::regex("oneOf\\(\\s*[\\w.>\\-]*(?:" + vars + ")\\s*,\\s*\\{\\s*\\d");
      kindSwitch = std::regex("switch\\s*\\(\\s*[\\w.>\\-]*(?:" + vars + ")\\s*(?:\\(\\s*\\))?\\s*\\)");
    }
    if (std::regex_search(code, kindSwitch)) {
      inKindSwitch = true;
      switchIndent = code.substr(0, code.find_first_not_of(" \t"));
    } else if (inKindSwitch && code == switchIndent + "}") {
      inKindSwitch = false;
    }
    const bool raw = std::regex_search(code, capTypeNumber) || std::regex_search(code, varNumber) ||
                     std::regex_search(code, oneOfNumbers) || std::regex_search(code, localKindConstant) ||
                     std::regex_search(code, kindSet) || std::regex_search(code, loopOverNumbers) || (inKindSwitch && std::regex_search(code, caseNumber));
    if (raw) found.push_back({name + ":" + std::to_string(n), trimmed(line)});
  }
  return found;
}

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string listed(const std::vector<Finding>& found) {
  std::string text;
  for (const Finding& f : found) text += f.place + ": " + f.line + "\n";
  return text;
}

std::vector<std::string> places(const std::vector<Finding>& found) {
  std::vector<std::string> p;
  for (const Finding& f : found) p.push_back(f.place);
  return p;
}

TEST(KindCodesNamed, TheCheckFindsEachFormOfARawKind) {
  const std::string faulty =
      "bool a(const qelNode& nd) { return nd.capType == 36; }\n"       // 1
      "bool b(int capType) { return 58 != capType; }\n"                // 2
      "void c(qelNode& nd) {\n"                                        // 3
      "  const int k = nd.capType;\n"                                  // 4
      "  if (k == 25 || k == nodekind::DataFile) return;\n"            // 5
      "  switch (k) {\n"                                               // 6
      "    case 34: break;\n"                                          // 7
      "    case nodekind::Module: break;\n"                            // 8
      "  }\n"                                                          // 9
      "}\n"                                                            // 10
      "constexpr int kZeltoModelKind = 36;\n"                          // 11
      "bool d(int32_t kind) { return oneOf(kind, {13, 29}); }\n"      // 12
      "static const std::set<int> runKinds = {1, 38};\n"               // 13
      "int e(int k) { if (k == 0) return 1; return k; }\n"             // 14: k is no kind here
      "bool isMethodKind(int32_t k) {\n"                               // 15
      "  switch (k) {\n"                                               // 16
      "    case 9: case 10: return true;\n"                            // 17
      "  }\n"                                                          // 18
      "}\n"                                                            // 19
      "void f() { for (int32_t kind : {9, 10}) install(kind); }\n";   // 20
  EXPECT_EQ(places(rawKindUses("f.cpp", faulty)),
            (std::vector<std::string>{"f.cpp:1", "f.cpp:2", "f.cpp:5", "f.cpp:7", "f.cpp:11", "f.cpp:12",
                                      "f.cpp:13", "f.cpp:17", "f.cpp:20"}))
      << listed(rawKindUses("f.cpp", faulty));
}

TEST(KindCodesNamed, TheCheckPassesNamedKindsAndOtherNumbers) {
  const std::string sound =
      "bool a(const qelNode& nd) { return nd.capType == nodekind::OptimisationModel; }\n"
      "void c(qelNode& nd) {\n"
      "  switch (nd.capType) {\n"
      "    case nodekind::Script: break;\n"
      "  }\n"
      "  switch (count) {\n"
      "    case 2: break;\n"
      "  }\n"
      "  if (nd.nParent == 0 && nd.capType != nodekind::SScript) return;\n"
      "}\n";
  EXPECT_TRUE(rawKindUses("g.cpp", sound).empty()) << listed(rawKindUses("g.cpp", sound));
}

TEST(KindCodesNamed, NoProductFileComparesARawKind) {
  const fs::path root = fs::path(KBX_TEST_DATA_DIR).parent_path().parent_path();
  std::vector<Finding> found;
  for (const char* folder : kProductFolders) {
    const fs::path dir = root / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string rel = fs::relative(e.path(), root).generic_string();
      if (kAllowed.count(rel)) continue;
      for (Finding& f : rawKindUses(rel, readAll(e.path()))) found.push_back(std::move(f));
    }
  }
  EXPECT_TRUE(found.empty()) << "kinds compared by number; use the kind table's predicates or nodekind:: names:\n"
                             << listed(found);
}

}  // namespace
