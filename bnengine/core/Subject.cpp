/*
 * Drops observers and calls them from a copied list, so update may attach or detach.
 */
#include "bnengine/core/Subject.h"

#include <algorithm>

namespace bn {

void Subject::detach(Observer* o) { std::erase(observers_, o); }

void Subject::notify() {
  const std::vector<Observer*> current = observers_;
  for (Observer* o : current) o->update(this);
}

}  // namespace bn
