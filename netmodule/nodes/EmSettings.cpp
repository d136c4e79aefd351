/*
 * Carries the EM options between saved info-file lines, the control state and the settings fields.
 * Restoring passes each non-empty line after the start-type line to apply, which changes only
 * controls. store then copies controls into fields, and writeInfo sends the fields to the
 * info-file reader. The three file names bypass the controls and come in through setFiles. store
 * does not validate, so check has to run before it if bad input is to be kept out of the fields.
 */
#include "netmodule/nodes/EmSettings.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "netmodule/settings/modUtility.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "platform/automation/Automation.h"

namespace netnodes {

namespace {

using automation::Variant;
using cvmodule::modUtility::isValidNumber;

// The line the info file's header puts the start type on.
constexpr size_t kStartTypeLine = 6;

// The parts of text between its "=" signs.
std::vector<std::string> splitAtEquals(const std::string& text) {
  // Text without "=" gives one part, while "key=" gives the key and an empty string. apply uses
  // this to tell a line without a value from one with an empty value.
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', from)) {
    parts.push_back(text.substr(from, eq - from));
    from = eq + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  // Without this return the last push_back would yield one empty item; an empty "missing value"
  // entry must restore as an empty list.
  if (text.empty()) return parts;
  size_t from = 0;
  for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', from)) {
    parts.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> EmFields::lines() const {
  return {{"input file", inputFile},
          {"output file", outputFile},
          {"model file", modelFile},
          {"inference type", inferenceType},
          {"inference value", inferenceValue},
          {"missing value", missingValue},
          {"iteration", iteration},
          {"epsiron", epsilon},
          {"initialization", initialization}};
}

bool EmFields::set(const std::string& key, const std::string& value) {
  // set pairs this array with lines() by index, so both must list the fields in the same order.
  std::string* const fields[] = {&inputFile,      &outputFile,   &modelFile, &inferenceType, &inferenceValue,
                                 &missingValue,   &iteration,    &epsilon,   &initialization};
  const auto keys = lines();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].first != key) continue;
    *fields[i] = value;
    return true;
  }
  return false;
}

const std::vector<std::string>& EmSettings::typeNames() {
  static const std::vector<std::string> names = {"Sample", "Precision"};
  return names;
}

const std::vector<std::string>& EmSettings::initNames() {
  static const std::vector<std::string> names = {"Random", "Present Value"};
  return names;
}

void EmSettings::setFiles(const std::string& input, const std::string& output, const std::string& model) {
  fields.inputFile = input;
  fields.outputFile = output;
  fields.modelFile = model;
}

// Controls are not reset first: an option without a line in the file keeps the value it had.
bool EmSettings::restore(const std::string& infoFile) {
  std::vector<std::string> lines;
  try {
    lines = cvmodule::toolbox::readLines(infoFile);
  } catch (const std::exception&) {
    return false;
  }
  // kStartTypeLine counts from 1, so the sixth line is index 5 and the loop below starts at index
  // 6, the seventh line. This size check keeps the index in range.
  if (lines.size() < kStartTypeLine) return false;
  const std::vector<std::string> startType = splitAtEquals(lines[kStartTypeLine - 1]);
  // Only the text after "=" is compared; the key on this line may be anything.
  if (startType.size() < 2 || startType[1] != kStartTypeEm) return false;
  for (size_t i = kStartTypeLine; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (!apply(lines[i])) return false;
  }
  return true;
}

bool EmSettings::apply(const std::string& line) {
  const std::vector<std::string> parts = splitAtEquals(line);
  if (parts.size() < 2) return false;  // no value to take
  const std::string& key = parts[0];
  const std::string& value = parts[1];
  if (key == "iteration") {
    controls.iteration = value;
  } else if (key == "inference type") {
    double number = 0;
    if (!cvmodule::modUtility::parseNumber(value, number)) return false;
    // The file counts types from 1 and the list from 0: "2" becomes position 1, "Precision", while
    // "0" gives -1 and "3" gives 2, both refused. The range is tested as a double, so a huge
    // number is turned away before the cast to int, where it would be undefined.
    const double position = std::nearbyint(number) - 1;
    if (position < 0 || position >= static_cast<double>(typeNames().size())) return false;
    controls.inferenceType = static_cast<int>(position);
  } else if (key == "inference value") {
    controls.value = value;
  } else if (key == "missing value") {
    controls.hidden = splitAtCommas(value);
  } else if (key == "epsiron") {
    // With the flag off the line is skipped but still counts as applied. With it on, the mere
    // presence of the line ticks the box, because writeInfo leaves the line out while the field is
    // empty.
    if (restoresEpsilonAndSeed_) {
      controls.epsilonTicked = true;
      controls.epsilon = value;
    }
  } else if (key == "initialization") {
    if (restoresEpsilonAndSeed_) {
      controls.randomInit = true;
      controls.seed = value;
    }
  }
  // A key not handled above, such as "input file", also counts as applied, so it does not end
  // restore.
  return true;
}

// The first failing test decides the message, so the order of the tests is the order in which the
// user meets them. Epsilon and seed are tested even while their options are off, so their boxes
// must hold valid numbers then too.
std::string EmSettings::check() const {
  if (!isValidNumber(controls.value, "1", "", "int")) return "Valueには1以上の整数を入力してください.";
  if (!isValidNumber(controls.epsilon, "", "", "real")) return "Epsironには実数を入力してください.";
  if (!isValidNumber(controls.iteration, "1", "", "int")) return "Iterationには1以上の整数を入力してください.";
  if (!isValidNumber(controls.seed, "0", "", "int")) return "Seedには0以上の整数を入力してください.";
  return "";
}

// A field that is skipped here keeps what it held before; it is not cleared.
void EmSettings::store(bool withMissingValue) {
  if (withMissingValue) fields.missingValue = joinedHidden();
  fields.iteration = controls.iteration;
  if (controls.epsilonTicked) fields.epsilon = controls.epsilon;
  // The reverse of the shift in apply: position 1 is stored as "2".
  fields.inferenceType = std::to_string(controls.inferenceType + 1);
  fields.inferenceValue = controls.value;
  if (controls.randomInit) fields.initialization = controls.seed;
}

bool EmSettings::addHidden(const std::string& text) {
  // The comparison is exact, so "na" can be added beside "NA".
  if (text.empty() || std::find(controls.hidden.begin(), controls.hidden.end(), text) != controls.hidden.end())
    return false;
  controls.hidden.push_back(text);
  return true;
}

std::string EmSettings::joinedHidden() const {
  std::string joined;
  // The comma goes before each item but the first: the default list gives "NULL,NA", the form
  // splitAtCommas takes apart again.
  for (size_t i = 0; i < controls.hidden.size(); ++i) joined += (i ? "," : "") + controls.hidden[i];
  return joined;
}

bool EmSettings::writeInfo(int16_t fileNo, bool withSection) const {
  const automation::ObjectPtr reader = cvmodule::g_infoReader;
  try {
    if (withSection) automation::call(reader, "print_message", {Variant(fileNo), Variant(std::string(kSectionLine))});
    for (const auto& [key, value] : fields.lines()) {
      // The last two are optional: written only once set.
      if ((key == "epsiron" || key == "initialization") && value.empty()) continue;
      automation::call(reader, "print_one_line", {Variant(fileNo), Variant(key), Variant(value)});
    }
    return true;
  } catch (...) {
    // Lines are sent one at a time, and those sent before the failing call are not taken back
    // here.
    return false;
  }
}

}  // namespace netnodes
