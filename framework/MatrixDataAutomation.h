#pragma once
// MatrixData as an automation class: the workbench and the node-server
// programs publish it so that their clients build and exchange small tables
// late-bound.
#include <memory>
#include <string>

#include "platform/automation/Object.h"

class MatrixData;

namespace matrixDataAutomation {

// The workbench's ProgID of the class.
inline constexpr const char* kProgId = "KBX.MatrixData";

// A new object over a table of its own.
automation::ObjectPtr newMatrixObject();
// The table behind an object of this process; null for any other object.
std::shared_ptr<MatrixData> tableOf(const automation::ObjectPtr& obj);
// Registers the class under progId (a node-server program passes its own).
void registerClass(const std::string& progId = kProgId);

}  // namespace matrixDataAutomation
