/*
 * Saves and restores the filter condition and prints it for scripts. The named layout holds the
 * condition as an entry of its own; in the positional one it is whatever follows the column lines,
 * up to the end of the file.
 */
#include "dialogs/prep/FilterParams.h"

#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/ScriptText.h"

namespace filtering {

using nodedlg::LineCursor;

std::string columnReference(const std::string& name) { return "table(" + platform::scriptText(name) + ")"; }

void writeParameterFile(const std::string& path, const qelNode* node, const std::string& condition,
                        const nodedlg::TableInfo& table) {
  // Works on a copy, so the table keeps its path: C:\data\a becomes C:/data/a in the file.
  std::string qdt = table.qdtPath;
  for (char& c : qdt)
    if (c == '\\') c = '/';
  nodedlg::ParameterFileWriter out(path, "## Filtering", node);
  // restoreCondition fetches this entry by index 0, not by its name, so it has to stay the first
  // one written.
  out.block("定義", condition);
  out.maxMemory();
  out.line("input_qdt_file", qdt);
  out.close();
}

namespace {

std::optional<std::string> fromPositional(const std::string& path, int32_t nColumns) {
  LineCursor in(path);
  if (!in.countedBlock() || !in.countedBlock()) return std::nullopt;
  // With three columns six lines are skipped. A count that differs from the file's would shift the
  // start of the condition.
  for (int32_t i = 0; i < 2 * nColumns; ++i)
    if (!in.next()) return std::nullopt;
  std::string condition;
  bool first = true;
  // CR LF goes between lines only, so none trails the last. No lines left gives an empty
  // condition, not nullopt.
  while (auto l = in.next()) {
    if (!first) condition += "\r\n";
    condition += *l;
    first = false;
  }
  return condition;
}

}  // namespace

std::optional<std::string> restoreCondition(const std::string& path, int32_t nColumns) {
  std::optional<std::string> condition;
  nodedlg::restoreSavedFile(
      path, [&](const clsInfoReader& reader) { condition = reader.get_full_content(0); },
      [&](const std::string& file) { condition = fromPositional(file, nColumns); });
  return condition;
}

bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  LineCursor in(infoFileName);
  auto columns = in.countedBlock();
  if (!columns || !in.countedBlock()) return false;
  clsInfoReader::print_message(fn, "---------- KobixStudio Parameter List ----------");
  clsInfoReader::print_message(fn, "function=" + kCaption);
  clsInfoReader::print_message(fn, "SeqNo=" + std::to_string(nd ? nd->key() : 0));
  clsInfoReader::print_message(fn, "Icon_Name=" + (nd ? nd->captionN() : std::string()));
  // Here the column count comes from the file's own first block, not from a current table.
  for (size_t i = 0; i < 2 * columns->size(); ++i)
    if (!in.next()) return false;
  clsInfoReader::print_message(fn, "条件式=");
  while (auto l = in.next()) clsInfoReader::print_message(fn, *l);
  return true;
}

}  // namespace filtering
