/*
 * Gives option pages their common plumbing: derived pages run checks through passes, and run
 * checks with writes through applyWith, where failures end as a shown message.
 */
#include "netmodule/options/OptionPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <exception>

#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"

namespace cvmodule {

// The store is a reference to the singleton's object, so a path set through one page is seen by
// the others.
OptionPage::OptionPage(QObject* parent) : QObject(parent), store_(modSingleton::getProperty()) {}

void OptionPage::hookIntBox(QLineEdit* box) {
  connect(box, &QLineEdit::textChanged, this, [box] { modUtility::checkIntTextBox(box); });
}

bool OptionPage::applyWith(const std::function<void()>& checkAndWrite) {
  try {
    checkAndWrite();
    return true;
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
    return false;
  }
}

// Swallows AppError alone; other exceptions travel on, to applyWith when called from inside it.
bool OptionPage::passes(const std::function<void()>& check) {
  try {
    check();
    return true;
  } catch (const AppError&) {
    return false;
  }
}

void OptionPage::selectExactly(QComboBox* list, const std::string& text) {
  list->setCurrentIndex(list->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace cvmodule
