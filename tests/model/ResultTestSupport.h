#pragma once
// Real work folders and a node-run server double for the result tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "platform/automation/Dispatch.h"

// Stands in for the node-run server under its ProgID: a data store of
// named sheets (a sheet is the text of a qdt file) with the members the
// model calls.
class FakeNodeRunServer : public automation::Dispatch {
 public:
  FakeNodeRunServer();
  std::map<int32_t, std::string> sheets;  // handle -> contents
  std::vector<int32_t> freed;
  int32_t nextHandle = 1;
  bool disconnected = false;
  // Rows reported by ds_getDataSheetInfos (the column list is fixed: a, b).
  int32_t rows = 3;
  std::vector<std::string> infoPaths;  // paths asked by ds_getDataSheetInfos
};

// A fixture with a work folder (and a project folder) on disk and the server
// double registered; every test gets a fresh server object.
class ResultFixture : public NodeFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return work + "/" + name; }
  static void writeFile(const std::string& p, const std::string& text);
  static std::string readFile(const std::string& p);
  // The server double that is current now (made on first use).
  FakeNodeRunServer& server();

  std::string root, work, project;
};
