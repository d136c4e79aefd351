#pragma once
// The windows the node servers' shared members open, installed by the
// program's window library (ZeltoWindowsGui); without them a chooser is a
// cancel and the property window cannot be shown.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelto {

struct ModelOutputs;

// The model-definition form as the model node's run uses it: hidden, loaded
// with the model file, then run on the node's inputs.
class ModelForm {
 public:
  virtual ~ModelForm() = default;
  virtual bool formLoad(const std::string& modelFile) = 0;
  virtual bool formRun(const std::vector<std::string>& parentResult, const std::string& outputFolderPath,
                       ModelOutputs& outputs) = 0;
};

struct Windows {
  // The modal file chooser: true with the chosen path when left with OK.
  std::function<bool(const std::string& caption, const std::string& defaultPath, std::string& chosen)> chooseFile;
  // Shows the modeless property window with the path; true when shown.
  std::function<bool(const std::string& label, const std::string& path)> showProperty;
  // The save-file dialog: the chosen path, "" when cancelled.
  std::function<std::string(const std::string& title, const std::string& folder, const std::string& filter)>
      chooseSaveFile;
  // A new model-definition form for one run of the model node.
  std::function<std::unique_ptr<ModelForm>()> makeModelForm;
  // Opens a new modeless data-sheet window on the result sheets (count,
  // paths, names, protection flags: an unprotected sheet's file goes when
  // the window closes) with its title; true when it is shown.
  std::function<bool(int16_t count, const std::vector<std::string>& paths, const std::vector<std::string>& names,
                     const std::vector<bool>& protectedFlags, const std::string& caption)>
      showResultSheets;
};

Windows& windows();

}  // namespace zelto
