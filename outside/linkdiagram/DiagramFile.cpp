/*
 * Reads a square matrix of links from comma-separated text: a line of labels, then one line per
 * label holding four measures for each target. A short or malformed file gives no diagram at all.
 */
#include "outside/linkdiagram/DiagramFile.h"

#include <cstdio>

#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "platform/RealText.h"

namespace linkdiagram {

std::string Arrow::label() const {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i) text += " / ";
    platform::appendPrintfRealText(text, measures[i], 'f', 2);
  }
  return text;
}

std::optional<Diagram> readDiagramFile(const std::string& path) {
  auto lines = platform::readTextLines(path);
  if (!lines || lines->empty() || (*lines)[0].empty()) return std::nullopt;
  Diagram d;
  d.labels = platform::splitAt((*lines)[0], ',');
  const size_t m = d.labels.size();
  if (lines->size() < m + 1) return std::nullopt;
  for (size_t i = 0; i < m; ++i) {
    const auto fields = platform::splitAt((*lines)[i + 1], ',');
    // With 3 labels a line has 12 fields, and those for target 2 are fields 8 to 11.
    if (fields.size() != 4 * m) return std::nullopt;
    for (size_t j = 0; j < m; ++j) {
      Arrow a{static_cast<int>(i), static_cast<int>(j), {}};
      bool any = false;
      for (size_t k = 0; k < 4; ++k) {
        auto v = platform::parseNumber(fields[4 * j + k]);
        if (!v) return std::nullopt;
        a.measures[k] = *v;
        any = any || *v != 0;
      }
      // Pairs whose measures are all zero get no arrow. Diagonal fields must still be numbers, as
      // they are parsed before being passed over.
      if (any && i != j) d.arrows.push_back(a);  // the diagonal is the set's own support
    }
  }
  return d;
}

}  // namespace linkdiagram
