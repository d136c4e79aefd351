/*
 * Answers progress and stop requests from the job that Following has set, and treats having no job
 * as success.
 */
#include "bnengine/com/LearningFollower.h"

#include "bnengine/learning/LearningJob.h"

namespace cvapi {

using automation::Args;
using automation::Variant;

HRESULT LearningFollower::get_LearningProcRate(int32_t* rate) const {
  *rate = learningJob_ ? learningJob_->progress() : 0;
  return S_OK;
}

HRESULT LearningFollower::QuitLearning() {
  if (learningJob_) learningJob_->quit();
  return S_OK;
}

// The handlers capture this follower, not self, so it must live as long as they can be called.
void LearningFollower::addFollowMembers(ComObject& self) {
  self.property("LearningProcRate", [this] {
    int32_t rate = 0;
    ComObject::check(get_LearningProcRate(&rate));
    return Variant(rate);
  });
  self.method("QuitLearning", [this](Args&) {
    ComObject::check(QuitLearning());
    return Variant();
  });
}

}  // namespace cvapi
