/*
 * Ends the process by a given signal; the default action comes back before the unblocking, since a
 * pending signal is delivered right then.
 */
#include "platform/SignalEnd.h"

#include <signal.h>

namespace platform {

void endBySignal(int sig) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(sig, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

}  // namespace platform
