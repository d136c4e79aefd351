// Users' comma-separated files dropped on the canvas and run through a
// sampling node: every file gives its exact data in the data node's sheet,
// or a message naming the file, the line and the reason; a damaged data-sheet
// file is named as damaged.
#include <fstream>

#include "datasheet/DataSheetGui.h"
#include "model/NodeIOData.h"
#include "platform/Encoding.h"
#include "platform/qt/FlexGrid.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/LongReals.h"

namespace {

namespace fs = std::filesystem;
using Table = std::vector<std::vector<std::string>>;

class CsvDropTest : public e2e::E2eFixture {
 protected:
  // The cells of a data-sheet file as texts, the titles first; empty when it
  // cannot be read.
  Table cellsOf(const std::string& qdt) {
    dslib::DataSheet sheet(100);
    if (!sheet.read_from_binary_file(qdt)) return {};
    Table t{sheet.column_names()};
    for (int r = 0; r < sheet.row_count(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < sheet.column_count(); ++c) {
        int32_t i = 0;
        double v = 0;
        if (sheet.column_type(c) == dslib::kIntegerColumn && sheet.get_int_cell(r, c, &i)) {
          row.push_back(std::to_string(i));
        } else if (sheet.column_type(c) == dslib::kRealColumn && sheet.get_real_cell(r, c, &v)) {
          char text[32];
          std::snprintf(text, sizeof text, "%.17g", v);
          row.push_back(text);
        } else {
          row.push_back(sheet.string_cell(r, c));
        }
      }
      t.push_back(row);
    }
    return t;
  }
  // A file of the data folder dropped on the canvas at x, a sampling node
  // linked to it and run by a double click, the message window cleared
  // before: the data node, null (and a failure) when a node was not made.
  qelNode* dropAndSample(PrjFlow& f, const std::string& item, double x, qelNode*& sampling) {
    qelNode* data = dropTreeItem(f, item, x, 1500);
    if (!data) return ADD_FAILURE() << messages(), nullptr;
    sampling = placePaletteItem(f, "データ操作\\サンプリング", x, 4500);
    if (!sampling) return ADD_FAILURE() << messages(), nullptr;
    link(f, *data, *sampling);
    Module1::msgWindow->clearMessage();
    QTest::mouseDClick(imageOf(f, sampling->key()), Qt::LeftButton);
    return data;
  }
};

std::string rain() {
  std::string s;
  for (int i = 0; i < 1700; ++i) s += "雨";  // 5,100 bytes
  return s;
}

TEST_F(CsvDropTest, EachFileGivesItsExactDataOrSaysWhereAndWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    Table cells;                         // empty: refused
    std::vector<std::string> messages;  // after the file's path
  };
  const Case cases[] = {
      {"空行", "天気,ゴルフ\r\n晴れ,する\r\n\r\n雨,しない\r\n曇り,する\r\n晴れ,しない\r\n",
       {{"天気", "ゴルフ"}, {"晴れ", "する"}, {"雨", "しない"}, {"曇り", "する"}, {"晴れ", "しない"}},
       {"」の3行目：空行を読み飛ばしました。"}},
      {"長い値", "天気,ゴルフ\r\n" + rain() + ",する\r\n晴れ,しない\r\n",
       {{"天気", "ゴルフ"}, {rain(), "する"}, {"晴れ", "しない"}},
       {}},
      {"最後が空", "天気,ゴルフ,風\r\n晴れ,する,\r\n雨,しない,強\r\n晴れ,する,\r\n",
       {{"天気", "ゴルフ", "風"}, {"晴れ", "する", "NA"}, {"雨", "しない", "強"}, {"晴れ", "する", "NA"}},
       {"」の2行目ほか1か所：空の値を欠損値「NA」として取り込みました。"}},
      {"引用符", "天気,ゴルフ\r\n\"晴れ,時々雨\",する\r\n雨,\"しな\"\"い\"\"\"\r\n",
       {{"天気", "ゴルフ"}, {"晴れ，時々雨", "する"}, {"雨", "しな\"い\""}},
       {"」の2行目：値の中のカンマ（,）を全角の「，」にして取り込みました。"}},
      // 64-bit ids around 2^53 and 2^63 and leading-zero codes come back
      // as written, their columns text; a comma in a name, a line break and
      // an empty value are told per column.
      {"識別子",
       "番号,天気,ゴルフ,\"名前,カナ\",id\r\n1,\"晴れ,時々雨\",007,山田,9007199254740993\r\n"
       "2,\"二\r\n行\",010,,-9223372036854775808\r\n3,雨,0,田中,9007199254740992\r\n",
       {{"番号", "天気", "ゴルフ", "名前，カナ", "id"},
        {"1", "晴れ，時々雨", "007", "山田", "9007199254740993"},
        {"2", "二行", "010", "NA", "-9223372036854775808"},
        {"3", "雨", "0", "田中", "9007199254740992"}},
       {"」の2行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「天気」、1個、例：「晴れ,時々雨」）",
        "」の3行目：値の中の改行を取り除いて取り込みました。（列「天気」、1個、例：「二↵行」）",
        "」の2行目ほか1か所：数として正確に保てない値があるため、列全体を文字列として取り込みました。"
        "（列「ゴルフ」、2個、例：「007」）",
        "」の3行目：空の値を欠損値「NA」として取り込みました。（列「名前，カナ」、1個）",
        "」：列名「名前,カナ」を「名前，カナ」として取り込みました。",
        "」の2行目ほか1か所：数として正確に保てない値があるため、列全体を文字列として取り込みました。"
        "（列「id」、2個、例：「9007199254740993」）"}},
      // A NUL byte, a byte CP932 has no character for, empty and repeated
      // column names and "nan"/"inf" in a column of numbers: each change
      // is told.
      {"NUL", std::string("天気,ゴルフ\r\n晴\0れ,する\r\n雨,しない\r\n", 49),
       {{"天気", "ゴルフ"}, {"晴れ", "する"}, {"雨", "しない"}},
       {"」の2行目：値の中のNUL文字（コード0）を取り除いて取り込みました。（列「天気」、1個、例：「晴␀れ」）"}},
      {"CP932", platform::utf8ToCp932("天気,ゴルフ\r\n晴れ,する\r\n雨") + "\xFF" + platform::utf8ToCp932(",しない\r\n"),
       {{"天気", "ゴルフ"}, {"晴れ", "する"}, {"雨\xEF\xBF\xBD", "しない"}},
       {"」の3行目：CP932(Shift_JIS)の文字として読めないバイトを「\xEF\xBF\xBD」にして取り込みました。"
        "（列「天気」、1個、例：「雨\xEF\xBF\xBD」）"}},
      {"列名", "天気,,天気\r\n晴れ,する,1\r\n雨,しない,2\r\n",
       {{"天気", "A2", "天気_2"}, {"晴れ", "する", "1"}, {"雨", "しない", "2"}},
       {"」：列名「」を「A2」として取り込みました。", "」：列名「天気」を「天気_2」として取り込みました。"}},
      {"非数", "天気,気温\r\n晴れ,21.5\r\n雨,nan\r\n曇り,-inf\r\n",
       {{"天気", "気温"}, {"晴れ", "21.5"}, {"雨", "nan"}, {"曇り", "-inf"}},
       {"」の3行目ほか1か所：数の列に無限大または非数（nan、inf）の値があるため、列全体を文字列として取り込みました。"
        "（列「気温」、2個、例：「nan」）"}},
      {"行の長さ違い", "天気,ゴルフ\r\n晴れ,する\r\n雨\r\n曇り,する,x\r\n",
       {},
       {"」の3行目ほか1行：項目の数が1個で、1行目（列名）の2個と違います。データを取り込めません。"}},
      {"閉じない引用符", "天気,ゴルフ\r\n晴れ,する\r\n\"雨,しない\r\n",
       {},
       {"」の3行目：引用符（\"）で始まる値が閉じられていません。データを取り込めません。"}},
  };
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  const fs::path folder = userRoot() / "データ/取込";
  fs::create_directories(folder);
  for (const Case& c : cases) std::ofstream(folder / (std::string(c.name) + ".csv"), std::ios::binary) << c.bytes;
  browser().TrVwLoadTree();

  double x = 1500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (folder / (std::string(c.name) + ".csv")).string();
    qelNode* data = dropTreeItem(*f, std::string("データ\\取込\\") + c.name + ".csv", x, 1500);
    ASSERT_TRUE(data && data->capType == nodekind::DataFile) << messages();
    qelNode* sampling = placePaletteItem(*f, "データ操作\\サンプリング", x, 4500);
    ASSERT_TRUE(sampling) << messages();
    x += 2000;
    link(*f, *data, *sampling);
    ASSERT_EQ(sampling->getParent(1), data);
    Module1::msgWindow->clearMessage();
    QTest::mouseDClick(imageOf(*f, sampling->key()), Qt::LeftButton);
    const std::string text = messages();
    for (const std::string& m : c.messages)
      EXPECT_NE(text.find("ファイル「" + file + m), std::string::npos) << text;
    if (c.cells.empty()) {
      EXPECT_FALSE(sampling->HasResult());
      EXPECT_EQ(text.find("internal error"), std::string::npos) << text;
      continue;
    }
    EXPECT_EQ(cellsOf(data->myNodeQdtPathName1()), c.cells) << text;
    EXPECT_TRUE(sampling->HasResult()) << text;
    if (c.messages.empty()) EXPECT_EQ(text.find("ファイル「"), std::string::npos) << text;
  }
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
}

// A file of reals written with more digits than a double needs (numpy's
// savetxt default, %.17g, %.20g, R's 15 digits, a typed decimal), dropped
// and run: real columns whose every double is strtod's to the bit, nothing
// told of them; the whole numbers a number column would not give back as
// written stay texts, told per column.
TEST_F(CsvDropTest, LongRealsAreTheirNearestDoublesAndLongWholeNumbersTexts) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  const testsupport::LongRealTable table = testsupport::longRealTable();
  const fs::path file = userRoot() / "データ/numpy.csv";
  std::ofstream(file, std::ios::binary) << testsupport::longRealCsv(table);
  browser().TrVwLoadTree();
  qelNode* sampling = nullptr;
  qelNode* data = dropAndSample(*f, "データ\\numpy.csv", 1500, sampling);
  ASSERT_TRUE(data && data->capType == nodekind::DataFile) << messages();
  const std::string text = messages();
  EXPECT_TRUE(sampling->HasResult()) << text;
  dslib::DataSheet sheet(100);
  ASSERT_TRUE(sheet.read_from_binary_file(data->myNodeQdtPathName1())) << text;
  EXPECT_EQ(testsupport::longRealFaults(sheet, table), "");
  const std::string place = "ファイル「" + file.string() + "」";
  for (const std::string& note : testsupport::longRealNotes())
    EXPECT_NE(text.find(place + "の" + note), std::string::npos) << note << "\n" << text;
  // Nothing else is told of the file.
  EXPECT_EQ(e2e::countOf(text, place), 2u) << text;
}

TEST_F(CsvDropTest, ADamagedDataSheetFileIsNamedAsDamaged) {
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  const fs::path qdt = userRoot() / "データ/壊れた.qdt";
  // A header that claims 2^31-1 columns, then a few bytes.
  std::ofstream(qdt, std::ios::binary) << std::string("\xff\xff\xff\x7f\x02\x00\x00\x00", 8) << "garbage";
  browser().TrVwLoadTree();
  // The header is refused before anything of its size is made (a reader
  // that trusted it would run to the test program's time limit).
  qelNode* sampling = nullptr;
  ASSERT_TRUE(dropAndSample(*f, "データ\\壊れた.qdt", 1500, sampling));
  const std::string text = messages();
  // Named as the user's own file, not as the node's copy in the work folder.
  EXPECT_NE(text.find("「壊れた」のデータシートファイル「" + qdt.string() + "」は壊れているため読み込めません。"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("結果サイズが０です"), std::string::npos) << text;
  EXPECT_FALSE(sampling->HasResult());
}

// The road of a quoted file: dropped, opened to edit its data, saved back
// unchanged (the same bytes), and the node's data still imports whole.
TEST_F(CsvDropTest, AQuotedFileSavedBackUnchangedStillImports) {
  datasheet::installDataSheetGui();
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  const std::string bytes =
      "\"天気\",\"ゴルフ\",\"備考\"\n\"晴れ\",\"する\",\"a,b\"\n\"雨\",\"しない\",\"say \"\"hi\"\"\"\n\"曇り\",\"する\",\"二\n行\"\n";
  qelNode* data = dropNewDataFile(*f, "乗客.csv", bytes);
  ASSERT_TRUE(data && data->capType == nodekind::DataFile) << messages();

  DataSheet* sheet = openForEditing(*f, *data);
  ASSERT_TRUE(sheet) << messages();
  EXPECT_EQ(sheet->colNames(), (std::vector<std::string>{"天気", "ゴルフ", "備考"}));
  EXPECT_EQ(sheet->grid()->text(3, 3), "二\n行");
  sheet->mnuSaveUwagaki_Click();
  ASSERT_TRUE(data->getMyResult(1));
  const std::string saved = data->getMyResult(1)->getTxtPathName();
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << saved;
  sheet->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  qelNode* sampling = placePaletteItem(*f, "データ操作\\サンプリング", 1500, 4500);
  ASSERT_TRUE(sampling) << messages();
  link(*f, *data, *sampling);
  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, sampling->key()), Qt::LeftButton);
  EXPECT_TRUE(sampling->HasResult()) << messages() << ::testing::PrintToString(dialogs);
  EXPECT_EQ(cellsOf(data->myNodeQdtPathName1()),
            (Table{{"天気", "ゴルフ", "備考"}, {"晴れ", "する", "a，b"}, {"雨", "しない", "say \"hi\""}, {"曇り", "する", "二行"}}))
      << messages();
}

}  // namespace
