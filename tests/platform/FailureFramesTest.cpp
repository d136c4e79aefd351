// The sentences a failure shows the user: each frame of the table, filled,
// reads as the message the workbench has always shown.
#include "platform/FailureFrames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/CsvText.h"

using platform::Frame;
using platform::frameText;

namespace {

// One checked sentence. The filled text does not tell which frame gave it, so the frame is kept
// beside it for the failure message and for the count of covered frames.
struct Row {
  // Must name the same frame as the template argument in its row, since this value alone marks the
  // frame as covered.
  Frame frame;
  // Filled while the table is being built, so each frameText call has run before the first
  // comparison.
  std::string filled;
  // Written out in full rather than joined from the arguments, so that a changed space, bracket or
  // full stop in a frame shows up as a difference.
  const char* expected;
};

// Works in two steps: each row's text is compared, then the frames seen are held against
// platform::kFrames. A frame added to the table without a row here fails the second step. That
// step casts table indexes to Frame, so the enum's values have to run from 0 in the table's order.
// The frame is a template argument of frameText, which is why the calls are spelled out row by row
// instead of made in a loop.
TEST(FailureFrames, EachFrameFilledReadsAsTheUsersMessage) {
  // The expected texts repeat this path literally, so changing it means changing them too.
  const std::string p = "/d/結果.csv";
  // The same words the NoSpace frame gives, passed on as the reason inside other frames. It has no
  // full stop of its own: WriteRefused ends at the bracket after it, while WriteRefusedSentence
  // adds "。".
  const std::string full = "ディスクに空きがありません";
  // Arguments follow the order of the frame's parameters, and numbers are passed as text:
  // CsvRagged with "3" and "4" says 3 fields were found where the first line has 4. Whether the
  // reason brings its own full stop depends on the frame: DataNotImported adds "。" after "理由", but
  // FileNotImported adds none, so its row passes "中断しました。" with the stop included.
  const Row rows[] = {
      {Frame::NoSpace, frameText<Frame::NoSpace>(), "ディスクに空きがありません"},
      {Frame::NoPermission, frameText<Frame::NoPermission>(), "書き込みの権限がありません"},
      {Frame::NoFolder, frameText<Frame::NoFolder>(), "フォルダがありません"},
      {Frame::TooLarge, frameText<Frame::TooLarge>(), "ファイルが大きすぎます"},
      {Frame::OtherError, frameText<Frame::OtherError>("5", "Input/output error"), "エラー 5: Input/output error"},
      {Frame::ArchiveNotMade, frameText<Frame::ArchiveNotMade>(), "アーカイブを作れませんでした"},

      {Frame::WriteRefused, frameText<Frame::WriteRefused>(p, full), "/d/結果.csvに書き込めません(ディスクに空きがありません)"},
      {Frame::WriteRefusedSentence, frameText<Frame::WriteRefusedSentence>(p, full),
       "/d/結果.csvに書き込めません(ディスクに空きがありません)。"},
      {Frame::NotWritten, frameText<Frame::NotWritten>(p), "/d/結果.csvに書き込めません"},
      {Frame::NotWrittenSpaced, frameText<Frame::NotWrittenSpaced>("/d/option.ini"), "/d/option.ini に書き込めません"},
      {Frame::FileNotWritten, frameText<Frame::FileNotWritten>(p), "ファイル(/d/結果.csv)に書き込めません"},
      {Frame::FileNotWrittenWhy, frameText<Frame::FileNotWrittenWhy>(p, "列がありません"),
       "ファイル(/d/結果.csv)に書き込めません: 列がありません"},
      {Frame::FileNotWrittenSentence, frameText<Frame::FileNotWrittenSentence>("/w/n1/qelNode.txt"),
       "ファイル /w/n1/qelNode.txt に書き込めません。"},
      {Frame::SheetNotWritten, frameText<Frame::SheetNotWritten>(), "データシートに書き込めません"},
      {Frame::OutputRefused, frameText<Frame::OutputRefused>("決定木1", full),
       "決定木1：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"},
      {Frame::OutputNotWritten, frameText<Frame::OutputNotWritten>("決定木1", "out1.qdt"),
       "決定木1：出力ファイル(out1.qdt)の書き込みに失敗しました。"},
      {Frame::SheetFileRefused, frameText<Frame::SheetFileRefused>(p, full),
       "DataSheet::ファイル(/d/結果.csv)への書き込みに失敗しました(ディスクに空きがありません)."},
      {Frame::SheetFileNotWritten, frameText<Frame::SheetFileNotWritten>(p),
       "DataSheet::ファイル(/d/結果.csv)への書き込みに失敗しました."},
      {Frame::SheetNameHasLineFeed, frameText<Frame::SheetNameHasLineFeed>("3"),
       "DataSheet::列名(3列目)に改行が含まれているため、データシートファイルに書き込めません."},
      {Frame::SheetStringHasSeparator, frameText<Frame::SheetStringHasSeparator>("年齢", "7"),
       "DataSheet::列「年齢」の文字列値(7番)にカンマまたは改行が含まれているため、データシートファイルに書き込めません."},

      {Frame::NotRead, frameText<Frame::NotRead>(p), "/d/結果.csvを読めません"},
      {Frame::EndingRecordNotRead, frameText<Frame::EndingRecordNotRead>("/h/ending.txt"),
       "前回の終了の記録(/h/ending.txt)を読めません。"},
      {Frame::RunFileNotRead, frameText<Frame::RunFileNotRead>("/d/run.txt"), "実行指示ファイルを読めません: /d/run.txt"},
      {Frame::ColumnsNotRead, frameText<Frame::ColumnsNotRead>(), "列を読めません"},
      {Frame::DataColumnsNotRead, frameText<Frame::DataColumnsNotRead>(), "データの列を読めません"},
      {Frame::ModelSetNotRead, frameText<Frame::ModelSetNotRead>("/d/set.qModel"),
       "モデルセットの定義(describe.txt)を読めません: /d/set.qModel"},
      {Frame::MemberResultNotRead, frameText<Frame::MemberResultNotRead>("2番目のモデル(木)"),
       "2番目のモデル(木)の結果を読めません。"},
      {Frame::CopyDataNotRead, frameText<Frame::CopyDataNotRead>("select 1", "列の長さが残りを超えています"),
       "クエリ「select 1」の結果を読めません（サーバーのCOPYのデータ：列の長さが残りを超えています）"},
      {Frame::ParameterFileNotRead, frameText<Frame::ParameterFileNotRead>("/w/param.txt"),
       "パラメータファイルを読めません: /w/param.txt"},
      {Frame::ParameterFileNotReadSentence, frameText<Frame::ParameterFileNotReadSentence>("/w/param.txt"),
       "パラメータファイル(/w/param.txt)を読めません。"},
      {Frame::InputNotRead, frameText<Frame::InputNotRead>(), "入力データを読めません。"},
      {Frame::InputFileNotRead, frameText<Frame::InputFileNotRead>("/w/in.qdt"), "入力データ(/w/in.qdt)を読めません。"},
      {Frame::ModelNotRead, frameText<Frame::ModelNotRead>(), "モデルを読めません。"},
      {Frame::ModelFileNotRead, frameText<Frame::ModelFileNotRead>("/w/m.mod"), "モデルファイルを読めません: /w/m.mod"},
      {Frame::BayesModelNotRead, frameText<Frame::BayesModelNotRead>("/w/m.mod"),
       "ナイーブベイズモデルを読めません: /w/m.mod"},
      {Frame::EnsembleNotRead, frameText<Frame::EnsembleNotRead>("/w/m.mod"), "ブースティングモデルを読めません: /w/m.mod"},
      {Frame::ModelListNotRead, frameText<Frame::ModelListNotRead>("/w/m.modlist"), "モデルリストを読めません: /w/m.modlist"},
      {Frame::TreeModelNotRead, frameText<Frame::TreeModelNotRead>("/w/m.mod"), "決定木モデルを読めません: /w/m.mod"},

      {Frame::ImportRefused, frameText<Frame::ImportRefused>(p, full),
       "/d/結果.csvを取り込めません(ディスクに空きがありません)。"},
      {Frame::ReimportFailed, frameText<Frame::ReimportFailed>("理由"), "再取り込みできませんでした。\r\n理由"},
      {Frame::NotImportedAsData, frameText<Frame::NotImportedAsData>(), "データとして取り込めません"},
      {Frame::NotImportedAsDataWhy, frameText<Frame::NotImportedAsDataWhy>(full),
       "データとして取り込めません(ディスクに空きがありません)"},
      {Frame::DataNotImported, frameText<Frame::DataNotImported>("理由"), "データを取り込めませんでした：理由。"},
      {Frame::FileNotImported, frameText<Frame::FileNotImported>(p, "中断しました。"),
       "ファイル「/d/結果.csv」を取り込めませんでした：中断しました。"},
      {Frame::DroppedFileNotImported, frameText<Frame::DroppedFileNotImported>(p),
       "ファイル(/d/結果.csv)を取り込めませんでした。"},
      {Frame::ServerLostImport, frameText<Frame::ServerLostImport>("入力1"),
       "入力1：実行サーバーが途中で終了したため、データを取り込めませんでした。"},
      {Frame::CsvRagged, frameText<Frame::CsvRagged>("場所", "3", "4"),
       "場所：項目の数が3個で、1行目（列名）の4個と違います。データを取り込めません。"},
      {Frame::CsvTitlesOnly, frameText<Frame::CsvTitlesOnly>(),
       "列名の行だけで、データの行がありません。データを取り込めません。"},
      {Frame::CsvEmpty, frameText<Frame::CsvEmpty>(),
       "空のファイルです（列名の行もデータの行もありません）。データを取り込めません。"},
      {Frame::CsvError, frameText<Frame::CsvError>("場所", "引用符が閉じていません"),
       "場所：引用符が閉じていません。データを取り込めません。"},
      {Frame::FileRefused, frameText<Frame::FileRefused>(p, "理由"), "ファイル「/d/結果.csv」：理由"},
      {Frame::ZeroSizeFile, frameText<Frame::ZeroSizeFile>(), "ゼロサイズのファイルを導入できません"},
      {Frame::NotProjectFile, frameText<Frame::NotProjectFile>(), "プロジェクトに導入可能なファイルではありません"},

      {Frame::ResultNotSaved, frameText<Frame::ResultNotSaved>("理由"), "結果を保存できませんでした。\r\n理由。"},
      {Frame::ResultNotSavedLine, frameText<Frame::ResultNotSavedLine>("理由"), "結果を保存できませんでした：理由。"},
      {Frame::DataNotSaved, frameText<Frame::DataNotSaved>("理由"), "データを保存できませんでした：理由。"},
      {Frame::ModelNotSaved, frameText<Frame::ModelNotSaved>("理由"), "モデルを保存できませんでした。\r\n理由。"},
      {Frame::ProjectNotSaved, frameText<Frame::ProjectNotSaved>("売上"), "プロジェクト(売上)を保存できませんでした。"},
      {Frame::ProjectNotSavedWhy, frameText<Frame::ProjectNotSavedWhy>("売上", "理由"),
       "プロジェクト(売上)を保存できませんでした。理由。"},
      {Frame::FileNotSaved, frameText<Frame::FileNotSaved>(p), "/d/結果.csvを保存できませんでした。"},
      {Frame::GraphSheetNotSaved, frameText<Frame::GraphSheetNotSaved>(), "グラフシートを保存できませんでした。"},
      {Frame::PivotParametersNotSaved, frameText<Frame::PivotParametersNotSaved>(),
       "ピボットテーブル作成: パラメータファイルを保存できませんでした"},
      {Frame::InfoFileNotSaved, frameText<Frame::InfoFileNotSaved>(), "Info ファイルを保存できませんでした。"},
      {Frame::SystemParametersNotSaved, frameText<Frame::SystemParametersNotSaved>("理由"),
       "システムパラメータを保存できませんでした: 理由"},
  };
  // A set, so the rows may stand in any order and a frame may have more than one row.
  std::set<Frame> shown;
  for (const Row& r : rows) {
    // The number printed is the frame's index in kFrames, the same one the loop below reports. An
    // EXPECT lets the remaining rows run after a mismatch.
    EXPECT_EQ(r.filled, r.expected) << static_cast<int>(r.frame);
    // Done whether or not the text matched, so a wrong wording is not reported a second time as a
    // missing row.
    shown.insert(r.frame);
  }
  // Every frame of the table has its row here.
  for (size_t i = 0; i < std::size(platform::kFrames); ++i)
    EXPECT_TRUE(shown.count(static_cast<Frame>(i))) << "frame " << i << ": " << platform::kFrames[i].text;
}

// Also fixes what happens when values are empty, too few or too many.
TEST(FailureFrames, AValueIsPutInAsItIsAndNeverFilledAgain) {
  // A file name that holds the frame's own marker stays as it is; the next
  // value goes to the frame's next parameter.
  EXPECT_EQ(frameText<Frame::WriteRefused>("/d/{}.csv", "{}"), "/d/{}.csvに書き込めません({})");
  // An empty value takes up its marker all the same, and the frame's own colon and brackets stay
  // around nothing.
  EXPECT_EQ(frameText<Frame::OutputRefused>("", ""), "：出力ファイルの書き込みに失敗しました()。");
  // With fewer values than markers, the markers left over stay in the text: "a" fills the first
  // and the second remains "{}".
  EXPECT_EQ(platform::fillFrame("{}と{}", {"a"}), "aと{}");
  // Values beyond the last marker are dropped without a trace, here "b".
  EXPECT_EQ(platform::fillFrame("{}", {"a", "b"}), "a");
}

// These helpers give whole messages: the file's name or place first, then the same wording the
// rows above expect for CsvTitlesOnly, CsvEmpty, ZeroSizeFile and CsvError.
TEST(FailureFrames, TheImportRefusalsReadAsBefore) {
  // True picks the message for a file that has its line of column names but no data under it.
  EXPECT_EQ(platform::csvEmptyText("/d/a.csv", true),
            "ファイル「/d/a.csv」：列名の行だけで、データの行がありません。データを取り込めません。");
  // False picks the message for a file with neither column names nor data.
  EXPECT_EQ(platform::csvEmptyText("/d/a.csv", false),
            "ファイル「/d/a.csv」：空のファイルです（列名の行もデータの行もありません）。データを取り込めません。");
  // Ends without "。", unlike the two messages above, just as the ZeroSizeFile frame does.
  EXPECT_EQ(platform::zeroSizeFileText("/d/a.csv"), "ファイル「/d/a.csv」：ゼロサイズのファイルを導入できません");
  // The line number becomes part of the place, "の4行目" after the closing bracket. The reason is
  // passed without a full stop because the sentence supplies it.
  EXPECT_EQ(platform::csvErrorText("/d/a.csv", 4, "引用符が閉じていません"),
            "ファイル「/d/a.csv」の4行目：引用符が閉じていません。データを取り込めません。");
}

}  // namespace
