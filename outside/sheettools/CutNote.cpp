/*
 * Writes the note of a cut table as text: a head with source, stamp and page size, then one
 * equally long record per page.
 */
#include "outside/sheettools/CutNote.h"

#include <cstdio>

namespace sheettools {
namespace {

std::string fixedNumber(int64_t v, char end) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld%c", static_cast<int>(kNoteNumberWidth), static_cast<long long>(v), end);
  return text;
}

}  // namespace

bool writeNote(const std::string& base, const CutNote& note) {
  std::string head = note.source + "\n" + std::to_string(note.stamp.size) + "," + std::to_string(note.stamp.seconds) +
                     "," + std::to_string(note.stamp.nanoseconds) + "," + std::to_string(note.rows) + "\n";
  // The leading number is the offset of the first page record, counting itself: a head of 40 bytes
  // gives 20 + 1 + 40 = 61.
  std::string text = fixedNumber(static_cast<int64_t>(kNoteNumberWidth + 1 + head.size()), '\n') + head;
  for (const auto& p : note.pages)
    text += fixedNumber(p.start, ',') + fixedNumber(p.next, ',') + fixedNumber(p.lines, ',') + fixedNumber(p.bytes, '\n');
  return writeSmallFile((base + std::string(kNoteEnd)).c_str(), text);
}

}  // namespace sheettools
