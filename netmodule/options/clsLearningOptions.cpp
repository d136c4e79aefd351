/*
 * Moves the structure-learning settings between five controls and the `learning` section of an ini
 * file. Init keeps the control pointers and at once loads the controls from the file behind the
 * page's store. LoadParam and WriteParam open their own clsProperty on the path they are given, so
 * the same code serves the settings file and a separate ini file. Init has to run first, because
 * loading, writing and applying use the control pointers without a null test.
 */
#include "netmodule/options/clsLearningOptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include "netmodule/options/OptionChecks.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "platform/qt/QtText.h"

namespace cvmodule {
namespace {

// An empty stored value counts as not set, so a blank max_parents comes back as 5 instead of an
// empty box.
std::string valueOr(const clsProperty& store, const char* key, const char* fallback) {
  const std::string v = store.Value(key);
  return v.empty() ? fallback : v;
}

using platform::qtext::qs;
std::string text(const QLineEdit* box) { return box->text().toStdString(); }

}  // namespace

clsLearningOptions::clsLearningOptions(QObject* parent) : OptionPage(parent) {}

void clsLearningOptions::Init(QLineEdit* txtLrngMaxPar, QComboBox* cmbLrngInfoType, QLineEdit* txtLrngInfoThresh,
                              QComboBox* cmbLrngQMType, QLineEdit* txtLrngQMThresh) {
  txtMaxPar_ = txtLrngMaxPar;
  cmbInfoType_ = cmbLrngInfoType;
  txtInfoThresh_ = txtLrngInfoThresh;
  cmbQMType_ = cmbLrngQMType;
  txtQMThresh_ = txtLrngQMThresh;
  hookIntBox(txtMaxPar_);
  hookIntBox(txtInfoThresh_);
  hookIntBox(txtQMThresh_);
  LoadParam(store().path());
}

void clsLearningOptions::LoadParam(const std::string& path) {
  clsProperty file;
  file.setPath(path);
  file.setSection("learning");
  txtMaxPar_->setText(qs(valueOr(file, "max_parents", "5")));
  // Emptied first because LoadParam can run again on the same box; without this a second load
  // would list the three names twice.
  cmbInfoType_->clear();
  cmbInfoType_->addItems({QStringLiteral("AIC"), QStringLiteral("BIC"), QStringLiteral("MIC")});
  selectExactly(cmbInfoType_, valueOr(file, "info_type", "AIC"));
  cmbQMType_->clear();
  cmbQMType_->addItems({QStringLiteral("AIC"), QStringLiteral("BIC"), QStringLiteral("CHM")});
  selectExactly(cmbQMType_, valueOr(file, "qm_type", "CHM"));
  txtInfoThresh_->setText(qs(valueOr(file, "info_thrs", "1")));
  txtQMThresh_->setText(qs(valueOr(file, "qm_thrs", "0.0")));
}

void clsLearningOptions::WriteParam(const std::string& path) {
  clsProperty file;
  file.setPath(path);
  file.setSection("learning");
  using OptionChecks::writeSetting;
  writeSetting(file, "max_parents", text(txtMaxPar_));
  writeSetting(file, "info_type", cmbInfoType_->currentText().toStdString());
  writeSetting(file, "info_thrs", text(txtInfoThresh_));
  writeSetting(file, "qm_type", cmbQMType_->currentText().toStdString());
  writeSetting(file, "qm_thrs", text(txtQMThresh_));
}

bool clsLearningOptions::Apply() {
  return applyWith([this] {
    std::string maxParents = text(txtMaxPar_);
    if (!OptionChecks::checkCount(maxParents))
      modCVError::raiseAppError(2, modUtility::formatMsg(loadResString(128), {"Max Parents"}), "");
    // The checked text goes back into the box before WriteParam runs, because WriteParam reads the
    // box and not this local string.
    txtMaxPar_->setText(qs(maxParents));
    WriteParam(store().path());
  });
}

void clsLearningOptions::SaveDefaultProp(const std::string& path) { saveLearningDefaults(path); }

}  // namespace cvmodule
