/*
 * Both entry points build an OpenRequest and pass it to one function, which hands it to the
 * installed opener or, with none set, to the desktop.
 */
#include "platform/qt/Help.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace platform {
namespace {

DocumentOpener& opener() {
  static DocumentOpener o;
  return o;
}

bool open(const OpenRequest& request) {
  if (opener()) return opener()(request);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(request.path)));
}

}  // namespace

bool showHelp(const std::string& helpFile, HelpCommand command, long context) {
  return open({helpFile, command, context});
}

bool openDocument(const std::string& path) { return open({path, HelpCommand::None, 0}); }

DocumentOpener setDocumentOpener(DocumentOpener o) {
  DocumentOpener previous = std::move(opener());
  // A moved-from std::function has an unspecified value, so this assignment is needed even when o
  // is empty.
  opener() = std::move(o);
  return previous;
}

}  // namespace platform
