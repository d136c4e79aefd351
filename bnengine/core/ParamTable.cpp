/*
 * Lookups scan the entries in order and take the first match, and the numeric getters parse its
 * text at each call.
 */
#include "bnengine/core/ParamTable.h"

#include <algorithm>
#include <cstdio>

namespace bn {

// Compares the whole stored key; unlike find, it puts no prefix in front.
void ParamTable::removeAll(const std::string& key) {
  std::erase_if(entries_, [&](const Entry& e) { return e.first == key; });
}

const std::string* ParamTable::find(const std::string& key) const {
  const std::string full = prefix_ + key;
  for (const auto& e : entries_)
    if (e.first == full) return &e.second;
  return nullptr;
}

std::string ParamTable::getString(const std::string& key, const std::string& def) const {
  const std::string* v = find(key);
  return v ? *v : def;
}

int ParamTable::getInt(const std::string& key, int def) const {
  const std::string* v = find(key);
  int out;
  // Text after the number is ignored: "12abc" gives 12, and "0x10" gives 16.
  if (v && std::sscanf(v->c_str(), "%i", &out) == 1) return out;
  return def;
}

double ParamTable::getDouble(const std::string& key, double def) const {
  const std::string* v = find(key);
  double out;
  if (v && std::sscanf(v->c_str(), "%lf", &out) == 1) return out;
  return def;
}

}  // namespace bn
