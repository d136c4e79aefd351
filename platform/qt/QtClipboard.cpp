/*
 * Registers three functions over Qt's clipboard as the backend. Each looks the clipboard up when
 * it is called; if there is none, clearing and setting do nothing and reading gives an empty
 * string.
 */
#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/Clipboard.h"

namespace platform {

void installQtClipboard() {
  ClipboardBackend backend;
  backend.clear = [] {
    if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
  };
  backend.setText = [](const std::string& text) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(QString::fromStdString(text));
  };
  backend.text = []() -> std::string {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text().toStdString() : std::string();
  };
  setClipboardBackend(std::move(backend));
}

}  // namespace platform
