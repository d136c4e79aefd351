// Node info files (comment lines, four header lines, entries, "$$$start"
// blocks, input column lists), read and queried as the node dialogs do.
#include "fuzz/FuzzTarget.h"
#include "model/clsInfoReader.h"

KBX_FUZZ_TARGET(info_file) {
  const std::string path =
      kbxfuzz::writeInput("node.info", {reinterpret_cast<const char*>(data), size});
  clsInfoReader reader;
  if (!reader.read_info_file(path)) return 0;
  int32_t n = 0;
  std::vector<std::string> names;
  reader.get_comment_name(n, names);
  for (int32_t i = -1; i <= reader.nComment; ++i) {
    (void)reader.get_full_content(i);
    int32_t parts = 0;
    std::vector<std::string> values;
    reader.get_contents(i, parts, values);
  }
  for (int32_t idx = 0; idx < 3; ++idx) {
    int32_t cols = 0;
    std::vector<std::string> colNames;
    std::vector<int16_t> colTypes;
    reader.get_col_info_by_idx(cols, colNames, colTypes, idx);
  }
  (void)reader.make_new_info(path, kbxfuzz::scratch() + "/node.answer");
  return 0;
}
