/*
 * Lays out a fixed-size dialog for typing, choosing or browsing to a path, and runs it modally.
 * formRun refills the widgets on each call, so one dialog object can be used repeatedly. The
 * browse button only replaces the combo's text, and formRun reads that text once the dialog has
 * closed.
 */
#include "commonui/GetPathForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "commonui/ShellGui.h"

using platform::named;
using platform::placeTwips;

GetPathForm::GetPathForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GetPathForm"));
  setWindowIcon(Module1::getAppIcon());
  setFixedSize(platform::twipsToPixels(6330), platform::twipsToPixels(1275));
  m_Label_path = named(new QLabel(QStringLiteral("参照するパス"), this), "m_Label_path");
  placeTwips(m_Label_path, 120, 120, 1500, 255);
  m_Combo_path = named(new QComboBox(this), "m_Combo_path");
  m_Combo_path->setEditable(true);
  placeTwips(m_Combo_path, 120, 420, 4900, 315);
  m_Button_refer = named(new QPushButton(QStringLiteral("参照"), this), "m_Button_refer");
  placeTwips(m_Button_refer, 5100, 420, 1095, 315);
  m_Button_OK = named(new QPushButton(QStringLiteral("OK"), this), "m_Button_OK");
  placeTwips(m_Button_OK, 2880, 840, 1095, 330);
  m_Button_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "m_Button_Cancel");
  placeTwips(m_Button_Cancel, 4080, 840, 1095, 330);
  connect(m_Button_refer, &QPushButton::clicked, this, [this] { m_Button_refer_Click(); });
  connect(m_Button_OK, &QPushButton::clicked, this, [this] {
    // Set before accept, because accept ends the modal run and formRun then returns this flag.
    ok_ = true;
    accept();
  });
  connect(m_Button_Cancel, &QPushButton::clicked, this, [this] { reject(); });
}

bool GetPathForm::formRun(const std::string& titleStr, const std::string& pathLabelStr, const std::string& defaultPath,
                          int nPathSelectStr, const std::vector<std::string>& pathSelectStr, std::string& returnPath,
                          const std::string& filterString) {
  filter_ = filterString;
  setWindowTitle(QString::fromStdString(titleStr));
  m_Label_path->setText(QString::fromStdString(pathLabelStr));
  m_Combo_path->clear();
  // Bounded by the vector's size too, so a count larger than the list cannot index past its end.
  for (int i = 0; i < nPathSelectStr && i < static_cast<int>(pathSelectStr.size()); ++i)
    m_Combo_path->addItem(QString::fromStdString(pathSelectStr[i]));
  // Set after the entries are added, since adding the first entry to an empty combo makes that
  // entry the current text.
  m_Combo_path->setEditText(QString::fromStdString(defaultPath));
  // Cleared on each run; otherwise an OK from an earlier run would be returned after Cancel.
  ok_ = false;
  platform::execModal(*this);
  returnPath = m_Combo_path->currentText().toStdString();
  return ok_;
}

void GetPathForm::m_Button_refer_Click() {
  platform::FileDialogSpec spec;
  spec.title = windowTitle().toStdString();
  spec.filter = filter_;
  const std::string chosen = platform::chooseFile(spec, this);
  // An empty result leaves the path already in the combo untouched.
  if (!chosen.empty()) m_Combo_path->setEditText(QString::fromStdString(chosen));
}
