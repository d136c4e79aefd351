// The comma-separated file of the CSV-data node, loaded into its table and
// typed column by column as the node does before the import; a file it
// cannot read as records is refused with a message.
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ModelScratch.h"
#include "model/NodeIOCommon.h"
#include "framework/MatrixData.h"

KBX_FUZZ_TARGET(csv_node) {
  kbxfuzz::modelUserRoot();
  const std::string path = kbxfuzz::writeInput("node.csv", {reinterpret_cast<const char*>(data), size});
  MatrixData table;
  std::vector<int16_t> types;
  if (!NodeIOCommon::NodeIOCommon_getTableInfo(path, table, types)) return 0;
  const int32_t nCol = table.getNCol();
  if (nCol > 0 && types.size() != static_cast<size_t>(nCol) + 1) __builtin_trap();
  (void)NodeIOCommon::NodeIOCommon_writeColumnInfoFile(table, types, kbxfuzz::scratch() + "/node.col");
  return 0;
}
