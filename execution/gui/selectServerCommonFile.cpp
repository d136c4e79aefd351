/*
 * Offers the files of the server's common folder in a combo box and turns the chosen name back
 * into a pair of paths. selectFile() lists the folder, fills the box, runs the dialog and then
 * searches the same entries for the chosen name. The button handlers report back through chosen_
 * only.
 */
#include "execution/gui/selectServerCommonFile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "execution/modClient.h"
#include "platform/qt/Modal.h"

namespace {

std::string baseName(const std::string& entry) {
  return std::filesystem::path(entry).stem().string();
}

std::string fileName(const std::string& entry) {
  return std::filesystem::path(entry).filename().string();
}

}  // namespace

selectServerCommonFile::selectServerCommonFile(QWidget* parent) : QDialog(parent) {
  setObjectName("selectServerCommonFile");
  setWindowTitle(QStringLiteral("サーバー上の共有ファイルを選択"));
  Combo1 = new QComboBox(this);
  Combo1->setObjectName("Combo1");
  Command1 = new QPushButton(QStringLiteral("OK"), this);
  Command1->setObjectName("Command1");
  Command2 = new QPushButton(QStringLiteral("Cancel"), this);
  Command2->setObjectName("Command2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Command1);
  buttons->addWidget(Command2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Combo1);
  layout->addLayout(buttons);
  connect(Command1, &QPushButton::clicked, this, [this] {
    chosen_ = true;
    hide();
    accept();
  });
  connect(Command2, &QPushButton::clicked, this, [this] {
    hide();
    reject();
  });
}

bool selectServerCommonFile::selectFile(std::string& serverPath, std::string& localPath) {
  if (!modClient::clientServerMode()) return false;
  const std::string common = modClient::sharedDataFolder();
  const std::string serverCommon = modClient::toServerRootPath(common);
  int32_t count = 0;
  std::vector<std::string> entries;
  if (!modClient::makeServerDirImage(common, serverCommon, "", count, entries)) return false;
  // Trims the list to the reported count. A negative count becomes 0 before the cast, since as a
  // size_t it would turn into a huge number and trim nothing.
  entries.resize(std::min<size_t>(entries.size(), static_cast<size_t>(std::max(count, 0))));

  // Files that differ only in their extension show one name.
  Combo1->clear();
  for (const auto& e : entries) {
    const QString name = QString::fromStdString(baseName(e));
    if (Combo1->findText(name) < 0) Combo1->addItem(name);
  }
  // Reset for each showing, as the dialog object can be used again; Cancel and closing the window
  // leave it false.
  chosen_ = false;
  platform::execModal(*this);
  if (!chosen_) return false;
  const std::string chosen = Combo1->currentText().toStdString();
  for (const auto& e : entries) {
    // The first entry with the name wins: with a.csv listed before a.txt the box shows one "a",
    // and choosing it returns the paths of a.csv.
    if (baseName(e) != chosen) continue;
    serverPath = serverCommon + "/" + e;
    // Only the last path component is kept locally, while the server path keeps the entry as
    // listed.
    localPath = common + "/" + fileName(e);
    return true;
  }
  return false;
}
