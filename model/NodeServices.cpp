#include "model/NodeServices.h"

#include <iostream>

NodeServices& nodeServices() {
  static NodeServices services;
  return services;
}

namespace nodeservice {

void prtMessage(const std::string& text) {
  auto& s = nodeServices();
  if (s.prtMessage)
    s.prtMessage(text);
  else
    std::cerr << text << '\n';
}

void writeDebugMessageLog(const std::string& text) {
  auto& s = nodeServices();
  if (s.writeDebugMessageLog) s.writeDebugMessageLog(text);
}

int getProductKind() {
  auto& s = nodeServices();
  return s.getProductKind ? s.getProductKind() : 1;
}

}  // namespace nodeservice
