// The server program of the automation tests and benchmark.
#include "ProbeClass.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  probe::registerClasses();
  probe::registerClasses("KbxTest.Installed", "KbxTest.InstalledCounter");
  return automation::serveMain(argc, argv, {});
}
