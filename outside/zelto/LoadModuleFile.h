#pragma once
// The load module of the optimisation product: a copy of the runner program
// with the translated model attached behind it (the model text, its length
// and a mark).  The compiler writes it; the runner finds its model in its
// own file.
#include <optional>
#include <string>

namespace zeltoproduct {

// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);
// Writes the file anew; false on any error.
bool writeFile(const std::string& path, const std::string& bytes);

// Writes "<runner bytes><model><length><mark>" to target, executable.
bool writeLoadModule(const std::string& runnerPath, const std::string& modelText, const std::string& target);
// The model attached to the program file; nullopt when there is none.
std::optional<std::string> attachedModel(const std::string& programPath);

}  // namespace zeltoproduct
