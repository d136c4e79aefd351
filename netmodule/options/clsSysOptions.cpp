/*
 * Edits where the log goes, how many lines it holds and its level. Init fills the controls from
 * the `log` section, with defaults for empty values, and Apply checks the line count, writes the
 * three settings and then has the running logger synchronise with them. The log path can be typed
 * or picked through the file dialog; either way it is the box that Apply reads.
 */
#include "netmodule/options/clsSysOptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/options/CommonDialog.h"
#include "netmodule/options/OptionChecks.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {
namespace {

// These texts serve both as list entries and as stored values, so renaming one would leave older
// settings files without a matching entry.
const char* const kLevels[] = {"Debug", "Info", "Warning", "Error", "Fatal"};

}  // namespace

clsSysOptions::clsSysOptions(QObject* parent) : OptionPage(parent) {}

void clsSysOptions::Init(QLineEdit* txtLogPath, QPushButton* cmdLogPath, QLineEdit* txtLogLines,
                         QComboBox* cmbLogLvl, CommonDialog* cdgComDlg) {
  txtLogPath_ = txtLogPath;
  txtLogLines_ = txtLogLines;
  cmbLogLvl_ = cmbLogLvl;
  cdg_ = cdgComDlg;
  connect(cmdLogPath, &QPushButton::clicked, this, [this] { browse(); });
  hookIntBox(txtLogLines_);

  cmbLogLvl_->clear();
  // The entries must be in the list before selectExactly looks for the stored level further down.
  for (const char* level : kLevels) cmbLogLvl_->addItem(QString::fromUtf8(level));
  store().setSection("log");
  std::string path = store().Value("path");
  if (path.empty()) path = homePath() + "/CVModule.log";
  txtLogPath_->setText(QString::fromStdString(path));
  const std::string lines = store().Value("lines");
  txtLogLines_->setText(QString::fromStdString(lines.empty() ? "10000" : lines));
  const std::string level = store().Value("level");
  selectExactly(cmbLogLvl_, level.empty() ? "Info" : level);
}

void clsSysOptions::browse() {
  std::string file = txtLogPath_->text().toStdString();
  // The dialog starts from the path in the box and hands its choice back through file; the box
  // changes only when it returns true. Without a common dialog, the file dialog gets no owner and
  // an empty title.
  if (modUtility::showFileDialog(cdg_ ? cdg_->owner() : nullptr, cdg_ ? cdg_->DialogTitle() : "", false, "log",
                                 loadResString(1106), file))
    txtLogPath_->setText(QString::fromStdString(file));
}

void clsSysOptions::check() {
  std::string lines = txtLogLines_->text().toStdString();
  if (!OptionChecks::checkCount(lines))
    modCVError::raiseAppError(2, modUtility::formatMsg(loadResString(128), {"ログファイルサイズ"}), "");
  // Apply writes the line count from the box, so the checked text is returned there first.
  txtLogLines_->setText(QString::fromStdString(lines));
}

bool clsSysOptions::Apply() {
  return applyWith([this] {
    check();
    store().setSection("log");
    OptionChecks::writeSetting(store(), "path", txtLogPath_->text().toStdString());
    OptionChecks::writeSetting(store(), "lines", txtLogLines_->text().toStdString());
    // A stored level that names no level leaves the list without a selection;
    // the stored text then stays as it is.
    if (cmbLogLvl_->currentIndex() >= 0)
      OptionChecks::writeSetting(store(), "level", cmbLogLvl_->currentText().toStdString());
    // Comes after the writes, so that the logger synchronises with the new values and not the old
    // ones.
    modSingleton::getLogger().syncProperty();
  });
}

void clsSysOptions::SaveDefaultProp(const std::string& path) { saveSystemDefaults(path); }

}  // namespace cvmodule
