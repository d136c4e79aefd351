// The memo boxes of the flow canvas and their files in the work folder: the
// list memoInfomation.txt (one line per memo, in box order) and the text of
// the n-th memo as memoItem<n>.rtf.
#include <QTextDocument>
#include <QTextEdit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "flow/GrabBox.h"
#include "flow/MemoCommands.h"
#include "flow/PrjFlow.h"
#include "flow/VbColor.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "platform/qt/Twips.h"
#include "commonui/RtfText.h"
#include "system/TextCase.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kListFile = "/memoInfomation.txt";

std::string memoItemPath(const std::string& work, int n) { return work + "/memoItem" + std::to_string(n) + ".rtf"; }

// A number as Basic prints it: a blank before the digits of a non-negative
// number and a blank after them.
std::string printed(long long v) { return (v >= 0 ? " " : "") + std::to_string(v) + " "; }

// Pixels to whole twips, a half going to the even neighbour.
long long twips(int pixels) { return std::llrint(static_cast<double>(pixels) * platform::kTwipsPerPixel); }

bool readBool(const std::string& field) {
  const std::string t = platform::trimSpace(field);
  if (shell::equalsNoCase(t, "True") || t == "-1") return true;
  if (shell::equalsNoCase(t, "False") || t == "0") return false;
  throw std::runtime_error("Boolean expected: " + t);
}

int32_t readNumber(const std::string& field) {
  auto v = platform::parseLong(platform::trimSpace(field));
  if (!v) throw std::runtime_error("number expected: " + field);
  return *v;
}

// The fields of one line between the commas.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- slots

QTextEdit* PrjFlow::rtBox(int i) {
  if (i < 1 || i > kMemoBoxes) return nullptr;
  if (!m_rtBox[i]) {
    auto* box = new QTextEdit(canvas());
    box->setObjectName(QStringLiteral("rtBox_%1").arg(i));
    box->setGeometry(0, 0, 160, 66);
    box->move(0, 0);
    box->hide();
    memocmd::watchMemoBox(*this, i, box);
    m_rtBox[i] = box;
  }
  return m_rtBox[i];
}

bool PrjFlow::rtBoxLoaded(int i) const { return i >= 1 && i <= kMemoBoxes && m_rtBox[i]; }

qelNode*& PrjFlow::memoNode(int i) { return m_memoNode.at(static_cast<size_t>(i)); }

// ---------------------------------------------------------------- writing

void PrjFlow::doExportMemoInfo() { doExportMemoInfo(getWorkPath()); }

void PrjFlow::doExportMemoInfo(const std::string& work) {
  if (work.empty()) return;
  std::ofstream list(work + kListFile, std::ios::binary | std::ios::trunc);
  std::error_code ec;
  for (const std::string& name : projectfolder::fileNames(work))
    if (name.compare(0, 8, "memoItem") == 0 && name.size() > 12 && shell::equalsNoCase(name.substr(name.size() - 4), ".rtf"))
      fs::remove(work + "/" + name, ec);
  if (!list) return;
  int n = 1;
  try {
    for (int i = 1; i <= kMemoBoxes; ++i) {
      QTextEdit* box = m_rtBox[i];
      if (!box || (box->x() == 0 && box->y() == 0)) continue;
      const QRect r = modGrabCtrl::getWindowRectIn(canvas(), box);
      // The node reference counts only while it is a valid node of this
      // project (a node left behind by a reload is not looked at).
      qelNode* node = memocmd::attachedNode(*this, i);
      const int32_t color = flow::toVbColor(box->palette().color(QPalette::Base));
      list << (node ? "False" : "True") << ',' << printed(twips(r.x())) << ',' << printed(twips(r.y())) << ','
           << printed(twips(r.width())) << ',' << printed(twips(r.height())) << ',' << printed(color) << ','
           << printed(node ? node->key() : 0) << ',' << (box->isHidden() ? "False" : "True") << "\r\n";
      if (!list) throw std::runtime_error("memo list not written");
      const std::string rtf = shell::documentToRtf(*box->document()).toStdString();
      if (!platform::writeFileBytes(memoItemPath(work, n), rtf)) throw std::runtime_error("memo text not written");
      ++n;
    }
  } catch (...) {
    // the memos written so far stay; the save goes on
    platform::logCaught("writing the memo boxes");
  }
}

// ---------------------------------------------------------------- reading

void PrjFlow::doImportMemoInfo() {
  // The boxes hold the memos of the project read last, and those only.
  for (int i = 1; i <= kMemoBoxes; ++i) {
    m_memoNode[i] = nullptr;
    if (QTextEdit* box = m_rtBox[i]) {
      box->hide();
      box->move(0, 0);
      box->clear();
    }
  }
  const std::string work = getWorkPath();
  if (work.empty()) return;
  const auto text = platform::readTextFile(work + kListFile);
  if (!text) return;
  int n = 1;
  try {
    for (const std::string& line : platform::splitLines(*text)) {
      if (n > kMemoBoxes) break;
      if (platform::trimSpace(line).empty()) continue;
      const std::vector<std::string> f = fieldsOf(line);
      if (f.size() < 8) throw std::runtime_error("memo line too short");
      const bool notAttached = readBool(f[0]);
      const int32_t left = readNumber(f[1]), top = readNumber(f[2]), width = readNumber(f[3]),
                    height = readNumber(f[4]), color = readNumber(f[5]), key = readNumber(f[6]);
      const bool visible = readBool(f[7]);
      const auto rtf = platform::readTextFile(memoItemPath(work, n));
      if (!rtf) break;  // its text is missing: the memos read so far stay
      QTextEdit* box = rtBox(n);
      if (!notAttached) {
        qelNode* node = getQelNode(key);
        m_memoNode[n] = node && node->isValid() ? node : nullptr;
      }
      platform::placeTwips(box, left, top, width, height);
      box->setVisible(visible);
      QPalette p = box->palette();
      p.setColor(QPalette::Base, flow::vbColor(color));
      box->setPalette(p);
      shell::rtfToDocument(QString::fromStdString(*rtf), *box->document());
      ++n;
    }
  } catch (...) {
    // a line that cannot be read ends the reading
    platform::logCaught("reading the memo boxes");
  }
}
