// A table held in a data sheet filtered by sel() on several threads gives the
// sheet one thread gives: the same rows in the same order, the same string
// lists, the same written file, and the same fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "outside/norvex/Interpreter.h"
#include "outside/norvex/Parser.h"
#include "outside/norvex/Table.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/plugins/dslib/TestRoot.h"

namespace {

constexpr int kRows = 300000;  // several blocks of rows, a last one cut short

// t: s (text: repeated, empty, an index outside the list), n (integer, few
// values, so many ties), x (real: ties at 0.5, NaN cells), k (text).
std::shared_ptr<norvex::SheetRef> makeSource(int64_t budget) {
  auto ref = std::make_shared<norvex::SheetRef>();
  ref->owned = std::make_unique<dslib::DataSheet>(budget);
  ref->sheet = ref->owned.get();
  dslib::DataSheet& s = *ref->sheet;
  if (!s.create(4, {"s", "n", "x", "k"},
                {dslib::kStringColumn, dslib::kIntegerColumn, dslib::kRealColumn, dslib::kStringColumn}, kRows))
    return nullptr;
  const std::vector<std::string> texts = {"a", "", "b", "値", "a longer text"}, keys = {"p", "q"};
  const int32_t counts[] = {int32_t(texts.size()), 0, 0, int32_t(keys.size())};
  s.allocate_strings(counts);
  for (size_t i = 0; i < texts.size(); ++i) s.set_column_string(0, int(i), texts[i].c_str(), int64_t(texts[i].size()) + 1);
  for (size_t i = 0; i < keys.size(); ++i) s.set_column_string(3, int(i), keys[i].c_str(), int64_t(keys[i].size()) + 1);
  uint64_t state = 7;
  std::vector<char> row(size_t(s.row_width()));
  for (int r = 0; r < kRows; ++r) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int32_t text = int32_t((state >> 33) % 6) - 1;  // -1: outside the list, an empty text
    const int32_t n = int32_t((state >> 40) % 5);
    const uint64_t pick = (state >> 20) % 16;
    const double x = pick == 0 ? std::numeric_limits<double>::quiet_NaN() : pick < 4 ? 0.5 : double(pick) / 16;
    const int32_t key = int32_t(r % 3 == 0);
    std::memcpy(row.data() + s.cell_offset(0), &text, 4);
    std::memcpy(row.data() + s.cell_offset(1), &n, 4);
    std::memcpy(row.data() + s.cell_offset(2), &x, 8);
    std::memcpy(row.data() + s.cell_offset(3), &key, 4);
    if (!s.append_row(row.data())) return nullptr;
  }
  if (!s.finish()) return nullptr;
  return ref;
}

struct Filtered {
  std::string fault;  // the fault's message, empty when the script ran
  std::string file;   // the result sheet as written
  int rows = 0;
};

Filtered filter(const std::shared_ptr<norvex::SheetRef>& source, int64_t budget, const std::string& script,
                int threads, const std::string& name) {
  Filtered out;
  norvex::Interpreter in(budget, nullptr);
  in.setThreads(threads);
  in.bind("t", norvex::Table::fromSheet(source));
  try {
    in.run(norvex::parseScript(script), script, "");
    norvex::Table r = in.take("r");
    auto sheet = norvex::releaseSheet(r, budget);
    out.rows = sheet->row_count();
    const std::string path = dslibtest::rootDir() + "/" + name + ".qdt";
    if (!sheet->write_to_binary_file(path)) out.fault = "not written";
    else out.file = dslibtest::readAll(path);
  } catch (const std::exception& e) {
    out.fault = e.what();
  }
  return out;
}

TEST(SheetFilter, ManyThreadsKeepTheOneThreadRows) {
  struct Case {
    const char* script;
    int expectedRows;  // -1: not counted here
    bool faults = false;
  };
  const Case cases[] = {
      {"r=sel(t(\"x\")>0.5, t);", -1},
      {"r=sel(t(\"x\")>=0.5 && t(\"n\")!=2, t);", -1},
      {"r=sel(t(\"s\")==\"\" || t(\"s\")>\"a\", t);", -1},      // texts, empty ones among them
      {"r=sel(!(t(\"x\")<=0.5) && t(\"k\")==\"q\", t({3,1}));", -1},  // columns picked and reordered
      {"r=sel(t(\"n\")>mean(t(\"n\")), t);", -1},              // the condition taken whole
      {"r=sel(t(\"x\")>2, t);", 0},                           // nothing kept
      {"r=sel(t(\"n\")>=0, t);", kRows},                      // everything kept
      {"r=sel(t(\"nosuch\")>1, t);", -1, true},               // the same fault
  };
  // In memory, and paged through its row store (a budget of one million bytes).
  for (int64_t budget : {int64_t(100), int64_t(1000000)}) {
    SCOPED_TRACE(budget);
    const auto source = makeSource(budget);
    ASSERT_TRUE(source);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.script);
      const Filtered one = filter(source, budget, c.script, 1, "one");
      EXPECT_EQ(one.fault.empty(), !c.faults) << one.fault;
      if (c.expectedRows >= 0) EXPECT_EQ(one.rows, c.expectedRows);
      for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        const Filtered many = filter(source, budget, c.script, threads, "many");
        EXPECT_EQ(many.fault, one.fault);
        EXPECT_EQ(many.rows, one.rows);
        EXPECT_TRUE(many.file == one.file);
      }
    }
  }
}

}  // namespace
