#pragma once
// The window-free part of the project, link and node-removal dialogs: the
// checks their OK buttons run and the attribute arrays they hand back.  A
// failed check raises the module's application error at level 2 with the
// message text, for the dialog's OK handler to show.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "netmodule/commands/clsProject.h"
#include "netmodule/settings/modSafeArray.h"

namespace cvmodule {

using KeyValueRows = std::vector<std::pair<std::string, std::string>>;

// Start modes in which the editor serves a workbench node (learning or
// CPT update, inference): the network keeps its file.
inline constexpr int32_t kAppModeLearningNode = 1001;
inline constexpr int32_t kAppModeInferenceNode = 1002;
bool isWorkbenchMode(int32_t appMode);

// The network of the active project; null when no project is active.
NetworkPtr activeNetwork();
// The names of the network's nodes in its order; none for a null network.
std::vector<std::string> nodeNames(const NetworkPtr& net);

// 112 "プロジェクト名が指定されていません" for an empty name.
void checkProjectName(const std::string& name);

// The tests of a link's two ends, in order: both names given (104), both
// naming nodes of the network (107; a null network holds none), two
// different names (115); for a new link (connect) also no link either way
// between them (1132).  Names are compared as exact text.
void checkLinkNodes(cvapi::CNetwork* net, const std::string& from, const std::string& to, bool connect);

// 104 "ノード名が入力されていません" when no node is chosen.
void checkNodeSelection(const std::vector<std::string>& names);

// The rows whose key and value are both given, in order.
KeyValueRows filledRows(const KeyValueRows& rows);
// Key/value pairs as the property commands take them: (0, i) the key, (1, i)
// the value, i from 0; no pairs give an array without elements.
StringArray2D attributeArray(const KeyValueRows& pairs);
// A project's attributes: "description" with the description text when it is
// not empty, then the filled grid rows.
StringArray2D projectAttributes(const std::string& description, const KeyValueRows& rows);

}  // namespace cvmodule
