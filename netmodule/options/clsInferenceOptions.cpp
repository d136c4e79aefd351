/*
 * Carries the inference settings between the dialog's controls, the settings file and a node's
 * info file. LoadParam_INI and LoadParam each fetch the same three texts and meet in load, while
 * WriteParam_INI and WriteParam read the controls back. The controls hold the only copy of the
 * settings, so Init must come first: loading, checking and writing dereference the pointers it
 * keeps. Apply ties the check to the write into the shared store's path.
 */
#include "netmodule/options/clsInferenceOptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <exception>
#include <optional>
#include <stdexcept>

#include "model/clsInfoReader.h"
#include "netmodule/options/InferenceParam.h"
#include "netmodule/options/OptionChecks.h"
#include "netmodule/options/modInfoReader.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modCVError.h"

namespace cvmodule {

namespace ip = InferenceParam;

clsInferenceOptions::clsInferenceOptions(QObject* parent) : OptionPage(parent) {}

// Compares the shown text, so a list without a selection counts as 0.
int32_t clsInferenceOptions::AlgoType() const { return cmbAlgo_->currentText() == QLatin1String(ip::kMSSM) ? 1 : 0; }

// For other algorithms the result is an empty Variant, not a parameter object with defaults.
automation::Variant clsInferenceOptions::AlgoParam() const {
  if (AlgoType() != 1) return {};
  return ip::makeSmpMParam(typeText(), valueText());
}

std::vector<std::string> clsInferenceOptions::HiddenExpr() const {
  std::vector<std::string> items;
  for (int i = 0; i < lstHidden_->count(); ++i) items.push_back(lstHidden_->item(i)->text().toStdString());
  return items;
}

void clsInferenceOptions::Init(QComboBox* cmbAlgo, QWidget* /*fraParam*/, QComboBox* cmbType, QLineEdit* txtValue,
                               QLineEdit* txtExpr, QListWidget* lstHidden, QPushButton* cmdAddExpr,
                               QPushButton* cmdDelExpr) {
  cmbAlgo_ = cmbAlgo;
  cmbType_ = cmbType;
  txtValue_ = txtValue;
  txtExpr_ = txtExpr;
  lstHidden_ = lstHidden;
  // Hooked before the first load, so that a value coming from the file passes through the same
  // filter as typed text.
  hookIntBox(txtValue_);
  connect(cmdAddExpr, &QPushButton::clicked, this, [this] { addExpr(); });
  connect(cmdDelExpr, &QPushButton::clicked, this, [this] { delExpr(); });
  cmbAlgo_->clear();
  cmbAlgo_->addItem(QString::fromUtf8(ip::kMSSM));
  // Must follow addItem, because load selects the algorithm by searching the list for its name.
  LoadParam_INI(store().path());
}

bool clsInferenceOptions::IsInputValid() {
  return passes([this] { ip::checkValue(valueText()); });
}

bool clsInferenceOptions::Apply() {
  return applyWith([this] {
    // passes has swallowed the first exception, so a new one is raised to leave the lambda before
    // anything is written; applyWith catches and shows it.
    if (!IsInputValid()) modCVError::raiseAppError(2, "", "");
    WriteParam_INI(store().path());
  });
}

void clsInferenceOptions::load(const std::string& algo, const std::string& param, const std::string& hidden) {
  // A missing algorithm entry is treated as the sampling method, so a file without settings starts
  // with "Sample" and 1000.
  if (algo.empty() || algo == ip::kMSSM) {
    cmbAlgo_->setCurrentIndex(cmbAlgo_->findText(QString::fromUtf8(ip::kMSSM)));
    cmbType_->clear();
    cmbType_->addItem(QString::fromUtf8(ip::kSample));
    cmbType_->addItem(QString::fromUtf8(ip::kPrecision));
    if (param.empty()) {
      selectExactly(cmbType_, ip::kSample);
      txtValue_->setText(QString::fromUtf8(ip::kDefaultValue));
    } else {
      const ip::ParamParts parts = ip::splitParam(param);
      selectExactly(cmbType_, parts.type);
      txtValue_->setText(QString::fromStdString(parts.value));
    }
  } else {
    // An unknown algorithm leaves nothing selected, which makes AlgoType 0. The type list and the
    // value keep what they had.
    cmbAlgo_->setCurrentIndex(-1);
  }
  if (!hidden.empty()) {
    lstHidden_->clear();
    for (const auto& item : ip::splitHidden(hidden)) lstHidden_->addItem(QString::fromStdString(item));
  }
}

void clsInferenceOptions::LoadParam_INI(const std::string& path) {
  // A separate property object is used so that the path and section of the shared store stay as
  // other pages left them.
  clsProperty file;
  file.setPath(path);
  file.setSection("inference");
  load(file.Value("algo"), file.Value("param"), file.Value("hidden"));
}

// Failures in opening, reading or filling the controls all leave as one level 2 application error
// that carries the original description.
void clsInferenceOptions::LoadParam(const std::string& infoFile) {
  clsInfoReader& reader = modInfoReader::infoReader();
  // Holds a number only while the file is open, which tells the handler whether there is something
  // to close.
  std::optional<int16_t> fileNo;
  try {
    fileNo = clsInfoReader::open_input_info_file(infoFile);
    // A false result is turned into an exception so that it takes the same closing path as the
    // other failures.
    if (!reader.read_info_file(infoFile)) throw std::runtime_error("");
    const std::string algo = reader.get_full_content_by_name("algo");
    const std::string param = reader.get_full_content_by_name("param");
    const std::string hidden = reader.get_full_content_by_name("hidden");
    clsInfoReader::close_info_file(*fileNo);
    // Cleared before load runs; otherwise an exception from load would close the file a second
    // time.
    fileNo.reset();
    load(algo, param, hidden);
  } catch (...) {
    if (fileNo) clsInfoReader::close_info_file(*fileNo);
    modCVError::raiseAppError(2, errInfoOf(std::current_exception()).description, "");
  }
}

// Expects a file the caller has already opened, and leaves it open.
void clsInferenceOptions::WriteParam(int16_t fileNo) const {
  const std::string algo = cmbAlgo_->currentText().toStdString();
  clsInfoReader::print_one_line(fileNo, "algo", algo);
  // Gives for example "Sample,1000", the form splitParam takes apart on loading. Other algorithms
  // get no param line, whereas the hidden line is written even for an empty list.
  if (AlgoType() == 1) clsInfoReader::print_one_line(fileNo, "param", typeText() + "," + valueText());
  clsInfoReader::print_one_line(fileNo, "hidden", ip::joinHidden(HiddenExpr()));
}

// The entries are written one after another, and a refused write throws at once, so those before
// it stay in the file.
void clsInferenceOptions::WriteParam_INI(const std::string& path) const {
  clsProperty file;
  file.setPath(path);
  file.setSection("inference");
  OptionChecks::writeSetting(file, "algo", cmbAlgo_->currentText().toStdString());
  if (AlgoType() == 1) OptionChecks::writeSetting(file, "param", typeText() + "," + valueText());
  OptionChecks::writeSetting(file, "hidden", ip::joinHidden(HiddenExpr()));
}

void clsInferenceOptions::SaveDefaultProp(const std::string& path) { saveInferenceDefaults(path); }

void clsInferenceOptions::addExpr() {
  const QString expr = txtExpr_->text();
  if (expr.isEmpty()) return;
  // Case counts in the comparison, so "A" and "a" can both stand in the list.
  if (!lstHidden_->findItems(expr, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
    // Thrown and caught on the spot because showErrInfo takes its message from an exception.
    try {
      modCVError::raiseAppError(2, loadResString(120), "");
    } catch (...) {
      modCVError::showErrInfo(std::current_exception());
    }
    return;
  }
  lstHidden_->addItem(expr);
}

void clsInferenceOptions::delExpr() {
  const QList<QListWidgetItem*> selected = lstHidden_->selectedItems();
  // takeItem removes the item from the list without freeing it, so the delete is needed. If
  // several are selected, one goes per click.
  if (!selected.isEmpty()) delete lstHidden_->takeItem(lstHidden_->row(selected.first()));
}

std::string clsInferenceOptions::typeText() const { return cmbType_->currentText().toStdString(); }
std::string clsInferenceOptions::valueText() const { return txtValue_->text().toStdString(); }

}  // namespace cvmodule
