#pragma once
// Data nodes made from the workspace: the data folder, whose data files are
// the elements of one input, and the database nodes, which stand for a data
// source named in a small definition file.  Also the import of a data
// node's file into its binary data-sheet file, which every reader of a data
// parent goes through.
#include <string>

class qelNode;

namespace execution::dataNode {

// Fills the folder fields from the folder rootDir: the files "*.qdt",
// "*.rf1", "*.csv", "*.txt", pattern by pattern; a ".rf1" link stands for
// the file named on its first line.
void initSetFolderInfos(qelNode& node, const std::string& rootDir);
// Makes every element's qdt file (existing ones are kept); false when the
// folder is empty or an element cannot be imported (the node then forgets
// its results).
bool doInitSetForFolder(qelNode& node);
// Advances a folder iteration by one element (kept for the loop runs).
bool iterateFolderRun(qelNode& node);
void counterUpFolderIter(qelNode& node);

// Database definition file: line 1 the data source, line 2 the kind code,
// line 3 the user name (optional).  A password is never kept in it: it is
// held in memory and, when asked to, in the user's credentials file.  An
// older file with a password on line 4 is still read.  Throws
// std::runtime_error when the file cannot be read.
void initSetDataBase(qelNode& node, const std::string& defineFilePath);
// Writes the definition file of a database node (no password line); the
// password goes to the credentials store.  False when it cannot be written.
bool writeDataBaseDefinition(const std::string& defineFilePath, const std::string& dataSource, int kind,
                             const std::string& user, const std::string& password, bool rememberPassword);
// The node's password for a connection: the one held, else the stored one,
// else asked; false when a user name is set and no password was given.
bool ensureDataBasePassword(qelNode& node);

// The data node's data as its binary form in result 1: the qdt path, "" on
// failure (the message window says why).
std::string setDataResultToBinary(qelNode& node, bool setParOnly);

// Connects the routines above to the run and the node model.
void install();

}  // namespace execution::dataNode
