#pragma once
// The developer self-tests the node-server programs run when started by
// hand: each drives the program's own class, made by its ProgID, with test
// files from the program folder, shows a message box for every failed step
// and returns true when it reached its end.
#include <functional>
#include <string>

#include "nodeservers/zelto/gui/ServerProgram.h"
#include "platform/automation/Object.h"

namespace zelto {

// Makes the node object under test (the program: createObject of its ProgID).
using NodeMaker = std::function<automation::ObjectPtr(const std::string& progId)>;

bool testExportImport(const std::string& programFolder, const std::string& progId, const NodeMaker& makeNode);
bool testHasChanged(const std::string& programFolder, const std::string& progId, const NodeMaker& makeNode);
bool testRunIcon(const std::string& programFolder, const std::string& progId, const NodeMaker& makeNode);
bool testRunMenu(const std::string& programFolder, const std::string& progId, const NodeMaker& makeNode);

// The self-test of the program serving progId, in its program folder.
SelfTest selfTestOf(const std::string& progId, const std::string& programFolder, const NodeMaker& makeNode);
SelfTest selfTestOf(const std::string& progId);

}  // namespace zelto
