#pragma once
// Runs of add-on nodes (kinds 64 and 65) through their outside objects: the
// object is created by the node's ProgID, handed the node's input and output
// files, run (or shown in parameter mode, or opened as a view), waited for
// while it reports itself running, and asked for its results.  Also the
// short-lived calls the flow window makes of such objects: the first info
// file, the extra pop-up menu, and the changed-model check of optimisation
// add-ons.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/Object.h"
#include "platform/automation/Variant.h"

class qelNode;
class NodeIOData;

namespace execution::addOnRun {

// The node-server interface's file lists as loadObject receives them.
struct LoadObjectArrays {
  std::vector<std::string> inputFile;
  std::vector<int32_t> inputDsp;
  std::vector<std::string> outputFile;
  std::vector<int32_t> outputDsp;
  std::vector<std::string> inputCaptions;
};

// Runs the node's object (setParFlg: its window is shown to set the
// parameters) or, with doView, opens the object's view.  A second run of a
// node whose object is still at work answers false.
bool runAddOnActiveX(qelNode& node, bool setParFlg, bool doView);
// The file lists of the flow window's other-procedure commands: with
// setFromParentResults the inputs come from pResult, else they are empty.
bool addOnActiveXLoadObjInfos(qelNode& node, int32_t& nInputFile, std::vector<std::string>& inputFile,
                              std::vector<int32_t>& inputDsp, int32_t& nOutputFile,
                              std::vector<std::string>& outputFile, std::vector<int32_t>& outputDsp,
                              std::string& infofile, bool setFromParentResults,
                              const std::vector<std::shared_ptr<NodeIOData>>& pResult);
// The node holds an object view made by runAddOnActiveX.
bool hasViewObject(const qelNode& node);
// Optimisation add-ons whose model changed forget their results, the node's
// and its bound ancestors'.
void checkHasChangedForAddOnActiveX(qelNode& node);
bool activeXHasChanged(const automation::ObjectPtr& obj);
bool objIsRunning(const automation::ObjectPtr& obj);
// Asks a new node's object to write its first info file.
void activeXInitMakeInfoFile(qelNode& node);
// The node has an info file in its work folder under any of its output
// names ("qelNode<key>.*.ifo"), where its object looks for one.
bool hasInfoFile(const qelNode& node);
// Prints in the message window that the node has no info file; false (and
// nothing printed) when it has one.
bool reportMissingInfoFile(const qelNode& node);
// The object's extra pop-up menu; false when the object has none.
bool additionalMenu(qelNode& node, int32_t& nMenuList, std::vector<std::string>& menuList, bool& hasViewer,
                    bool& enableSeted, std::vector<bool>& enableMenuButton);

// The poll interval of the waits for outside objects (300 ms; tests make it
// shorter).
void setPollInterval(int milliseconds);
int pollInterval();
// Waits while still() answers true, asking every interval with the event
// loop kept running.
void waitWhile(const std::function<bool()>& still, int milliseconds);

// Shared with the other runs through outside objects: an answer that is a
// true Boolean (false for a failed call or another value), the message
// window as the argument handed to objects (Nothing when not connected),
// and a node marked busy in a set for the life of the mark.
bool answeredTrue(const std::optional<automation::Variant>& answer);
automation::Variant messageWindowArgument();
// The first n texts of an array an object filled (from its lower bound);
// none when it is not an array.
std::vector<std::string> firstTexts(const automation::Variant& array, long n);
class BusyMark {
 public:
  BusyMark(std::set<const qelNode*>& busy, const qelNode* node) : busy_(busy), node_(node) { busy_.insert(node_); }
  ~BusyMark() { busy_.erase(node_); }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;

 private:
  std::set<const qelNode*>& busy_;
  const qelNode* node_;
};

// Enters the add-on run into the run dispatch (kinds 64 and 65 and the
// changed-model check).
void install();

}  // namespace execution::addOnRun
