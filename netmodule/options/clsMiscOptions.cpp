/*
 * Binds one text box to the `num_prec` setting. Init loads it, showing 4 when nothing is stored,
 * and Apply writes the text back only after IsInputValid has passed it.
 */
#include "netmodule/options/clsMiscOptions.h"

#include <QLineEdit>

#include "netmodule/options/OptionChecks.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {

clsMiscOptions::clsMiscOptions(QObject* parent) : OptionPage(parent) {}

void clsMiscOptions::Init(QLineEdit* txtPrec) {
  txtPrec_ = txtPrec;
  hookIntBox(txtPrec_);
  store().setSection("misc");
  const std::string prec = store().Value("num_prec");
  txtPrec_->setText(QString::fromStdString(prec.empty() ? "4" : prec));
}

bool clsMiscOptions::IsInputValid() {
  return passes([this] {
    std::string prec = txtPrec_->text().toStdString();
    if (prec.empty()) modCVError::raiseAppError(2, loadResString(145), "");
    if (!OptionChecks::checkCount(prec))
      modCVError::raiseAppError(2, modUtility::formatMsg(loadResString(128), {"Numeric Precision"}), "");
    // Apply reads the box again after this check, so the checked text has to be put back here to
    // be the one stored.
    txtPrec_->setText(QString::fromStdString(prec));
  });
}

bool clsMiscOptions::Apply() {
  return applyWith([this] {
    // IsInputValid has already kept the message for the user, so this error carries no text and
    // only stops the write below.
    if (!IsInputValid()) modCVError::raiseAppError(2, "", "");
    store().setSection("misc");
    OptionChecks::writeSetting(store(), "num_prec", txtPrec_->text().toStdString());
  });
}

void clsMiscOptions::SaveDefaultProp(const std::string& path) { saveMiscDefaults(path); }

}  // namespace cvmodule
