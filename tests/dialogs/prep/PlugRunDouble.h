#pragma once
// A node-run server double for the dialog tests, registered in process under
// the server's ProgID: a data store of sheets by handle (table information,
// qdt writing) and a library run that really calls the plug-in export from
// the command folder, synchronously, with a run-status object on the run
// files the progress window watches.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "plugins/dslib/DataSheet.h"

class PlugRunDouble : public automation::Dispatch {
 public:
  PlugRunDouble();
  ~PlugRunDouble() override;

  // Adds a sheet to the store; its handle.
  int32_t addSheet(dslib::DataSheet* sheet);
  dslib::DataSheet* sheet(int32_t handle);
  // Makes the double the current node-run server of the model and of the
  // progress window.
  static std::shared_ptr<PlugRunDouble> install();
  static void uninstall();

  int runs = 0;
  std::string lastFunName, lastDllPath;
  // An errno: every data-sheet file write is refused with it, as a full disk
  // refuses it (0: written).
  int refuseWrites = 0;
  // A library run of this export meets a disk that refuses its writes with
  // the errno: the export is not called, the run fails, and the server
  // hands the errno back as the run's refusal, as the loader does.
  std::string refusedRun;
  int refusedRunErrno = 0;

 private:
  std::map<int32_t, std::unique_ptr<dslib::DataSheet>> sheets_;
  // Handles start well above the small counts some call records carry in
  // their slots (the script engine's input and output counts), so that a
  // count is never taken for a sheet of the store.
  int32_t nextHandle_ = 1001;
  std::vector<int16_t> ints_;
  std::vector<double> dbls_;
  std::vector<int32_t> lngs_;
  int lastRefusal_ = 0;  // the errno of the last run's refused write
};
