#include "netmodule/windows/frmProjectWnd.h"

#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/toolbox/NodeGlobals.h"

namespace cvmodule {

frmProjectWnd::frmProjectWnd(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmProjectWnd"));
  setAttribute(Qt::WA_DeleteOnClose, false);
}

frmProjectWnd::~frmProjectWnd() = default;

void frmProjectWnd::Init(int32_t editMode, QWidget* cptMonitor, frmMain* mainWnd) {
  m_EditMode = editMode;
  m_cptMonitor = cptMonitor;
  m_mainWnd = mainWnd;
}

void frmProjectWnd::setOwner(const ProjectPtr& prj) {
  if (m_Owner) disconnect(m_Owner.get(), nullptr, this, nullptr);
  m_Owner = prj;
  if (!m_Owner) return;
  connect(m_Owner.get(), &clsProject::OnRename, this,
          [this](const std::string&, const std::string& newVal) { setWindowTitle(QString::fromStdString(newVal)); });
  setWindowTitle(QString::fromStdString(m_Owner->name()));
  if (clsPrjManager* manager = modSingleton::getSystem().PrjManager()) manager->ActivePrj(m_Owner);
}

std::string frmProjectWnd::PrjName() const { return m_Owner ? m_Owner->name() : std::string(); }

void frmProjectWnd::setEditMode(int32_t mode) {
  if (g_isStructureFixed) return;
  m_EditMode = mode;
}

void frmProjectWnd::BuildNetwork() {}

void frmProjectWnd::saveAllProperty() {}

void frmProjectWnd::initModified(bool flag) {
  if (m_Owner) m_Owner->IsModified(flag);
}

}  // namespace cvmodule
