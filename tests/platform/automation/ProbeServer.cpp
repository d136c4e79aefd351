// The server program of the automation tests and benchmark.  With
// "--register <ProgID>" it registers an object of its own as the active
// object of that ProgID in the running-object table and waits to be ended.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "ProbeClass.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/RunningObjects.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--register") == 0) {
    QCoreApplication app(argc, argv);
    automation::registerActiveObject(argv[2], std::make_shared<automation::Dispatch>());
    std::puts("registered");
    std::fflush(stdout);
    return app.exec();
  }
  probe::registerClasses();
  probe::registerClasses("KbxTest.Installed", "KbxTest.InstalledCounter");
  return automation::serveMain(argc, argv, {});
}
