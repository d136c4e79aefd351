#pragma once
// A hash of every row of a table in order, the same in C++ and in DuckDB's
// SQL, so that two sides' results are compared row by row without writing
// them out: each row's whole-number cells with its place (0-based) folded
// modulo a prime, h = (...((n * B + c1) * B + c2)...) mod P, and the table's
// hash the count of rows, the sum of h and the sum of h² mod P.  A row out of
// place, missing, added or with a cell changed changes it.  Taken with every
// place 0 it checks the rows whatever their order (a sort that need not keep
// the order of equal keys: its keys hashed in order, its whole rows so).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace rowhash {

inline constexpr int64_t kPrime = 2147483647, kBase = 1000003;

struct Hash {
  int64_t rows = 0;
  __int128 sum = 0, squares = 0;
  bool inOrder = true;  // false: every row's place taken as 0 (the rows in any order)
  void add(std::initializer_list<int64_t> cells) {
    int64_t h = inOrder ? rows % kPrime : 0;
    for (const int64_t c : cells) h = (h * kBase + ((c % kPrime) + kPrime) % kPrime) % kPrime;
    sum += h;
    squares += h * h % kPrime;
    ++rows;
  }
  bool operator==(const Hash& o) const { return rows == o.rows && sum == o.sum && squares == o.squares; }
};

inline std::string text(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string digits;
  for (; v != 0; v /= 10) digits.insert(digits.begin(), char('0' + int(negative ? -(v % 10) : v % 10)));
  return negative ? "-" + digits : digits;
}

// What a check query's three cells give, for comparing with a Hash.
inline Hash fromCells(const std::vector<std::string>& row) {
  Hash h;
  if (row.size() < 3) return Hash{-1};
  h.rows = std::stoll(row[0]);
  for (char c : row[1]) h.sum = h.sum * 10 + (c - '0');
  for (char c : row[2]) h.squares = h.squares * 10 + (c - '0');
  return h;
}

// The SQL of the hash of `table`'s rows in its order over the columns (or
// whole-number expressions of a row) given: one row of three cells (count,
// sum, sum of squares); with inOrder false every row's place is taken as 0.
// The same text runs in DuckDB and in SQLite (a table's rows in the order
// of its scan); a column of reals is given rounded, as SQLite's CAST cuts.
inline std::string sql(const std::string& table, const std::vector<std::string>& columns, bool inOrder = true) {
  const std::string p = std::to_string(kPrime), b = std::to_string(kBase);
  std::string h = inOrder ? "(n % " + p + ")" : "CAST(0 AS BIGINT)", list;
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string c = "c" + std::to_string(i);
    list += ", CAST((" + columns[i] + ") AS BIGINT) AS " + c;
    h = "((" + h + " * " + b + " + ((" + c + " % " + p + ") + " + p + ") % " + p + ") % " + p + ")";
  }
  return "SELECT count(*), coalesce(sum(h), 0), coalesce(sum(h * h % " + p + "), 0) FROM (SELECT " + h +
         " AS h FROM (SELECT row_number() OVER () - 1 AS n" + list + " FROM " + table + "))";
}

}  // namespace rowhash
