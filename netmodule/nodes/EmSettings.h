#pragma once
// The settings behind the CPT-update dialog and its twin, the EM dialog: the
// state of their controls (defaults, restoring from a node's info file, the
// checks of "実行"/"OK") and the nine settings fields they write as
// "key=value" lines.  No window: both dialogs keep their widgets in step
// with an EmSettings and let it do the work.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace netnodes {

// What the dialogs' controls hold, as text where the control is a box.
struct EmControls {
  int inferenceType = 0;  // list position of the type box: 0 "Sample", 1 "Precision"
  std::string value = "1000";
  std::vector<std::string> hidden = {"NULL", "NA"};
  std::string iteration = "100";
  bool randomInit = false;  // the initialisation box shows "Random"
  std::string seed = "0";
  bool epsilonTicked = false;
  std::string epsilon = "0";
};

// The settings fields, in the order of the EM settings file; empty until set.
struct EmFields {
  std::string inputFile, outputFile, modelFile, inferenceType, inferenceValue, missingValue, iteration, epsilon,
      initialization;

  // (key, value) in file order, all nine.
  std::vector<std::pair<std::string, std::string>> lines() const;
  // Stores value under its file key; false for any other key.
  bool set(const std::string& key, const std::string& value);
};

class EmSettings {
 public:
  static constexpr const char* kSectionLine = "[em algorithm]";
  static constexpr const char* kStartTypeEm = "em algorithm";
  static constexpr const char* kAlgorithm = "Modified Systemctic Sampling Method";
  static const std::vector<std::string>& typeNames();  // "Sample", "Precision"
  static const std::vector<std::string>& initNames();  // "Random", "Present Value"

  // restoresEpsilonAndSeed: whether saved "epsiron" and "initialization"
  // lines reach the controls (the CPT-update dialog) or not (the EM dialog).
  explicit EmSettings(bool restoresEpsilonAndSeed) : restoresEpsilonAndSeed_(restoresEpsilonAndSeed) {}

  EmControls controls;
  EmFields fields;

  void setFiles(const std::string& input, const std::string& output, const std::string& model);
  void resetControls() { controls = EmControls(); }
  // Applies the saved lines of an info file written for an EM run: its
  // sixth line "…=em algorithm", then every non-empty "key=value" line.
  // False when the file cannot be read, was written for another start type,
  // or a line cannot be applied (the lines before it stay applied).
  bool restore(const std::string& infoFile);
  // The message of the first check the controls fail; "" when all pass.
  std::string check() const;
  // Fills the fields from the controls; "epsiron" and "initialization" only
  // while their controls are on, "missing value" only when asked.
  void store(bool withMissingValue);
  // Adds a missing-value marker unless it is empty or already listed.
  bool addHidden(const std::string& text);
  std::string joinedHidden() const;
  // Writes the fields through the module's info-file reader into the file
  // it has open: "[em algorithm]" first when asked, then the seven lines
  // and "epsiron"/"initialization" when set.  False when a write fails.
  bool writeInfo(int16_t fileNo, bool withSection) const;

 private:
  bool apply(const std::string& line);

  bool restoresEpsilonAndSeed_;
};

}  // namespace netnodes
