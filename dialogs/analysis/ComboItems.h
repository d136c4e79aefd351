#pragma once
// Drop-down lists of the analysis dialogs: filled from texts, an entry shown
// by its text (a text the list lacks changes nothing).
#include <QComboBox>
#include <string>
#include <vector>

namespace analysisform {

inline void setItems(QComboBox* combo, const std::vector<std::string>& items) {
  combo->clear();
  for (const auto& i : items) combo->addItem(QString::fromStdString(i));
}

inline void showText(QComboBox* combo, const std::string& text) {
  const int i = combo->findText(QString::fromStdString(text));
  if (i >= 0) combo->setCurrentIndex(i);
}

}  // namespace analysisform
