// ModelBlend: the server program of the model-set object MODELBLEND.clsStart.
#include <malloc.h>

#include <memory>

#include "nodeservers/modelblend/clsStart.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  // The members' answer sheets are read one after another, each as large as
  // the data: memory one gives back is kept for the next rather than returned
  // to the system and taken again a page fault at a time.
  // (32 MB: the largest block the heap may take.)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return automation::serveMain(argc, argv,
                               {{modelblend::kProgId, [] { return std::make_shared<modelblend::clsStart>(); }}});
}
