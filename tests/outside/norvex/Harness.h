#pragma once
// Runs scripts through the engine's entry and shows tables as text.
#include <memory>
#include <string>
#include <vector>

#include "plugins/dslib/DataSheet.h"

namespace enginetest {

// A scratch folder "<ROOTDIR>/w" (made on first use).
std::string work();
std::string path(const std::string& name);  // work() + "/" + name
void writeText(const std::string& file, const std::string& text);
std::string readText(const std::string& file);

struct Outcome {
  int16_t flag = -1;
  std::vector<std::unique_ptr<dslib::DataSheet>> outputs;
  std::string answer;  // the answer file's text after a failure
};

// Writes the script into a file and runs it with exprEval.
Outcome run(const std::string& script, const std::string& names = "",
            const std::vector<dslib::DataSheet*>& inputs = {}, int nOut = 0, double budget = 50);

// "name,name\nv,v\n..." of a sheet: integers without point, reals as %g, texts as they are.
std::string render(dslib::DataSheet& sheet);
std::string renderFile(const std::string& qdtPath);
// Column types of a sheet as "1,2,3".
std::string types(dslib::DataSheet& sheet);
// A binary data-sheet file from comma-separated text with a header line.
void makeQdt(const std::string& qdtPath, const std::string& csv);
std::unique_ptr<dslib::DataSheet> loadQdt(const std::string& qdtPath);

}  // namespace enginetest
