#pragma once
// What a node of a version-1.3 project hands over when it becomes a current
// node (qelNode::setContentsFromVer21): the reader of those projects fills
// it from its staging record.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/qelNodeIOMatchInfo.h"

class NodeIOData;
class SpreadsheetApplication;

struct Ver21NodeContents {
  int16_t key = 0;
  // One per output, in order (an entry may be empty).
  std::vector<std::shared_ptr<NodeIOData>> results;
  // The kind as the old node reports it.
  int32_t capType = 0;
  Ver21NodeIO io;
  std::string dbUserName, dbPassWord, dbDataSourceName;
  bool notForget = false;
  std::shared_ptr<SpreadsheetApplication> excelApp;
  std::string name;
  std::string captionN;
  int16_t newKey = 0;
  float x = 0, y = 0;
  std::string pathName;
  std::string upTime;
  int16_t sizeFolder = 0;
  std::vector<std::string> folderElmsName;  // 1-based
  std::vector<std::string> folderElmsPath;  // 1-based
  int32_t folderElmsRunIter = 0;
  std::string memo;
  bool inFlowExecution = false;
  bool setPar = false;
  int16_t nParent = 0;
  std::vector<int16_t> parentKeys;  // 1..nParent as a 0-based list
  bool saveResultToQdt = true;
  int16_t sgrFileNum = 0;
  bool forgetAllChildrenResult = true;
};
