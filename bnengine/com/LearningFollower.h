#pragma once
// What System and Node share while a learning of theirs runs: the learning
// job of that run, its progress and its stop (LearningProcRate and
// QuitLearning), which answer 0 and do nothing when no job runs.
#include <cstdint>

#include "bnengine/com/ComObject.h"

namespace bn {
class LearningJob;
}

namespace cvapi {

class LearningFollower {
 public:
  HRESULT get_LearningProcRate(int32_t* rate) const;
  HRESULT QuitLearning();

 protected:
  LearningFollower() = default;
  ~LearningFollower() = default;

  // Adds the two members to the owner's late-bound face.
  void addFollowMembers(ComObject& self);

  // Makes the job the one followed while the object lives; the one followed
  // before (a learning that a client call during the run started anew) is
  // followed again afterwards.  The job belongs to the caller.
  class Following {
   public:
    Following(LearningFollower& follower, bn::LearningJob& job)
        : follower_(follower), before_(follower.learningJob_) {
      follower.learningJob_ = &job;
    }
    ~Following() { follower_.learningJob_ = before_; }
    Following(const Following&) = delete;
    Following& operator=(const Following&) = delete;

   private:
    LearningFollower& follower_;
    bn::LearningJob* before_;
  };

 private:
  bn::LearningJob* learningJob_ = nullptr;  // the run under way
};

}  // namespace cvapi
