#pragma once
// What the find dialogs do without a window: the owner interface of the
// find-and-replace dialog, the list interface of the list finder, the list
// search and the search history.
#include <string>
#include <vector>

namespace textsearch {

// The window whose text the find-and-replace dialog searches; it searches
// and replaces in its own text.  Each answers whether the text was found.
class SearchTextOwner {
 public:
  virtual ~SearchTextOwner() = default;
  virtual bool call_from_searching_frm_search_next(const std::string& sText) = 0;
  virtual bool call_from_searching_frm_replace_next(const std::string& sText, const std::string& rpsText) = 0;
  virtual bool call_from_searching_frm_replace_all(const std::string& sText, const std::string& rpsText) = 0;
};

// A list the list finder searches.
class SearchableList {
 public:
  virtual ~SearchableList() = default;
  virtual int count() const = 0;
  virtual std::string itemText(int index) const = 0;
  virtual int currentIndex() const = 0;  // -1 when there is none
  // Selects the item (joining the selection of a multi-select list) and
  // scrolls it to the top.
  virtual void selectFound(int index) = 0;
};

// The index of the next item that begins with str (case-sensitive): the
// items after the current one, then from the first up to the current one;
// -1 when none does or str is empty.
int findNext(const SearchableList& list, const std::string& str);
// Selects that item; false when there is none.
bool searchOne(SearchableList& list, const std::string& str);
// Puts the text first in the history when it is not yet an item; true when
// it was added.
bool addToHistory(std::vector<std::string>& history, const std::string& text);

}  // namespace textsearch
