/*
 * Sends each dialog to one process-wide responder when set, else to its own exec(), which blocks
 * until it closes.
 */
#include "platform/qt/Modal.h"

#include <QDialog>

namespace platform {
namespace {
ModalResponder g_responder;
}

int execModal(QDialog& dialog) {
  if (g_responder) return g_responder(dialog);
  return dialog.exec();
}

ModalResponder setModalResponder(ModalResponder responder) {
  auto prev = std::move(g_responder);
  g_responder = std::move(responder);
  return prev;
}

}  // namespace platform
