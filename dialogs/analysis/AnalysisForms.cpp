// The learning-method dialogs in the node-form factory.
#include "dialogs/analysis/AnalysisForms.h"
#include "dialogs/analysis/ClusterForm.h"
#include "dialogs/analysis/FeatureSelection.h"
#include "dialogs/analysis/IntRuleFrm.h"
#include "dialogs/analysis/LearnForm.h"
#include "dialogs/analysis/PredictFrm.h"
#include "dialogs/analysis/SequentialFrm.h"
#include "dialogs/analysis/asscForm.h"
#include "commonui/NodeFormWidget.h"

namespace modNewForm {

namespace {
// The cast is not checked at run time, so every window registered with this function must derive
// from NodeForm. The virtual initEnvSet then reaches the dialog's own version.
void reset(QWidget& window) { static_cast<::NodeForm&>(window).initEnvSet(); }
}  // namespace

// Each entry joins a name, equal to the class name, with a lambda that makes the dialog without
// arguments and with the shared reset. The lambdas return raw pointers, so ownership goes to
// whoever calls them. No dialog is built while registering.
void registerAnalysisForms() {
  shell::registerNodeFormWidget("kNNFrm", [] { return new kNNFrm; }, reset);
  shell::registerNodeFormWidget("NNetFrm", [] { return new NNetFrm; }, reset);
  shell::registerNodeFormWidget("RBFNfrm", [] { return new RBFNfrm; }, reset);
  shell::registerNodeFormWidget("SVMFrm", [] { return new SVMFrm; }, reset);
  shell::registerNodeFormWidget("PredictFrm", [] { return new PredictFrm; }, reset);
  shell::registerNodeFormWidget("asscForm", [] { return new asscForm; }, reset);
  shell::registerNodeFormWidget("SequentialFrm", [] { return new SequentialFrm; }, reset);
  shell::registerNodeFormWidget("IntRuleFrm", [] { return new IntRuleFrm; }, reset);
  shell::registerNodeFormWidget("KMeansFrm", [] { return new KMeansFrm; }, reset);
  shell::registerNodeFormWidget("OPTICSFrm", [] { return new OPTICSFrm; }, reset);
  shell::registerNodeFormWidget("BIRCHFrm", [] { return new BIRCHFrm; }, reset);
  shell::registerNodeFormWidget("FeatureSelection", [] { return new FeatureSelection; }, reset);
}

}  // namespace modNewForm
