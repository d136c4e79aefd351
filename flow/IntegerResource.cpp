/*
 * Hands out numbers by scanning a row of flags for the first clear one and takes them back by
 * clearing it; until init has run, the row is empty and alloc fails.
 */
#include "flow/IntegerResource.h"

#include "platform/MsgBox.h"

void IntegerResource::init(int32_t lower, int32_t upper) {
  if (upper < lower) {
    platform::msgBox("internal error : IntegerResource::init()");
    return;
  }
  m_lower = lower;
  m_upper = upper;
  // Bounds 1..10000 give 10000 flags. Marks from an earlier init are dropped, so numbers still
  // held count as free.
  m_used.assign(static_cast<size_t>(upper - lower) + 1, false);
}

int32_t IntegerResource::alloc(bool& isOK) {
  for (size_t i = 0; i < m_used.size(); ++i) {
    if (!m_used[i]) {
      m_used[i] = true;
      isOK = true;
      return m_lower + static_cast<int32_t>(i);
    }
  }
  isOK = false;
  return m_lower;
}

void IntegerResource::free(int32_t number) {
  if (number < m_lower || number > m_upper) {
    platform::msgBox("internal error : IntegerResource::free()");
    return;
  }
  const size_t i = static_cast<size_t>(number - m_lower);
  if (!m_used[i]) {
    platform::msgBox("internal error : IntegerResource::free() 2重にfreeしている");
    return;
  }
  m_used[i] = false;
}
