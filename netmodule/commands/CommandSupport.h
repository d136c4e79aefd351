#pragma once
// Lookups and texts the command classes share.
#include <string>

#include "netmodule/commands/clsProject.h"

namespace cvmodule::cmdsupport {

// The open project named name (letter case counts); none is the
// application error "存在しないプロジェクトが指定されました" (level 2).
ProjectPtr findProject(const std::string& name);
// The node named name in the project's network; a name the network does not
// hold is the engine's failure.
NodePtr findNode(const ProjectPtr& prj, const std::string& name);
std::string nodeName(const NodePtr& node);
// A project's name made from a file path: the file name after the last "\"
// or "/", trimmed, without its extension, lower-cased.
std::string nameOfFile(const std::string& path);
// Raises the application error of level 2 with the string-table message id.
[[noreturn]] void failWith(int message);

}  // namespace cvmodule::cmdsupport
