#pragma once
// HashCls: the dialogs' small table of distinct texts (column names) with
// occurrence counts and an optional type code per text.  Texts are numbered in
// order of arrival; an open-addressing table with double hashing finds them.
// The table grows (next prime above twice its size) once it is 80 % full.
#include <cstdint>
#include <string>
#include <vector>

class HashCls {
 public:
  // Sets up an empty table of the next prime above m slots; m is left at it.
  void hash(int32_t& m);
  void dHash();

  void add_element(const std::string& text);
  void add_element_type(const std::string& text, int16_t type);
  // Stores the text, or the first of text + "0", text + "1", ... not stored
  // yet; gives the text stored.
  std::string add_element2(const std::string& text);

  int32_t get_total_element() const { return count_; }
  std::string get_element(int32_t i) const;
  int32_t get_element_num(int32_t i) const;
  int32_t ret_element_num(const std::string& text) const;
  int16_t get_element_type(int32_t i) const;
  int32_t table_size() const { return size_; }

  // The first probe slot and the probe step of a text in a table of `size`.
  static int32_t primarySlot(const std::string& text, int32_t size);
  static int32_t probeStep(const std::string& text, int32_t size);

 private:
  void add(const std::string& text, int16_t type);
  void place(int32_t element);
  void rebuild();

  int32_t count_ = 0;
  int32_t size_ = 0;
  std::vector<int32_t> slots_;
  std::vector<std::string> elements_;
  std::vector<int32_t> counts_;
  std::vector<int16_t> types_;
};
