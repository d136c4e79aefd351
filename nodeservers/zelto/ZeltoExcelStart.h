#pragma once
// ZeltoExcel.clsStart: the results-to-spreadsheet node.  `run` starts a new
// spreadsheet application, writes every input into a worksheet of its
// workbook named after the input, one cell at a time, and leaves the
// application open and visible for the user.  Nothing is saved.
#include <string>

#include "nodeservers/zelto/ZeltoResultNode.h"

namespace ZeltoExcel {

inline constexpr const char* kProgId = "ZeltoExcel.clsStart";

class clsStart : public zelto::ZeltoResultNode {
 public:
  clsStart();
  bool run() override;

 protected:
  void disconnect() override;
};

}  // namespace ZeltoExcel
