// 結果の保存 → テキスト形式 on the workbench's road: a data node's sheet of
// 10,000 reals saved as text with the dialog's choices left as they are
// (実数フォーマット デフォルト) comes back bit for bit; その他 with the user's
// own format rounds as asked.
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "commonui/frmSaveToTxtDialog.h"
#include "outside/norvex/TableFiles.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/QdtTables.h"
#include "tests/support/RoundTripDoubles.h"

namespace {

namespace fs = std::filesystem;

bool writeRealsQdt(const std::string& path, const std::vector<double>& values) {
  dslib::DataSheet s(100);
  testsupport::fillRealColumn(s, values);
  return s.write_to_binary_file(path);
}

class TextExportRoadTest : public e2e::E2eFixture {
 protected:
  // 結果の保存 → テキスト形式 on the node, the dialog answered with the file
  // name and, when given, the user's own number format.
  void saveAsText(PrjFlow& f, const qelNode& nd, const std::string& file, const std::string& ownFormat = "") {
    answerOther = [&](QDialog& d) {
      auto* dlg = dynamic_cast<frmSaveToTxtDialog*>(&d);
      if (!dlg) return int(QDialog::Rejected);
      dlg->filePath->setText(QString::fromStdString(file));
      if (!ownFormat.empty()) {
        dlg->Check6[1]->click();
        dlg->Text2->setText(QString::fromStdString(ownFormat));
      }
      dlg->cmdOK->click();
      return int(QDialog::Accepted);
    };
    iconCommand(f, nd, "mnuIconSave");
    answerOther = nullptr;
  }
};

TEST_F(TextExportRoadTest, DefaultFormatKeepsEveryBitAndOwnFormatRounds) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  const std::vector<double> values = testsupport::roundTripDoubles();
  ASSERT_TRUE(writeRealsQdt((userRoot() / "データ/実数.qdt").string(), values));
  browser().TrVwLoadTree();
  qelNode* data = dropTreeItem(*f, "データ\\実数.qdt", 1500, 1500);
  ASSERT_TRUE(data) << messages();

  const std::string file = (userRoot() / "実数.csv").string();
  saveAsText(*f, *data, file);
  ASSERT_TRUE(fs::exists(file)) << messages() << ::testing::PrintToString(dialogs);
  const norvex::Table back = norvex::readTextTable(file, "1,dbl", "", {});
  const std::vector<double>& got = back.column(0)->num;
  ASSERT_EQ(got.size(), values.size());
  int wrong = 0;
  for (size_t i = 0; i < values.size() && wrong < 5; ++i)
    if (!testsupport::sameBits(got[i], values[i]))
      ADD_FAILURE() << "row " << i + 1 << ": " << testsupport::describeDouble(values[i]) << " came back as "
                    << testsupport::describeDouble(got[i]) << (++wrong == 5 ? " (further rows not shown)" : "");

  // The user's own format: 0.0007929 is written as that format writes it.
  const std::string rounded = (userRoot() / "丸め.csv").string();
  saveAsText(*f, *data, rounded, "%.3f");
  const norvex::Table r = norvex::readTextTable(rounded, "1,dbl", "", {});
  const auto at = std::find(values.begin(), values.end(), 0.0007929) - values.begin();
  ASSERT_LT(static_cast<size_t>(at), values.size());
  EXPECT_EQ(r.column(0)->num[static_cast<size_t>(at)], 0.001);
}

}  // namespace
