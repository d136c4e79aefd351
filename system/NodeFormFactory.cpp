/*
 * Creates, hands out and takes back the node settings dialogs. A node's type code leads to a
 * dialog class name, and the maker registered under that name builds the dialog, so makers must be
 * registered first. The dialogs are owned here and callers get plain pointers, either to the one
 * shared instance of a class or to a private instance. Releasing hides a shared dialog and
 * destroys a private or forgotten one.
 */
#include "system/NodeFormFactory.h"

#include <algorithm>
#include <map>

#include "system/NodeKinds.h"
#include "system/ShellHooks.h"
#include "platform/FailureLog.h"

namespace modNewForm {
namespace {

struct State {
  std::map<std::string, NodeFormMaker> makers;
  std::map<std::string, std::unique_ptr<NodeForm>> shared;
  std::vector<std::unique_ptr<NodeForm>> privates;
  // Shared instances forgotten by resetNodeForms: no longer handed out, but
  // not unloaded either.
  std::vector<std::unique_ptr<NodeForm>> forgotten;
  MainWindowRect mainRect;
};

// Never destroyed: dialogs still alive at exit belong to the window system,
// which is gone by then.
State& state() {
  static State* s = new State;
  return *s;
}

std::unique_ptr<NodeForm> make(const std::string& className) {
  auto it = state().makers.find(className);
  // A name registered with an empty maker is treated like an unregistered one: a message and null.
  if (it == state().makers.end() || !it->second) {
    shellHooks::prtMessage("ノードの設定ダイアログ " + className +
                           " はこのシステムにまだ組み込まれていません。");
    return nullptr;
  }
  return it->second();
}

}  // namespace

const std::vector<NodeFormKind>& nodeFormKinds() {
  static const std::vector<NodeFormKind> kinds = [] {
    // Kinds without a dialog class are left out, so getNodeForm gives null for their codes.
    std::vector<NodeFormKind> made;
    for (const nodekind::KindInfo& k : nodekind::kKinds)
      if (k.formClass) made.push_back({k.code, k.formClass});
    return made;
  }();
  return kinds;
}

const std::vector<std::string>& nodeFormClasses() {
  static const std::vector<std::string> classes = {
      "CleaningFrm", "BIRCHFrm",    "asscForm",   "colRetypeFrm",   "FeatureSelection",
      "NNetFrm",     "NodeSpecDefineForm", "kNNFrm", "SVMFrm",        "RBFNfrm",
      "SummaryForm", "sortForm",    "SampleForm", "frmGrouping",    "FltrFrm",
      "fileDivideFrm", "IntRuleFrm", "KMeansFrm", "MergeForm",      "OPTICSFrm",
      "PredictFrm",  "SequentialFrm", "ModuleParameterForm"};
  return classes;
}

std::optional<std::string> nodeFormClass(int capType) {
  for (const auto& k : nodeFormKinds())
    if (k.capType == capType) return std::string(k.className);
  return std::nullopt;
}

void registerNodeForm(const std::string& className, NodeFormMaker maker) {
  // A second registration under the same name replaces the first; a shared dialog already built
  // stays in use.
  state().makers[className] = std::move(maker);
}

void unregisterNodeForm(const std::string& className) { state().makers.erase(className); }

bool isNodeFormRegistered(const std::string& className) {
  return state().makers.count(className) > 0;
}

void setMainWindowRect(MainWindowRect rect) { state().mainRect = std::move(rect); }

NodeForm* sharedNodeForm(const std::string& className) {
  auto it = state().shared.find(className);
  return it == state().shared.end() ? nullptr : it->second.get();
}

NodeForm* getNodeForm(int capType, bool newInstance) {
  const std::optional<std::string> className = nodeFormClass(capType);
  NodeForm* form = nullptr;
  if (className) {
    if (newInstance) {
      if (auto made = make(*className)) {
        form = made.get();
        state().privates.push_back(std::move(made));
      }
    } else {
      form = sharedNodeForm(*className);
      if (!form) {
        // The dialog is stored after a successful build alone, so a failed one is tried again at
        // the next request.
        if (auto made = make(*className)) {
          form = made.get();
          state().shared[*className] = std::move(made);
        }
      }
    }
  }
  if (!form) return nullptr;
  // A failure in this setup or in the placing below is logged, and the dialog is still returned.
  try {
    form->initEnvSet();
  } catch (...) {
    platform::logCaught("setting up the form's environment");
  }
  form->setTopmost(true);
  // Shifts the dialog inwards by a tenth of the main window's size: left 100 and width 800 give
  // 100 + 80 = 180. Without a rectangle it is not moved.
  try {
    double left = 0, top = 0, width = 0, height = 0;
    if (state().mainRect && state().mainRect(left, top, width, height))
      form->move(left + 0.1 * width, top + 0.1 * height);
  } catch (...) {
    platform::logCaught("placing the form");
  }
  return form;
}

void releaseNodeForm(int capType, NodeForm* form) {
  if (!form) return;
  NodeForm* shared = getNodeForm(capType, false);
  if (form == shared) {
    // A shared dialog is kept, so the next request for its class gets the same object.
    form->setVisible(false);
    return;
  }
  // Any other dialog is unloaded: a private one, or a shared one that
  // resetNodeForms forgot while its node still held it.
  for (auto* owned : {&state().privates, &state().forgotten}) {
    auto it = std::find_if(owned->begin(), owned->end(),
                           [form](const auto& p) { return p.get() == form; });
    if (it != owned->end()) {
      owned->erase(it);  // unloads it
      return;
    }
  }
}

void resetNodeForms() {
  // Ownership moves to the forgotten list instead of ending, so pointers held by nodes stay valid
  // while the next request builds a new dialog.
  for (auto& [name, form] : state().shared)
    if (form) state().forgotten.push_back(std::move(form));
  state().shared.clear();
}

void unloadNodeForms() {
  // Destroys the shared dialogs in the fixed order of the class list. Those of other classes move
  // to the forgotten list below, and private ones are untouched.
  for (const std::string& className : nodeFormClasses()) {
    auto it = state().shared.find(className);
    if (it != state().shared.end()) it->second.reset();
  }
  resetNodeForms();
}

}  // namespace modNewForm
