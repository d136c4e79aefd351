/*
 * Carries scripts and tables between test code and the engine. A script is written to a numbered
 * file, exprEval runs it with sheets passed as addresses in an integer array, and flag, new sheets
 * and answer text return as one Outcome. Tables travel as comma text: makeQdt runs a small script
 * to make a binary sheet, and render turns cells back into text.
 */
#include "Harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/plugins/dslib/TestRoot.h"
#include "outside/norvex/Engine.h"

namespace enginetest {

std::string work() {
  std::string w = dslibtest::rootDir() + "/w";
  std::filesystem::create_directories(w);
  return w;
}

std::string path(const std::string& name) { return work() + "/" + name; }

void writeText(const std::string& file, const std::string& text) { dslibtest::writeAll(file, text); }
std::string readText(const std::string& file) { return dslibtest::readAll(file); }

Outcome run(const std::string& script, const std::string& names,
            const std::vector<dslib::DataSheet*>& inputs, int nOut, double budget) {
  static int counter = 0;
  const std::string file = path("script" + std::to_string(++counter) + ".txt");
  writeText(file, script);
  // Slot 0 takes the input count, slot 1 the output count, and the input addresses follow from
  // slot 2. Two inputs and one output give 13 slots, the unused ones zero.
  std::vector<intptr_t> argv(inputs.size() + nOut + 10, 0);
  argv[0] = static_cast<intptr_t>(inputs.size());
  argv[1] = nOut;
  for (size_t i = 0; i < inputs.size(); ++i) argv[2 + i] = reinterpret_cast<intptr_t>(inputs[i]);
  Outcome o;
  o.flag = 0;
  norvex::exprEval(&o.flag, &budget, argv.data(), file.c_str(), names.c_str(), nullptr);
  // Output addresses are read from slot 0 on, where the counts stood before the call. Each
  // unique_ptr takes ownership, and a zero slot becomes a null output.
  for (int j = 0; j < nOut; ++j)
    o.outputs.emplace_back(reinterpret_cast<dslib::DataSheet*>(argv[j]));
  if (std::filesystem::exists(file + ".ans")) o.answer = readText(file + ".ans");
  return o;
}

namespace {
std::string cell(dslib::DataSheet& s, int r, int c) {
  char buf[64];
  switch (s.column_type(c)) {
    case dslib::kStringColumn:
      return s.string_cell(r, c);
    case dslib::kIntegerColumn: {
      int32_t v = 0;
      s.get_int_cell(r, c, &v);
      return std::to_string(v);
    }
    default: {
      double v = 0;
      s.get_real_cell(r, c, &v);
      std::snprintf(buf, sizeof buf, "%g", v);
      return buf;
    }
  }
}
}  // namespace

std::string render(dslib::DataSheet& s) {
  s.reopen();
  std::string out;
  for (int c = 0; c < s.column_count(); ++c) out += (c ? "," : "") + s.column_name(c);
  out += "\n";
  for (int r = 0; r < s.row_count(); ++r) {
    for (int c = 0; c < s.column_count(); ++c) out += (c ? "," : "") + cell(s, r, c);
    out += "\n";
  }
  return out;
}

std::string types(dslib::DataSheet& s) {
  std::string out;
  for (int c = 0; c < s.column_count(); ++c) out += (c ? "," : "") + std::to_string(s.column_type(c));
  return out;
}

std::unique_ptr<dslib::DataSheet> loadQdt(const std::string& qdtPath) {
  auto s = std::make_unique<dslib::DataSheet>(50);
  if (!s->read_from_binary_file(qdtPath)) ADD_FAILURE() << "cannot read " << qdtPath;
  return s;
}

std::string renderFile(const std::string& qdtPath) { return render(*loadQdt(qdtPath)); }

void makeQdt(const std::string& qdtPath, const std::string& csv) {
  writeText(qdtPath + ".src.csv", csv);
  Outcome o = run("a=read_file(\"" + qdtPath + ".src.csv\");\ndump_to_file(a,\"" + qdtPath + "\");\n");
  // Leaves only this function on failure; the caller goes on.
  ASSERT_EQ(o.flag, 0) << o.answer;
}

}  // namespace enginetest
