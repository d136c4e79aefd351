#pragma once
// A flow window's table of open editor windows: 1-based slots, each an
// editor and a 16-bit tag (the node key, -1 for a node not made yet), and
// the number of slots used so far.  Ten empty slots to start; both columns
// double when the used count reaches the upper bound; an emptied slot is
// taken again before a new one.
#include <cstdint>
#include <vector>

template <class Editor>
class EditorSlots {
 public:
  int count() const { return m_count; }
  int upperBound() const { return static_cast<int>(m_editors.size()) - 1; }
  Editor* editor(int slot) const { return valid(slot) ? m_editors[slot] : nullptr; }
  int16_t tag(int slot) const { return valid(slot) ? m_tags[slot] : 0; }

  void growWhenFull() {
    if (m_count < upperBound()) return;
    const size_t size = 2 * static_cast<size_t>(upperBound()) + 1;
    m_editors.resize(size, nullptr);
    m_tags.resize(size, 0);
  }
  // The slot after the used ones.
  int append(Editor* editor, int16_t tag) {
    growWhenFull();
    return put(++m_count, editor, tag);
  }
  // The first empty slot among the used ones, else a new one after them.
  int store(Editor* editor, int16_t tag) {
    for (int i = 1; i <= m_count; ++i)
      if (!m_editors[i]) return put(i, editor, tag);
    return append(editor, tag);
  }
  // The first used slot holding an editor for which pred(editor, tag) holds; 0 when none.
  template <class Pred>
  int find(Pred pred) const {
    for (int i = 1; i <= m_count; ++i)
      if (m_editors[i] && pred(m_editors[i], m_tags[i])) return i;
    return 0;
  }
  int slotOf(const Editor* editor) const {
    return editor ? find([editor](const Editor* e, int16_t) { return e == editor; }) : 0;
  }
  void empty(int slot) {
    if (valid(slot)) m_editors[slot] = nullptr;
  }

 private:
  bool valid(int slot) const { return slot >= 1 && slot <= upperBound(); }
  int put(int slot, Editor* editor, int16_t tag) {
    m_editors[slot] = editor;
    m_tags[slot] = tag;
    return slot;
  }

  std::vector<Editor*> m_editors = std::vector<Editor*>(11, nullptr);  // [0] unused
  std::vector<int16_t> m_tags = std::vector<int16_t>(11, 0);
  int m_count = 0;
};
