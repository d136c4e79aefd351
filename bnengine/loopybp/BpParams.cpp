/*
 * Reads the settings of loopy belief propagation, its annealed form and the hybrid method from a
 * parameter table and checks them. Each parse() takes a key, checks the value and stores it before
 * going on to the next, and the first bad value ends it with an exception. A failed parse thus
 * leaves the earlier fields new and the later ones old. The hybrid settings own a loopy and an
 * MCMC part, which are made on first use and parsed from the same table.
 */
#include "bnengine/loopybp/BpParams.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "bnengine/core/ParamTable.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/inference/MCMC.h"

namespace bn {

namespace {
// The code of text among the words, or -1 when it is none of them.
int codeOf(const std::string& text, std::initializer_list<std::pair<const char*, int>> words) {
  // The match is exact, including case. An empty word may be listed to give a missing key a code,
  // as the annealing type does.
  for (const auto& [word, code] : words)
    if (text == word) return code;
  return -1;
}
}  // namespace

int64_t LoopyBPParam::precisionLimit(double nodes, double stepLimit) {
  const double limit = nodes * stepLimit;
  // Written as a negation so that NaN also takes the default. The huge limit stored for REPEAT
  // lands here too, while 10 nodes with a limit of 2.55 give 25.5, cut to 25.
  if (!(stepLimit > 0.0) || !std::isfinite(limit) || limit > static_cast<double>(std::numeric_limits<int>::max()))
    return static_cast<int64_t>(nodes * kDefaultStepLimit);
  return static_cast<int64_t>(std::trunc(limit));
}

// Callers go on to store the value right after this call, so it must never return.
void LoopyBPParam::invalid(const std::string& k, const std::string& shown) const {
  throw std::invalid_argument("[" + name() + "] " + key(k) + "=" + shown + " is invalid.");
}

void LoopyBPParam::parse(const ParamTable& table) {
  const std::string type = table.getString(key("type"), "");
  const int t = codeOf(type, {{"UPDATE", Update}, {"REVISION", Revision}});
  // A missing key reads as an empty text, which is no listed word, so the type has to be given.
  if (t < 0) invalid("type", type);
  type_ = t;

  const std::string approx = table.getString(key("approx"), "");
  const int a = codeOf(approx, {{"REPEAT", Repeat}, {"PRECISION", Precision}});
  if (a < 0) invalid("approx", approx);
  approx_ = a;

  const int value = table.getInt(key("value"), -1);
  // The fallback of -1 fails the same test as a bad entry, which makes the key required.
  if (!(value > 0)) invalid("value", intToString(value));
  value_ = value;

  if (approx_ == Precision) {
    const double limit = table.getDouble(key("stepLimit"), -1.0);
    if (!(limit > 0)) invalid("stepLimit", doubleToString(limit));
    stepLimit_ = limit;
  } else {
    // A stepLimit in the table is not even read in this mode, so a bad one raises no error.
    stepLimit_ = std::numeric_limits<double>::max();
  }

  const double momentum = table.getDouble(key("momentum"), 0.0);
  // 1 is excluded because the damping in BpNode::receive() would then keep the old message
  // forever.
  if (!(momentum >= 0 && momentum < 1)) invalid("momentum", doubleToString(momentum));
  momentum_ = momentum;
}

void SALoopyBPParam::parse(const ParamTable& table) {
  LoopyBPParam::parse(table);

  const std::string annealing = table.getString(key("annealingType"), "");
  const int a = codeOf(annealing, {{"Linear", Linear}, {"Exponential", Exponential}, {"", Exponential}});
  if (a < 0) invalid("annealingType", annealing);
  annealingType_ = a;

  const double alpha = table.getDouble(key("alphaVal"), -1.0);
  if (!(alpha >= 0)) invalid("alphaVal", doubleToString(alpha));
  alphaVal_ = alpha;

  const int updStep = table.getInt(key("alphaUpdStep"), -1);
  // -1 stands for a missing key and may also be written out; 0 and lower numbers are refused.
  if (!(updStep > 0 || updStep == -1)) invalid("alphaUpdStep", intToString(updStep));
  alphaUpdStep_ = updStep;

  const double updVal = table.getDouble(key("alphaUpdVal"), 0.0);
  if (!(updVal >= 0 && updVal <= 1)) invalid("alphaUpdVal", doubleToString(updVal));
  alphaUpdVal_ = updVal;

  const std::string select = table.getString(key("nodeSelectType"), "");
  const int s = codeOf(select, {{"Loop", SelectLoop}, {"Entropy", SelectEntropy}, {"Random", SelectRandom},
                                {"Manual", SelectManual}});
  // Unlike the other choices, an unknown or missing word is accepted here and stored as
  // SelectOther.
  nodeSelectType_ = s < 0 ? SelectOther : s;

  const std::string selectValue = table.getString(key("nodeSelectValue"), "");
  // Entropy, Random and Manual need a value; Loop and unknown words may leave it empty.
  if (selectValue.empty() && select != "Loop" && nodeSelectType_ != SelectOther)
    invalid("nodeSelectValue", selectValue);
  nodeSelectValue_ = selectValue;
}

HybridBPParam::HybridBPParam() = default;
// Defined here, where MCMC.h is included, because destroying the owned MCMC part needs its full
// type.
HybridBPParam::~HybridBPParam() = default;

HybridBPParam::HybridBPParam(const HybridBPParam& other) { *this = other; }

// Copies the two owned parts as new objects, so changes to one set never show in the other. The
// copy constructor runs through here as well, so a new field has to be added to this list to be
// copied at all.
HybridBPParam& HybridBPParam::operator=(const HybridBPParam& other) {
  if (this == &other) return *this;
  nodePickUpType_ = other.nodePickUpType_;
  nodePickUpValue_ = other.nodePickUpValue_;
  approx_ = other.approx_;
  value_ = other.value_;
  stepLimit_ = other.stepLimit_;
  loopy_ = other.loopy_ ? std::make_unique<LoopyBPParam>(*other.loopy_) : nullptr;
  mcmc_ = other.mcmc_ ? std::make_unique<MCMCParam>(*other.mcmc_) : nullptr;
  return *this;
}

// Later calls return the same object, which stays owned here; assigning to this object replaces it
// and makes earlier pointers stale.
LoopyBPParam* HybridBPParam::loopyParam() {
  if (!loopy_) loopy_ = std::make_unique<LoopyBPParam>();
  return loopy_.get();
}

MCMCParam* HybridBPParam::mcmcParam() {
  if (!mcmc_) mcmc_ = std::make_unique<MCMCParam>();
  return mcmc_.get();
}

void HybridBPParam::invalid(const std::string& k, const std::string& shown) const {
  throw std::invalid_argument("[" + name() + "] " + key(k) + "=" + shown + " is invalid.");
}

void HybridBPParam::parse(const ParamTable& table) {
  const std::string approx = table.getString(key("approx"), "");
  const int a = codeOf(approx, {{"REPEAT", LoopyBPParam::Repeat}, {"PRECISION", LoopyBPParam::Precision}});
  if (a < 0) invalid("approx", approx);
  approx_ = a;

  const int value = table.getInt(key("value"), -1);
  if (!(value > 0)) invalid("value", intToString(value));
  value_ = value;

  const std::string pickUp = table.getString(key("nodePickUpType"), "");
  const int p = codeOf(pickUp, {{"Loop", PickLoop}, {"Entropy", PickEntropy}, {"Random", PickRandom},
                                {"Manual", PickManual}});
  // Here an unknown word is an error, and the value below is required even for Loop, unlike in
  // SALoopyBPParam.
  if (p < 0) invalid("nodePickUpType", pickUp);
  nodePickUpType_ = p;

  const std::string pickUpValue = table.getString(key("nodePickUpValue"), "");
  if (pickUpValue.empty()) invalid("nodePickUpValue", pickUpValue);
  nodePickUpValue_ = pickUpValue;

  // With REPEAT, stepLimit_ keeps whatever it held before.
  if (approx_ == LoopyBPParam::Precision) {
    const double limit = table.getDouble(key("stepLimit"), -1.0);
    if (!(limit > 0)) invalid("stepLimit", doubleToString(limit));
    stepLimit_ = limit;
  }

  // Both parts look up their own keys and throw on their own, by which time the hybrid fields
  // above are already stored.
  loopyParam()->parse(table);
  mcmcParam()->parse(table);
}

}  // namespace bn
