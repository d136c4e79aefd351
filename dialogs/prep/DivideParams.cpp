/*
 * Keeps the ratio boxes valid and carries the division parameters to and from saved files.
 * writeParameterFile stores the ratio as one comma-separated entry and the seed as another, and
 * restoreFromInfo reads both back by name. The positional layout yields the ratio alone.
 */
#include "dialogs/prep/DivideParams.h"

#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "system/Module2.h"

namespace filedivide {

// "0", "-2" and "abc" become "1", while "2.5" is returned unchanged.
std::string ratioPart(const std::string& text) {
  auto v = platform::parseNumber(text);
  if (!v || *v <= 0) return "1";
  return text;
}

// The stepped text goes through ratioPart, so a step down to 0 ends at "1".
std::string stepRatio(const std::string& text, int delta) {
  return ratioPart(nodedlg::stepNumberText(text, delta));
}

void writeParameterFile(const std::string& path, const qelNode* node, const DivideParams& p,
                        const nodedlg::TableInfo& table) {
  nodedlg::ParameterFileWriter out(path, "##File Divide", node);
  out.line("分割比", p.learn + "," + p.check);
  out.line("乱数の初期値", p.autoSeed ? kAutoSeed : p.seed);
  out.inputQdtFile(table);
  out.maxMemory();
  out.line("input", nodedlg::columnList(table, table.names));
  out.close();
}

void restoreFromInfo(DivideParams& p, const clsInfoReader& reader) {
  int32_t n = 0;
  std::vector<std::string> parts;
  // The ratio is needed first: without exactly two parts the seed is not looked at either.
  if (!reader.get_contents_by_name("分割比", n, parts) || n != 2 || parts.size() < 2) return;
  p.learn = parts[0];
  p.check = parts[1];
  if (!reader.get_contents_by_name("乱数の初期値", n, parts) || n != 1 || parts.empty()) return;
  if (parts[0] == kAutoSeed) {
    p.autoSeed = true;
    // An automatic seed is saved without its number, so the box goes back to "0".
    p.seed = std::string("0");
  } else {
    p.autoSeed = false;
    p.seed = parts[0];
  }
}

bool restoreFromPositional(DivideParams& p, const std::string& path) {
  auto lines = platform::readTextLines(path);
  if (!lines) return false;
  size_t pos = 0;
  // Each block is a count line followed by that many lines: a "3" at position 0 moves pos to 4. A
  // negative count is refused before the cast to size_t.
  for (int block = 0; block < 2; ++block) {
    if (pos >= lines->size() || !nodedlg::isLongString((*lines)[pos])) return false;
    int32_t n = nodedlg::toLong((*lines)[pos]);
    if (n < 0) return false;
    pos += 1 + static_cast<size_t>(n);
    if (pos > lines->size()) return false;
  }
  if (pos >= lines->size()) return false;
  std::vector<std::string> ratio = Module2::splitByComma((*lines)[pos]);
  // A ratio line without exactly two parts leaves p unchanged but is not a read error.
  if (ratio.size() == 2) {
    p.learn = ratio[0];
    p.check = ratio[1];
  }
  return true;
}

void restoreSaved(DivideParams& p, const std::string& path) {
  nodedlg::restoreSavedFile(
      path, [&](const clsInfoReader& reader) { restoreFromInfo(p, reader); },
      [&](const std::string& file) { restoreFromPositional(p, file); });
}

}  // namespace filedivide
