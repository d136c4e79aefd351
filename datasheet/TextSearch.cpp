/*
 * Searches a list by prefix, wrapping round at its end, and keeps a history without duplicates,
 * using only the SearchableList interface.
 */
#include "datasheet/TextSearch.h"

#include <algorithm>

namespace textsearch {

int findNext(const SearchableList& list, const std::string& str) {
  if (str.empty()) return -1;
  const int n = list.count();
  const int current = list.currentIndex();
  auto matches = [&](int i) { return list.itemText(i).compare(0, str.size(), str) == 0; };
  // With five items and current 2 the order is 3, 4, 0, 1, 2; with current -1 this loop covers the
  // whole list.
  for (int i = current + 1; i < n; ++i)
    if (matches(i)) return i;
  for (int i = 0; i <= current && i < n; ++i)
    if (matches(i)) return i;
  return -1;
}

bool searchOne(SearchableList& list, const std::string& str) {
  const int found = findNext(list, str);
  if (found < 0) return false;
  list.selectFound(found);
  return true;
}

bool addToHistory(std::vector<std::string>& history, const std::string& text) {
  if (std::find(history.begin(), history.end(), text) != history.end()) return false;
  history.insert(history.begin(), text);
  return true;
}

}  // namespace textsearch
