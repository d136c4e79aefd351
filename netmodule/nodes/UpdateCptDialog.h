#pragma once
// The CPT-update dialog as the CPT-update node object sees it. The node lives
// in the module's core library; the dialog is a window, so the GUI library
// registers a factory and the node creates the dialog through it (tests
// register a scripted one).  The EM settings file writer needs no window and
// is a core routine (EmSettingsFile.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace netnodes {

class UpdateCptDialog {
 public:
  virtual ~UpdateCptDialog() = default;

  // The start type held by the dialog (eStartType).
  virtual int32_t startType() const = 0;
  // Prepares the dialog; true when saved settings were restored from the
  // info file.
  virtual bool loadFile(const std::string& inputFile, const std::string& outputFile,
                        const std::string& infoFile, const std::string& modelFile,
                        int32_t startType) = 0;
  // Puts the window on the topmost band and shows it modally; returns when
  // it closes.  g_isUpdateDlgCanceled tells whether it was confirmed.
  virtual void showModal() = 0;
  // Writes the settings through the module's info-file reader into the info
  // file it has open (file number), with or without the "[em algorithm]" section line.
  virtual bool makeInfoFile(int16_t fileNumber, bool writeSection) = 0;
};

using UpdateCptDialogFactory = std::function<std::unique_ptr<UpdateCptDialog>()>;

// Registers the factory (an empty one unregisters).
void setUpdateCptDialogFactory(UpdateCptDialogFactory factory);
// A new dialog from the registered factory; null while none is registered.
std::unique_ptr<UpdateCptDialog> makeUpdateCptDialog();

}  // namespace netnodes
