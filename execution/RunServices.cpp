/*
 * Holds the one RunServices object that every caller shares and changes.
 */
#include "execution/RunServices.h"

namespace execution {

RunServices& runServices() {
  static RunServices services;
  return services;
}

}  // namespace execution
