/*
 * Shows a modal version window and, on request, starts the system information program. The
 * constructor builds the widgets and wires the buttons. Showing the window goes through load(),
 * which localises it and then writes the title and version. The system information button reads
 * the registry through GetKeyValue and hands a program path to startProgram, which uses an
 * installed starter if there is one and the platform's otherwise. That starter is shared by the
 * whole process, not kept per window.
 */
#include "netmodule/windows/frmAbout.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>

#include "netmodule/gui/modUtilityGui.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "platform/FailureLog.h"

namespace cvmodule {
namespace {

// programVersion() joins the three parts with dots, here to "1.0.0".
constexpr int kVersionMajor = 1, kVersionMinor = 0, kVersionRevision = 0;
constexpr const char* kTitle = "corvane module";
constexpr const char* kVersionPrefix = "ﾊﾞｰｼﾞｮﾝ ";
constexpr const char* kNoSysInfo = "現時点ではｼｽﾃﾑ情報を使用できません";
constexpr const char* kSysInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kSysInfoValue = "PATH";
constexpr const char* kSysInfoFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
constexpr const char* kSysInfoFolderValue = "MSINFO";
constexpr const char* kSysInfoProgram = "MSINFO32.EXE";

// Function-local static, so it is built on first use and shared by all windows. An empty function
// means that the platform starts the program.
frmAbout::ProgramStarter& starter() {
  static frmAbout::ProgramStarter s;
  return s;
}

// An installed starter decides the result alone. Otherwise the path is passed as the single
// element of the list, and only a result above 0 counts as started. The program is asked to
// outlive this process, so closing the editor need not end it.
bool startProgram(const std::string& path) {
  if (starter()) return starter()(path);
  platform::process::StartOptions options;
  options.hidden = false;
  options.outlivesStarter = true;
  return platform::process::start({path}, options) > 0;
}

// A null tag leaves the property unset, as for the title and version labels, whose texts load()
// writes itself.
QLabel* label(QWidget* parent, const char* name, const char* tag) {
  auto* l = platform::named(new QLabel(parent), name);
  if (tag) l->setProperty("Tag", QString::fromLatin1(tag));
  l->setWordWrap(true);
  return l;
}

QFrame* line(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setProperty("Tag", QStringLiteral("1060"));
  setWindowTitle(QStringLiteral("frmAbout"));
  auto* icon = platform::named(new QLabel(this), "picIcon");
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  lblTitle_ = label(this, "lblTitle", nullptr);
  lblVersion_ = label(this, "lblVersion", nullptr);
  QLabel* description = label(this, "lblDescription", "1066");
  QLabel* disclaimer = label(this, "lblDisclaimer", "1063");
  auto* ok = platform::named(new QPushButton(this), "cmdOK");
  ok->setProperty("Tag", QStringLiteral("1062"));
  ok->setDefault(true);
  auto* sysInfo = platform::named(new QPushButton(this), "cmdSysInfo");
  sysInfo->setProperty("Tag", QStringLiteral("1061"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The dialog stays open after this button; only OK accepts it.
  connect(sysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });

  auto* texts = new QVBoxLayout;
  for (QLabel* l : {lblTitle_, lblVersion_, description}) texts->addWidget(l);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(sysInfo);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(disclaimer, 1);
  bottom->addLayout(buttons);
  // Only this outermost layout is given the window. The inner ones are created without a parent
  // and get their owner when they are added to it.
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(line(this));
  all->addWidget(line(this));
  all->addLayout(bottom);
}

void frmAbout::load() {
  if (loaded_) return;
  loaded_ = true;
  modUtility::localizeForm(this);
  // Written after localising, so these texts are the ones that stay. The prefix holds non-ASCII
  // characters and needs fromUtf8; fromLatin1 would garble it.
  lblVersion_->setText(QString::fromUtf8(kVersionPrefix) + QString::fromStdString(programVersion()));
  lblTitle_->setText(QString::fromLatin1(kTitle));
}

int frmAbout::showModal() {
  load();
  return platform::execModal(*this);
}

std::string frmAbout::programVersion() {
  return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
         std::to_string(kVersionRevision);
}

// The old starter is moved out before the new one replaces it, so a caller can restore it later by
// passing the returned value back.
frmAbout::ProgramStarter frmAbout::setProgramStarter(ProgramStarter s) {
  ProgramStarter previous = std::move(starter());
  starter() = std::move(s);
  return previous;
}

bool frmAbout::GetKeyValue(platform::registry::Hive root, const std::string& keyName, const std::string& subKeyRef,
                           std::string& keyVal) {
  // Cleared first, so both early returns leave an empty string and not the caller's old text.
  keyVal.clear();
  const auto key = platform::registry::Key::open(root, keyName);
  if (!key) return false;
  const auto value = key->query(subKeyRef);
  if (!value) return false;
  if (value->type == platform::registry::Value::Type::String) {
    // Without a NUL, find gives npos and substr keeps the whole string; "ab\0cd" becomes "ab".
    keyVal = value->str.substr(0, value->str.find('\0'));
  } else {
    // Values of other types are returned as decimal text, so a dword of 16 becomes "16".
    keyVal = std::to_string(value->dword);
  }
  return true;
}

// The second key is tried only when the first cannot be read. If the first gives a path that does
// not start, the folder is not consulted and the message appears.
void frmAbout::StartSysInfo() {
  using platform::registry::Hive;
  try {
    std::string path;
    if (GetKeyValue(Hive::LocalMachine, kSysInfoKey, kSysInfoValue, path)) {
      if (startProgram(path)) return;
    } else if (GetKeyValue(Hive::LocalMachine, kSysInfoFolderKey, kSysInfoFolderValue, path)) {
      const std::string program = (std::filesystem::path(path) / kSysInfoProgram).string();
      // The error_code overload reports a failed file query as false instead of throwing, which
      // leads to the message without a log entry.
      std::error_code ec;
      if (std::filesystem::is_regular_file(program, ec) && startProgram(program)) return;
    }
  } catch (...) {
    // Any failure here ends in the message below.
    platform::logCaught("starting the system information program");
  }
  // Reached by every path that started nothing, including a caught exception; each success has
  // returned before.
  platform::msgBox(kNoSysInfo, platform::vbOKOnly);
}

}  // namespace cvmodule
