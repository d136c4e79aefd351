// Opens the fixture project of three linked nodes in a flow window and keeps
// it shown until the window is closed (or for the given number of seconds).
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "FlowFixture.h"
#include "flow/PrjFlow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string root = (std::filesystem::temp_directory_path() / "kbx_flow_fixture_view").string();
  std::filesystem::remove_all(root);
  flowfixture::setUpPaths(root);
  flowfixture::makeThreeNodeProject();
  PrjFlow* flow = flowfixture::openThreeNodeProject();
  if (!flow) return 1;
  flow->resize(900, 600);
  flow->setWindowVisible(true);
  flow->iconIOInfoDrow(3);  // the merge node selected: I/O box and input labels
  if (argc > 1) QTimer::singleShot(std::atoi(argv[1]) * 1000, &app, &QApplication::quit);
  return app.exec();
}
