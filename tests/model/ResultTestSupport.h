#pragma once
// Real work folders and a node-run server double for the result tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
  // An errno: every data-sheet file write is refused with it, as a full disk
  // refuses it (0: written).
  int refuseWrites = 0;
  // Rows and columns reported by ds_getDataSheetInfos.
  int32_t rows = 3;
  std::vector<std::string> columns{"a", "b"};
  std::vector<int16_t> columnTypes{1, 2};
  // When set, the columns of a file asked by its path (false: unreadable).
  std::function<bool(const std::string& path, std::vector<std::string>& names, std::vector<int16_t>& types)>
      fileColumns;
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
  // The flow as reopened from its saved project (the folder `project`): an
  // empty data file of the work folder stands for the project's file of its
  // name, as the workbench's placeholder rule has it.
  void reopenFromProject();
  // A data file of the work folder as a reopened project has it: the saved
  // bytes in the project folder, an empty placeholder in the work folder.
  void savedData(const std::string& workFile, const std::string& bytes);
  // Every file under the project folder with its bytes.
  std::map<std::string, std::string> projectFiles() const;

  std::string root, work, project;
};
