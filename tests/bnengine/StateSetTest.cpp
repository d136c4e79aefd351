/*
 * Checks how a list of state labels, the evidence on it and its observers behave together. Each
 * case builds its own StateSet and changes it step by step, so most expectations rest on what the
 * earlier calls left behind. Changes to the number of states matter twice: they clear the evidence
 * and they notify the attached observers, while evidence and label changes notify nobody.
 */
#include <gtest/gtest.h>

#include "bnengine/core/StateSet.h"

using namespace bn;

namespace {

// Counts notifications and, when detachSelf is set, leaves from inside update(), while the subject
// is still going through its observers.
struct Counter : Observer {
  int calls = 0;
  bool detachSelf = false;
  void update(Subject* s) override {
    ++calls;
    if (detachSelf) s->detach(this);
  }
};

}  // namespace

TEST(StateSetTest, LabelsAndStates) {
  StateSet s(2);
  EXPECT_EQ(s.labels(), (std::vector<std::string>{"state0", "state1"}));
  EXPECT_TRUE(s.addState(""));
  EXPECT_EQ(s.stateLabel(2), "state2");
  EXPECT_EQ(s.stateLabel(-1), "");
  EXPECT_EQ(s.stateLabel(3), "");
  EXPECT_FALSE(s.addState("state1"));
  EXPECT_TRUE(s.renameState(0, "x"));
  EXPECT_TRUE(s.renameState(1, "x"));  // no duplicate test
  // States 0 and 1 are both "x" here, and the lookup gives the later one.
  EXPECT_EQ(s.stateIndex("x"), 1);
  EXPECT_EQ(s.stateIndex("nope"), -1);
  EXPECT_FALSE(s.renameState(3, "y"));
  EXPECT_TRUE(s.removeState(0));
  EXPECT_FALSE(s.removeState(5));
  EXPECT_TRUE(s.removeState(0));
  EXPECT_EQ(s.stateCount(), 1);
  // Three states went down to one by the two removals above, and the last state cannot be removed.
  EXPECT_FALSE(s.removeState(0));
  EXPECT_EQ(s.stateCount(), 1);
}

TEST(StateSetTest, Evidence) {
  StateSet s(2);
  s.renameState(0, "yes");
  s.renameState(1, "no");
  EXPECT_FALSE(s.hasEvidence());
  EXPECT_EQ(s.evidenceState(), -1);
  EXPECT_TRUE(s.setEvidence("yes"));
  EXPECT_EQ(s.evidenceMode(), StateSet::HardEvidence);
  EXPECT_EQ(s.evidenceText(), "yes(1:evidence),no(0)");
  EXPECT_EQ(s.evidenceState(), 0);

  EXPECT_FALSE(s.setEvidence("maybe"));
  // An unknown label still wipes the earlier evidence: the values drop to zero although the mode
  // stays hard.
  EXPECT_EQ(s.evidence(), (std::vector<double>{0, 0}));
  EXPECT_EQ(s.evidenceMode(), StateSet::HardEvidence);

  EXPECT_TRUE(s.setLikelihoods({0.2, 0.8}));
  EXPECT_EQ(s.evidenceMode(), StateSet::LikelihoodEvidence);
  EXPECT_EQ(s.evidenceState(), 1);
  EXPECT_FALSE(s.setLikelihoods({1}));
  EXPECT_TRUE(s.setLikelihood(0, 0.5));
  EXPECT_EQ(s.evidenceValue(0), 0.5);
  EXPECT_FALSE(s.setLikelihood(2, 0.5));
  EXPECT_FALSE(s.setEvidenceState(2));
  EXPECT_TRUE(s.setEvidenceState(1));
  EXPECT_EQ(s.evidence(), (std::vector<double>{0, 1}));

  // Adding or removing a state clears the evidence.
  EXPECT_TRUE(s.addState("maybe"));
  EXPECT_FALSE(s.hasEvidence());
  EXPECT_EQ(s.evidence(), (std::vector<double>{0, 0, 0}));
  s.setEvidenceState(0);
  EXPECT_TRUE(s.removeState(2));
  EXPECT_EQ(s.evidenceMode(), StateSet::NoEvidence);
  EXPECT_EQ(s.evidence(), (std::vector<double>{0, 0}));
  s.setEvidenceState(0);
  s.clearEvidence();
  EXPECT_EQ(s.evidenceText(), "yes(0),no(0)");
}

TEST(StateSetTest, ObserversAreToldOfStateChangesOnly) {
  Counter a, b, quitter;
  quitter.detachSelf = true;
  {
    StateSet s(2);
    s.attach(&a);
    s.attach(&quitter);
    s.attach(&b);
    s.setEvidenceState(0);
    s.renameState(0, "x");
    EXPECT_EQ(a.calls, 0);
    EXPECT_FALSE(s.addState("state1"));
    EXPECT_EQ(a.calls, 0);
    EXPECT_TRUE(s.addState("z"));
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(quitter.calls, 1);
    // b was attached after quitter, so this shows that a detach during the round does not make the
    // next observer miss its call.
    EXPECT_EQ(b.calls, 1);
    s.removeState(0);
    EXPECT_EQ(quitter.calls, 1);
    EXPECT_EQ(b.calls, 2);
    // b leaves before the scope ends, so a alone hears the destruction, its third call after the
    // add and the removal.
    s.detach(&b);
  }
  // Destruction tells the observers still attached.
  EXPECT_EQ(a.calls, 3);
  EXPECT_EQ(b.calls, 2);
}
