#pragma once
// A saved project of three linked nodes for the flow-window tests and the
// screenshot viewer: data "D" (61) at (1000, 1000) -> filter "F" (12) right
// below it at (1000, 3000) -> merge "M" (18) at (4000, 3000); the link to M
// is made without matching its inputs.
#include <string>

class PrjFlow;
class qelNode;

namespace flowfixture {

// Points the system paths at `root` (user tree) and the build's icon folder.
void setUpPaths(const std::string& root);
// A new node of the window's project at (x, y), of the kind's layout.
qelNode* addNode(PrjFlow& flow, int kind, const std::string& caption, float x, float y);
// Saves the project as "プロジェクト\Project1.pr0" under a new user root.
void makeThreeNodeProject();
// Opens the fixture project in a new flow window.
PrjFlow* openThreeNodeProject();

}  // namespace flowfixture
