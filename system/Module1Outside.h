#pragma once
// Module1 routines over outside objects: the S-PLUS application object, the
// node-run server object and its data store, the web diagram viewer and the
// model result of the optimisation node server.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/OutsideObjects.h"

namespace Module1 {

// ---- S-PLUS -----------------------------------------------------------------
inline int16_t splusMajorVersion = 0;

bool startSplus();
std::string getSplusVersion();
bool canUseSplus();
std::shared_ptr<shell::SplusApp> getSplusApp();
void setSplusApp(std::shared_ptr<shell::SplusApp> app);
void closeSplus();
void quitSplus();

// ---- Node-run server and data store ---------------------------------------
// The ProgID of the node-run server for the edition and package.
std::string dllRunNodeProgId();
std::shared_ptr<shell::NodeRunServer> makeDllRunNode();
bool releaseDllRunNode(const std::shared_ptr<shell::NodeRunServer>& server);
int32_t getColumnStrings(shell::NodeRunServer* server, const std::string& sheet, int32_t column,
                         int32_t& n, std::vector<std::string>& strings);
int32_t getColumnStringCounts(shell::NodeRunServer* server, const std::string& sheet,
                              int32_t column, int32_t& n, std::vector<std::string>& strings,
                              std::vector<int32_t>& counts);

// ---- Outside objects ----------------------------------------------------------
bool runWebDiagram(const std::string& path);
bool isRunningSafe(shell::RunningObject* object);

}  // namespace Module1
