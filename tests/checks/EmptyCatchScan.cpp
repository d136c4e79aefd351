// Finds catch blocks whose body is empty or holds only comments, in the C++
// files under the folders given, and names each as file:line.  A failure the
// program handles must leave a trace (a message, a return value, a log line),
// so the scan fails while one such block is left.
//
//   EmptyCatchScan <root> [<folder>...]   folders relative to root; none: all
//                                         of root but tests/, build/ and
//                                         hidden folders
// Exit status: 0 none found, 1 some found, 2 a usage or reading fault.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isSource(const fs::path& p) {
  static const std::vector<std::string> kinds{".cpp", ".cc", ".cxx", ".h", ".hpp", ".hxx", ".inl", ".ipp"};
  return std::find(kinds.begin(), kinds.end(), p.extension().string()) != kinds.end();
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments, string and character literals turned into blanks,
// line breaks kept, so that positions and line numbers stay those of the file.
std::string codeOnly(const std::string& s) {
  std::string out = s;
  const size_t n = s.size();
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  size_t i = 0;
  while (i < n) {
    const char c = s[i];
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      size_t e = i;
      while (e < n && s[e] != '\n') {
        if (s[e] == '\\' && e + 1 < n && s[e + 1] == '\n') ++e;  // a continued line comment
        ++e;
      }
      blank(i, e);
      i = e;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      const size_t e = end == std::string::npos ? n : end + 2;
      blank(i, e);
      i = e;
    } else if (c == 'R' && i + 1 < n && s[i + 1] == '"' && (i == 0 || !isWordChar(s[i - 1]) || s[i - 1] == 'u' ||
                                                            s[i - 1] == 'U' || s[i - 1] == 'L' || s[i - 1] == '8')) {
      const size_t open = s.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const size_t end = s.find(close, open + 1);
      const size_t e = end == std::string::npos ? n : end + close.size();
      blank(i, e);
      i = e;
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1])) &&
                                           i + 1 < n && std::isxdigit(static_cast<unsigned char>(s[i + 1]))))) {
      // A quote between two hex digits is a digit separator (1'000), not a literal.
      size_t e = i + 1;
      while (e < n && s[e] != c && s[e] != '\n') e += s[e] == '\\' ? 2 : 1;
      blank(i, e + 1);
      i = e + 1;
    } else {
      ++i;
    }
  }
  return out;
}

struct Finding {
  std::string file;
  int line;
};

void scanFile(const fs::path& file, const std::string& shown, std::vector<Finding>& found, bool& fault) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
    fault = true;
    return;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string code = codeOnly(text);
  const size_t n = code.size();
  for (size_t at = code.find("catch"); at != std::string::npos; at = code.find("catch", at + 5)) {
    if ((at > 0 && isWordChar(code[at - 1])) || (at + 5 < n && isWordChar(code[at + 5]))) continue;
    size_t i = at + 5;
    while (i < n && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    if (i >= n || code[i] != '(') continue;
    int depth = 0;
    for (; i < n; ++i) {
      if (code[i] == '(') ++depth;
      if (code[i] == ')' && --depth == 0) break;
    }
    ++i;
    while (i < n && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    if (i >= n || code[i] != '{') continue;
    ++i;
    while (i < n && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
    if (i < n && code[i] == '}') {
      const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
      found.push_back({shown, line});
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: EmptyCatchScan <root> [<folder>...]\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<fs::path> folders;
  if (argc > 2) {
    for (int k = 2; k < argc; ++k) folders.push_back(root / argv[k]);
  } else {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec)) {
      const std::string name = e.path().filename().string();
      if (e.is_directory() && name != "tests" && name != "build" && name[0] != '.') folders.push_back(e.path());
    }
    if (ec) {
      std::fprintf(stderr, "cannot list %s: %s\n", root.string().c_str(), ec.message().c_str());
      return 2;
    }
  }
  std::vector<fs::path> files;
  bool fault = false;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      std::fprintf(stderr, "no folder %s\n", folder.string().c_str());
      fault = true;
      continue;
    }
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_directory() && it->path().filename().string().starts_with(".")) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && isSource(it->path())) files.push_back(it->path());
    }
    if (ec) {
      std::fprintf(stderr, "cannot list %s: %s\n", folder.string().c_str(), ec.message().c_str());
      fault = true;
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Finding> found;
  for (const fs::path& f : files) scanFile(f, f.lexically_relative(root).generic_string(), found, fault);
  for (const Finding& f : found) std::printf("%s:%d: empty catch block\n", f.file.c_str(), f.line);
  if (!found.empty()) {
    std::printf("%zu empty catch blocks in %zu files scanned; each must handle, report or log its failure\n",
                found.size(), files.size());
    return 1;
  }
  if (fault) return 2;
  std::printf("no empty catch block in %zu files\n", files.size());
  return 0;
}
