/*
 * Builds three pages of settings controls and moves values between them and the EmControls inside
 * the EmSettings it was given. The constructor creates and connects the widgets, then showControls
 * fills them. Edits stay in the widgets until readControls copies them back, so an owner has to
 * call it before using the settings; add and remove call it themselves. The settings are held by
 * reference and must outlive the widget.
 */
#include "netmodule/nodes/gui/EmSettingsTabs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>

#include "netmodule/options/AppHelpFile.h"
#include "netmodule/settings/modUtility.h"
#include "platform/qt/Help.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace netnodes {

namespace {

using platform::named;
using platform::placeTwips;

constexpr long kEmHelpContext = 3000;
// Positions are in twips. Row r has its label at 300 + 480r and its control at 280 + 480r, so row
// 2 puts them at 1260 and 1240; the control starts higher because it is 40 taller.
constexpr int kLabelLeft = 200, kBoxLeft = 1700, kBoxWidth = 2600, kRowHeight = 300, kRowStep = 480;

using platform::qtext::qs;
using platform::qtext::ss;

QLabel* label(const char* text, QWidget* parent, int row) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  placeTwips(l, kLabelLeft, 300 + row * kRowStep, kBoxLeft - kLabelLeft - 100, kRowHeight);
  return l;
}

void placeRow(QWidget* control, int row) { placeTwips(control, kBoxLeft, 280 + row * kRowStep, kBoxWidth, kRowHeight + 40); }

QComboBox* listBox(const std::vector<std::string>& entries, const char* name, QWidget* parent) {
  auto* box = named(new QComboBox(parent), name);
  for (const std::string& e : entries) box->addItem(qs(e));
  return box;
}

// An enabled box shows the window background, a disabled one the grey of
// the buttons.
void enableBox(QLineEdit* box, bool on) {
  box->setEnabled(on);
  QPalette p = box->palette();
  // The colours come from a fresh QPalette, the application's, because the box's own Base may
  // already be the grey set by an earlier call.
  p.setColor(QPalette::Base, on ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
  box->setPalette(p);
}

}  // namespace

QPushButton* dialogButton(const char* text, const char* name, QWidget* parent) {
  auto* b = named(new QPushButton(QString::fromUtf8(text), parent), name);
  // In a QDialog push buttons are auto-default from the start, so Enter in a line edit would click
  // one of them.
  b->setAutoDefault(false);
  return b;
}

EmSettingsTabs::EmSettingsTabs(EmSettings& settings, QWidget* parent) : QTabWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("SSTab1"));
  // The pages start without a parent; addTab hands them to the tab widget, which then owns them
  // and their controls.
  auto* inference = new QWidget;
  auto* evidence = new QWidget;
  auto* em = new QWidget;
  addTab(inference, QStringLiteral("Inference"));
  addTab(evidence, QStringLiteral("Evidence"));
  addTab(em, QStringLiteral("  EM   "));

  label("Algorithm", inference, 0);
  label("Type", inference, 1);
  label("Value", inference, 2);
  cmbAlgo_ = listBox({EmSettings::kAlgorithm}, "cmbAlgo", inference);
  cmbType_ = listBox(EmSettings::typeNames(), "cmbType", inference);
  txtValue_ = named(new QLineEdit(inference), "txtValue");
  placeRow(cmbAlgo_, 0);
  placeRow(cmbType_, 1);
  placeRow(txtValue_, 2);

  placeTwips(new QLabel(QStringLiteral("Hidden State"), evidence), kLabelLeft, 200, 2000, kRowHeight);
  lstHidden_ = named(new QListWidget(evidence), "lstHidden");
  txtHidden_ = named(new QLineEdit(evidence), "txtHidden");
  auto* cmdAdd = dialogButton("Add", "cmdAdd", evidence);
  auto* cmdDel = dialogButton("Delete", "cmdDel", evidence);
  placeTwips(lstHidden_, kLabelLeft, 520, 2600, 1400);
  placeTwips(txtHidden_, kLabelLeft, 2000, 2600, kRowHeight + 40);
  placeTwips(cmdAdd, 3000, 520, 1100, 375);
  placeTwips(cmdDel, 3000, 1000, 1100, 375);

  label("Iteration", em, 0);
  label("Initialize", em, 1);
  label("Random Seed", em, 2);
  txtItr_ = named(new QLineEdit(em), "txtItr");
  cmbInit_ = listBox(EmSettings::initNames(), "cmbInit", em);
  txtSeed_ = named(new QLineEdit(em), "txtSeed");
  chkEps_ = named(new QCheckBox(QStringLiteral("Epsilon"), em), "chkEps");
  txtEps_ = named(new QLineEdit(em), "txtEps");
  placeRow(txtItr_, 0);
  placeRow(cmbInit_, 1);
  placeRow(txtSeed_, 2);
  placeTwips(chkEps_, kLabelLeft, 280 + 3 * kRowStep, kBoxLeft - kLabelLeft - 100, kRowHeight + 40);
  placeRow(txtEps_, 3);

  // Connected once every control exists, because the handlers reach for boxes on the page.
  connect(cmdAdd, &QPushButton::clicked, this, [this] { add(); });
  connect(cmdDel, &QPushButton::clicked, this, [this] { remove(); });
  connect(chkEps_, &QCheckBox::toggled, this, [this] { epsilonClicked(); });
  connect(cmbInit_, &QComboBox::currentIndexChanged, this, [this] { initChosen(); });
  showControls();
}

void EmSettingsTabs::showControls() {
  const EmControls& c = settings_.controls;
  cmbAlgo_->setCurrentIndex(0);
  cmbType_->setCurrentIndex(c.inferenceType);
  txtValue_->setText(qs(c.value));
  lstHidden_->clear();
  for (const std::string& marker : c.hidden) lstHidden_->addItem(qs(marker));
  txtHidden_->clear();
  txtItr_->setText(qs(c.iteration));
  cmbInit_->setCurrentIndex(c.randomInit ? 0 : 1);
  txtSeed_->setText(qs(c.seed));
  chkEps_->setChecked(c.epsilonTicked);
  txtEps_->setText(qs(c.epsilon));
  // Both handlers are called directly because Qt signals only real changes: with randomInit true
  // the combo box already stands at index 0, so setting 0 again emits nothing and the seed box
  // would keep its old state.
  initChosen();
  epsilonClicked();
}

// The reverse of showControls, taking texts as they stand without checking them. The algorithm is
// not read, since its list has a single entry, and text still waiting in the marker box is not
// taken either.
void EmSettingsTabs::readControls() {
  EmControls& c = settings_.controls;
  c.inferenceType = cmbType_->currentIndex();
  c.value = ss(txtValue_->text());
  // Emptied first, or each call would append the listed markers again.
  c.hidden.clear();
  for (int i = 0; i < lstHidden_->count(); ++i) c.hidden.push_back(ss(lstHidden_->item(i)->text()));
  c.iteration = ss(txtItr_->text());
  c.randomInit = cmbInit_->currentIndex() == 0;
  c.seed = ss(txtSeed_->text());
  c.epsilonTicked = chkEps_->isChecked();
  c.epsilon = ss(txtEps_->text());
}

void EmSettingsTabs::epsilonClicked() { enableBox(txtEps_, chkEps_->isChecked()); }

// Index 0 is the entry that readControls stores as randomInit, so the seed can be edited only with
// that choice.
void EmSettingsTabs::initChosen() { enableBox(txtSeed_, cmbInit_->currentIndex() == 0); }

void EmSettingsTabs::add() {
  // Brings the stored markers level with the list before addHidden decides on the new one. The
  // list gets the text only if addHidden returns true; the entry box is emptied either way.
  readControls();
  if (settings_.addHidden(ss(txtHidden_->text()))) lstHidden_->addItem(txtHidden_->text());
  txtHidden_->clear();
}

void EmSettingsTabs::remove() {
  const int row = lstHidden_->currentRow();
  // A list can have a current row that is not selected, so the selection is tested too and nothing
  // unmarked gets deleted.
  if (row < 0 || !lstHidden_->currentItem() || !lstHidden_->currentItem()->isSelected()) return;
  // takeItem gives up ownership of the item, so it has to be deleted here.
  delete lstHidden_->takeItem(row);
  readControls();
}

void EmSettingsTabs::openHelp() {
  const std::string& file = cvmodule::appHelpFile();
  if (file.empty() || !cvmodule::modUtility::fileExists(file)) return;
  platform::showHelp(file, platform::HelpCommand::Topic, kEmHelpContext);
}

}  // namespace netnodes
