#pragma once
// What System and Node share while a learning of theirs runs: the learning
// job of that run, its progress and its stop (LearningProcRate and
// QuitLearning), which answer 0 and do nothing when no job runs.
#include <cstdint>
#include <memory>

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
  LearningFollower();
  ~LearningFollower();

  // Adds the two members to the owner's late-bound face.
  void addFollowMembers(ComObject& self);

  std::unique_ptr<bn::LearningJob> learningJob_;  // only while a learning runs
};

}  // namespace cvapi
