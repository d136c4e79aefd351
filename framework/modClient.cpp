/*
 * Keeps the one Services table of the process, built empty on first use.
 */
#include "framework/modClient.h"

namespace modClient {

Services& services() {
  static Services s;
  return s;
}

}  // namespace modClient
