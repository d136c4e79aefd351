// The network module's nodes as a user finds them: the learning and the
// inference node taken from the object browser's add-on folder, placed on
// the canvas, linked to data nodes and run; the beliefs they give for the
// reference evidence of asia are those of the network the data came from.
#include <fstream>
#include <map>
#include <optional>

#include "flow/NodeIOMatchingForm.h"
#include "flow/NodeIOMatchingRun.h"
#include "model/AddOnActiveX.h"
#include "model/InfoReaderAutomation.h"
#include "tests/e2e/AsiaData.h"
#include "tests/e2e/E2eFixture.h"

namespace {

class BayesNetFlowTest : public e2e::E2eFixture {
 protected:
  void SetUp() override {
    E2eFixture::SetUp();
    // What the program's entry installs for add-on nodes: their objects and
    // the info-file reader the objects are handed.
    addon::install();
    infoReaderAutomation::registerClasses();
    flow::installMatchingForms();
    // The inference node's inputs: the model from the learning node's
    // result, the table from the second parent.
    answerOther = [](QDialog& d) {
      auto* form = dynamic_cast<NodeIOMatchingFormBase*>(&d);
      if (!form) return int(QDialog::Rejected);
      const auto pick = [form](int row, const QString& part) {
        form->clickCell(row, 1);
        for (int i = 0; i < form->list()->count(); ++i)
          if (form->list()->itemText(i).contains(part)) {
            form->list()->setCurrentIndex(i);
            break;
          }
        form->commitList();
      };
      pick(1, QStringLiteral(".result"));
      pick(2, QStringLiteral("(2)"));
      form->okClicked();
      return form->result();
    };
  }
  // The rows of a data-sheet file as column name -> cell.
  std::vector<std::map<std::string, std::string>> rowsOf(const std::string& qdt) {
    dslib::DataSheet sheet(100);
    std::vector<std::map<std::string, std::string>> rows;
    if (!sheet.read_from_binary_file(qdt)) return rows;
    const std::vector<std::string> names = sheet.column_names();
    for (int r = 0; r < sheet.row_count(); ++r) {
      std::map<std::string, std::string> row;
      for (int c = 0; c < sheet.column_count(); ++c) {
        // Numbers as text, so that one map holds every column.
        double number = 0;
        row[names[size_t(c)]] = sheet.get_real_cell(r, c, &number) ? std::to_string(number) : sheet.string_cell(r, c);
      }
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(BayesNetFlowTest, DataLearningAndInferenceFromTheAddOnFolderGiveTheBeliefsOfTheSource) {
  const QJsonArray cases = asiadata::referenceCases();
  ASSERT_EQ(cases.size(), 3);

  // The user's data: rows drawn from asia, and the evidence cases.
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  ASSERT_TRUE(asiadata::writeUserFiles(userRoot() / "データ/asia", cases));
  browser().TrVwLoadTree();

  // The add-on folder lists the three nodes by their captions.
  for (const char* item : {"ベイジアンネット構築", "ベイジアンネット推論", "ベイジアンネットCPT更新"}) {
    workspace::TreeNode* parent = nullptr;
    EXPECT_TRUE(browser().browser().getTreeNodeByName(std::string("アドオン\\") + item, parent)) << item;
  }

  qelNode* rows = dropTreeItem(*f, "データ\\asia\\rows.csv", 1500, 1500);
  ASSERT_TRUE(rows) << messages();
  qelNode* learning = placePaletteItem(*f, "アドオン\\ベイジアンネット構築", 1500, 4500);
  ASSERT_TRUE(learning) << messages();
  EXPECT_TRUE(nodekind::isAddOnKind(learning->capType)) << learning->capType;
  EXPECT_EQ(learning->captionN(), "ベイジアンネット構築");
  EXPECT_EQ(learning->myIoMatchInfo->activeX_objectName, "CVModule.clsKBXILearning");
  // The object tells its table input and its picture.
  EXPECT_EQ(learning->myIoMatchInfo->m_nInput, 1);
  EXPECT_TRUE(learning->myIoMatchInfo->activeX_iconImageFilePath1.ends_with("/cvpro-lrng32.ico"))
      << learning->myIoMatchInfo->activeX_iconImageFilePath1;
  link(*f, *rows, *learning);
  ASSERT_EQ(learning->getParent(1), rows) << messages();

  qelNode* evidence = dropTreeItem(*f, "データ\\asia\\cases.csv", 5000, 1500);
  ASSERT_TRUE(evidence) << messages();
  qelNode* inference = placePaletteItem(*f, "アドオン\\ベイジアンネット推論", 3000, 7500);
  ASSERT_TRUE(inference) << messages();
  link(*f, *learning, *inference);
  link(*f, *evidence, *inference);
  ASSERT_EQ(inference->getParent(1), learning);
  ASSERT_EQ(inference->getParent(2), evidence);

  // The settings the nodes' dialogs write: structure learning over every
  // column as categories, and sampling inference.
  std::string targets;
  for (const char* n : {"asia", "tub", "smoke", "lung", "bronc", "either", "xray", "dysp"})
    targets += std::string(targets.empty() ? "" : ",") + n + ",カテゴリ";
  std::ofstream(learning->getMyInfoFullPath(), std::ios::binary)
      << "##ベイジアンネット構築\r\nfunction=Model:CVModule.clsKBXILearning\r\nkey=1\r\n"
         "icon_name=ベイジアンネット構築\r\nmemo=ベイジアンネット構築\r\nStartType=learning\r\n"
         "info_type=0\r\ninfo_thrs=1\r\nqm_type=1\r\nqm_thrs=0\r\ntarget_col=\r\nprhbt_link=\r\n"
         "ncsry_link=\r\nparent_max=\r\n対象列="
      << targets << "\r\n離散化方法=等間隔\r\n";
  std::ofstream(inference->getMyInfoFullPath(), std::ios::binary)
      << "##ベイジアンネット推論\r\nfunction=CVModule.clsKBXIInference\r\nkey=1\r\n"
         "icon_name=ベイジアンネット推論\r\nmemo=ベイジアンネット推論\r\nStartType=inference\r\n"
         "algo=Modified Systematic Sampling Method\r\nparam=Sample,200000\r\nhidden=\r\n";

  iconCommand(*f, *inference, "mnuIconRunAll");
  ASSERT_TRUE(learning->HasResult()) << messages() << ::testing::PrintToString(boxes.texts());
  ASSERT_TRUE(inference->HasResult()) << messages();

  const auto beliefs = rowsOf(inference->myNodeQdtPathName("Belief"));
  ASSERT_EQ(beliefs.size(), 3u) << messages();
  asiadata::expectPosteriors(cases, [&](int r, const std::string& column) -> std::optional<std::string> {
    const auto& row = beliefs[size_t(r)];
    if (!row.count(column)) return std::nullopt;
    return row.at(column);
  });
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
}

}  // namespace
