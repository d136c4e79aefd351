#pragma once
// Models of the prediction benchmarks: a tree of seven nodes and naive Bayes
// over the rows x, y (numbers), z (red or blue), class cls (yes or no); the
// same models in awk, and the rows as a data-sheet file and as text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/FilterTable.h"
#include "plugins/dslib/DataSheet.h"

namespace benchmodels {

inline const char* kTree =
    "DecisionTree\r\ntarget\t1\tcls\r\nclasses\tyes\tno\r\nnodes\t7\r\n1\t0\t\t\t500,500\r\n"
    "2\t1\tx\t<= 5\t300,200\r\n3\t1\tx\t> 5\t200,300\r\n4\t2\tz\tin red\t200,50\r\n5\t2\tz\tin blue\t100,150\r\n"
    "6\t3\ty\t<= 3\t50,100\r\n7\t3\ty\t> 3\t150,200\r\n";
inline const char* kBayes =
    "NaiveBayes\r\ntarget\tcls\r\nsmoothing\t1\r\nclasses\tyes\tno\r\npriors\t0.6\t0.4\r\n"
    "category\tz\t2\r\nred\t400\t100\r\nblue\t200\t300\r\nnumber\tx\r\nmean\t4\t6\r\nsd\t2.5\t2.5\r\n"
    "number\ty\r\nmean\t6\t4\r\nsd\t3\t3\r\n";

// The models in awk over the text rows ($1 x, $2 y, $3 z): each statement
// sets a and b, the weights of "yes" and "no" of the row.
inline const char* kTreeAwkWeights =
    "if($1<=5){if($3==\"red\"){a=200;b=50}else{a=100;b=150}}else{if($2<=3){a=50;b=100}else{a=150;b=200}}";
inline const char* kBayesAwkFunctions = "function d(x,m,s){return exp(-0.5*((x-m)/s)^2)/(s*2.5066282746310002)}";
inline const char* kBayesAwkWeights =
    "if($3==\"red\"){cy=401/602;cn=101/402}else{cy=201/602;cn=301/402}"
    "a=0.6*cy*d($1,4,2.5)*d($2,6,3);b=0.4*cn*d($1,6,2.5)*d($2,4,3);";
// Whole programs: "class,share of yes,share of no" a row.
inline std::string sharesAwk(const std::string& functions, const std::string& weights) {
  return functions + "NR>1{" + weights + "t=a+b;print (a>=b?\"yes\":\"no\") \",\" a/t \",\" b/t}";
}
inline std::string treeAwk() { return sharesAwk("", kTreeAwkWeights); }
inline std::string bayesAwk() { return sharesAwk(kBayesAwkFunctions, kBayesAwkWeights); }

// `rows` pseudo-random rows x, y in [0, 10), z red or blue, cls "yes" when
// x + 2 (red) or x - 2 (blue) < y: a data-sheet file and the same rows as
// text with a header line (numbers in 17 digits, read back exactly).
inline bool writeRows(const std::string& qdt, const std::string& csv, int rows) {
  dslib::DataSheet sheet(int64_t(512));
  if (!sheet.create(4, {"x", "y", "z", "cls"}, {3, 3, 1, 1}, rows)) return false;
  sheet.begin_strings();
  std::FILE* text = std::fopen(csv.c_str(), "w");
  if (!text) return false;
  std::fprintf(text, "x,y,z,cls\n");
  std::vector<char> row(sheet.row_width());
  uint64_t state = 7;
  for (int i = 0; i < rows; ++i) {
    const double x = benchdata::valueOf(state) * 10, y = benchdata::valueOf(state) * 10;
    const bool red = benchdata::valueOf(state) < 0.5, yes = x + (red ? 2 : -2) < y;
    std::memcpy(row.data() + sheet.cell_offset(0), &x, 8);
    std::memcpy(row.data() + sheet.cell_offset(1), &y, 8);
    int32_t code = sheet.intern_string(red ? "red" : "blue", 2);
    std::memcpy(row.data() + sheet.cell_offset(2), &code, 4);
    code = sheet.intern_string(yes ? "yes" : "no", 3);
    std::memcpy(row.data() + sheet.cell_offset(3), &code, 4);
    sheet.append_row(row.data());
    std::fprintf(text, "%.17g,%.17g,%s,%s\n", x, y, red ? "red" : "blue", yes ? "yes" : "no");
  }
  const bool written = std::fclose(text) == 0;
  sheet.end_strings();
  return written && sheet.finish() && sheet.write_to_binary_file(qdt);
}

}  // namespace benchmodels
