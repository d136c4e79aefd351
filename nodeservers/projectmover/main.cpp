// ProjectMover <root>: the arguments joined by blanks are the installation
// root; see ProjectMover.h.
#include <clocale>
#include <iostream>
#include <string>

#include "nodeservers/projectmover/ProjectMover.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::string root;
  for (int i = 1; i < argc; ++i) root += (i > 1 ? " " : "") + std::string(argv[i]);
  return projectmover::run(root, std::cerr);
}
