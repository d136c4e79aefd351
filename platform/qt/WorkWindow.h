#pragma once
// A work window (a progress or run window) is modal while it works and asks
// the user nothing: a run without a user still lets it run, where any other
// modal dialog is refused.
class QDialog;

namespace platform {

void markWorkWindow(QDialog& dialog);
bool isWorkWindow(const QDialog& dialog);

}  // namespace platform
