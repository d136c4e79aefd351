#pragma once
// An ordered key/value text table: the evidence rows handed to an inference run
// and the settings the inference parameter sets read.  Keys need not be unique.
#include <string>
#include <utility>
#include <vector>

namespace bn {

class ParamTable {
 public:
  using Entry = std::pair<std::string, std::string>;

  ParamTable() = default;
  explicit ParamTable(std::string prefix) : prefix_(std::move(prefix)) {}

  // Put in front of every key that getString, getInt and getDouble are given.
  const std::string& prefix() const { return prefix_; }
  void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }

  void append(std::string key, std::string value) {
    entries_.emplace_back(std::move(key), std::move(value));
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Entry& entry(std::size_t i) const { return entries_[i]; }
  const std::vector<Entry>& entries() const { return entries_; }
  void removeAll(const std::string& key);

  // The value of the first entry whose key is prefix + key.
  std::string getString(const std::string& key, const std::string& def) const;
  // Read like scanf "%i" (0x hexadecimal, leading 0 octal); def when absent or not a number.
  int getInt(const std::string& key, int def) const;
  // Read like scanf "%lf"; def when absent or not a number.
  double getDouble(const std::string& key, double def) const;

 private:
  const std::string* find(const std::string& key) const;

  std::string prefix_;
  std::vector<Entry> entries_;
};

}  // namespace bn
