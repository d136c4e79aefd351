// RowPick: the server program of the row selector rowPick.rowPickClass.
#include <memory>

#include "outside/rowpick/rowPickClass.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  return automation::serveMain(argc, argv,
                               {{rowpick::kProgId, [] { return std::make_shared<rowpick::rowPickClass>(); }}});
}
