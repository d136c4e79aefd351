/*
 * Holds the one process-wide table of service hooks and wraps several of them in plain functions.
 * Each wrapper looks at its hook on every call, so a hook connected later takes effect at once,
 * and an empty one leads to a fallback instead of a std::bad_function_call.
 */
#include "model/NodeServices.h"

#include <iostream>

#include "system/Module2.h"
#include "system/SystemParameters.h"
#include "system/SystemInit.h"
#include "platform/FailureFrames.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"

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

std::string refusedOutputLine(const std::string& name, int refusal) {
  return platform::frameText<platform::Frame::OutputRefused>(name, platform::writeFailureReason(refusal));
}

void writeDebugMessageLog(const std::string& text) {
  auto& s = nodeServices();
  if (s.writeDebugMessageLog) s.writeDebugMessageLog(text);
}

int getProductKind() {
  auto& s = nodeServices();
  return s.getProductKind ? s.getProductKind() : Module2::getProductKind();
}

bool reconnectOneInputIcon() {
  auto& s = nodeServices();
  return s.reconnectOneInputIcon ? s.reconnectOneInputIcon() : Module1::reconnectToOneInputIcon != 0;
}

bool debugLogExists() {
  auto& s = nodeServices();
  if (s.debugLogExists) return s.debugLogExists();
  // An empty log name is ruled out first, so the file system is asked only about a configured
  // path.
  return !initGS::debugMessageLog.empty() && platform::fileExists(initGS::debugMessageLog);
}

}  // namespace nodeservice
