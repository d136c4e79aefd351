/*
 * Keeps failure sentences in a constexpr table indexed by enum value and checks their use at
 * compile time. A caller names a frame as the template argument of frameText, which compares the
 * number of values with the marks in that row; fillFrame then builds the string at run time. The
 * lookup goes by position alone, so the enum and the rows have to change together.
 */
#pragma once
// The sentences a failure shows the user, in one table: each frame holds its
// parameters as "{}", filled in turn by frameText (a file, a node's name, the
// reason of a refused write, ...).  Every layer tells its failures from here,
// so that a sentence is written once and reads the same wherever it is told.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace platform {

// The value is the row's index in kFrames: a new frame goes in at the same place in both.
enum class Frame : uint8_t {
  // Why a write failed (writeFailureReason).
  NoSpace,
  // Also the reason for EROFS, a file system mounted read-only.
  NoPermission,
  NoFolder,
  TooLarge,
  // Takes the errno's number first, then the system's text for it.
  OtherError,
  // No errno leads here: writeFailureReason chooses among the five above.
  ArchiveNotMade,
  // Cannot write.
  WriteRefused,
  // WriteRefused with a closing "。", for a message that stands as a sentence of its own.
  WriteRefusedSentence,
  NotWritten,
  NotWrittenSpaced,
  FileNotWritten,
  FileNotWrittenWhy,
  FileNotWrittenSentence,
  SheetNotWritten,
  OutputRefused,
  // The second value is the output file, while in OutputRefused it is the reason. Both take two
  // values, so the compile-time count cannot tell them apart.
  OutputNotWritten,
  SheetFileRefused,
  SheetFileNotWritten,
  SheetNameHasLineFeed,
  // The column's name comes first, then the number of the value in it.
  SheetStringHasSeparator,
  // Cannot read.
  NotRead,
  EndingRecordNotRead,
  RunFileNotRead,
  ColumnsNotRead,
  DataColumnsNotRead,
  ModelSetNotRead,
  MemberResultNotRead,
  CopyDataNotRead,
  ParameterFileNotRead,
  ParameterFileNotReadSentence,
  InputNotRead,
  InputFileNotRead,
  ModelNotRead,
  ModelFileNotRead,
  BayesModelNotRead,
  EnsembleNotRead,
  ModelListNotRead,
  TreeModelNotRead,
  // Cannot import.
  ImportRefused,
  ReimportFailed,
  NotImportedAsData,
  NotImportedAsDataWhy,
  DataNotImported,
  FileNotImported,
  DroppedFileNotImported,
  ServerLostImport,
  // Three values: the second is the number of items found, the third the number in the first line.
  CsvRagged,
  CsvTitlesOnly,
  CsvEmpty,
  CsvError,
  FileRefused,
  ZeroSizeFile,
  NotProjectFile,
  // Cannot save.
  ResultNotSaved,
  // ResultNotSaved on one line, with "：" where that one has CR LF.
  ResultNotSavedLine,
  DataNotSaved,
  ModelNotSaved,
  ProjectNotSaved,
  // The frame adds "。" after the reason, so the reason is passed without one.
  ProjectNotSavedWhy,
  FileNotSaved,
  GraphSheetNotSaved,
  PivotParametersNotSaved,
  InfoFileNotSaved,
  SystemParametersNotSaved,
};

// The frame is stored beside its text so that framesInOrder can compare it with the row's
// position; frameOf reads the text only.
struct FrameRow {
  Frame frame;
  std::string_view text;
};

// One row a frame, in the order of Frame.
inline constexpr FrameRow kFrames[] = {
    {Frame::NoSpace, "ディスクに空きがありません"},
    {Frame::NoPermission, "書き込みの権限がありません"},
    {Frame::NoFolder, "フォルダがありません"},
    {Frame::TooLarge, "ファイルが大きすぎます"},
    {Frame::OtherError, "エラー {}: {}"},
    {Frame::ArchiveNotMade, "アーカイブを作れませんでした"},

    {Frame::WriteRefused, "{}に書き込めません({})"},
    {Frame::WriteRefusedSentence, "{}に書き込めません({})。"},
    {Frame::NotWritten, "{}に書き込めません"},
    {Frame::NotWrittenSpaced, "{} に書き込めません"},
    {Frame::FileNotWritten, "ファイル({})に書き込めません"},
    {Frame::FileNotWrittenWhy, "ファイル({})に書き込めません: {}"},
    {Frame::FileNotWrittenSentence, "ファイル {} に書き込めません。"},
    {Frame::SheetNotWritten, "データシートに書き込めません"},
    {Frame::OutputRefused, "{}：出力ファイルの書き込みに失敗しました({})。"},
    {Frame::OutputNotWritten, "{}：出力ファイル({})の書き込みに失敗しました。"},
    {Frame::SheetFileRefused, "DataSheet::ファイル({})への書き込みに失敗しました({})."},
    {Frame::SheetFileNotWritten, "DataSheet::ファイル({})への書き込みに失敗しました."},
    {Frame::SheetNameHasLineFeed,
     "DataSheet::列名({}列目)に改行が含まれているため、データシートファイルに書き込めません."},
    {Frame::SheetStringHasSeparator,
     "DataSheet::列「{}」の文字列値({}番)にカンマまたは改行が含まれているため、データシートファイルに書き込めません."},

    {Frame::NotRead, "{}を読めません"},
    {Frame::EndingRecordNotRead, "前回の終了の記録({})を読めません。"},
    {Frame::RunFileNotRead, "実行指示ファイルを読めません: {}"},
    {Frame::ColumnsNotRead, "列を読めません"},
    {Frame::DataColumnsNotRead, "データの列を読めません"},
    {Frame::ModelSetNotRead, "モデルセットの定義(describe.txt)を読めません: {}"},
    {Frame::MemberResultNotRead, "{}の結果を読めません。"},
    {Frame::CopyDataNotRead, "クエリ「{}」の結果を読めません（サーバーのCOPYのデータ：{}）"},
    {Frame::ParameterFileNotRead, "パラメータファイルを読めません: {}"},
    {Frame::ParameterFileNotReadSentence, "パラメータファイル({})を読めません。"},
    {Frame::InputNotRead, "入力データを読めません。"},
    {Frame::InputFileNotRead, "入力データ({})を読めません。"},
    {Frame::ModelNotRead, "モデルを読めません。"},
    {Frame::ModelFileNotRead, "モデルファイルを読めません: {}"},
    {Frame::BayesModelNotRead, "ナイーブベイズモデルを読めません: {}"},
    {Frame::EnsembleNotRead, "ブースティングモデルを読めません: {}"},
    {Frame::ModelListNotRead, "モデルリストを読めません: {}"},
    {Frame::TreeModelNotRead, "決定木モデルを読めません: {}"},

    {Frame::ImportRefused, "{}を取り込めません({})。"},
    {Frame::ReimportFailed, "再取り込みできませんでした。\r\n{}"},
    {Frame::NotImportedAsData, "データとして取り込めません"},
    {Frame::NotImportedAsDataWhy, "データとして取り込めません({})"},
    {Frame::DataNotImported, "データを取り込めませんでした：{}。"},
    {Frame::FileNotImported, "ファイル「{}」を取り込めませんでした：{}"},
    {Frame::DroppedFileNotImported, "ファイル({})を取り込めませんでした。"},
    {Frame::ServerLostImport, "{}：実行サーバーが途中で終了したため、データを取り込めませんでした。"},
    {Frame::CsvRagged, "{}：項目の数が{}個で、1行目（列名）の{}個と違います。データを取り込めません。"},
    {Frame::CsvTitlesOnly, "列名の行だけで、データの行がありません。データを取り込めません。"},
    {Frame::CsvEmpty, "空のファイルです（列名の行もデータの行もありません）。データを取り込めません。"},
    {Frame::CsvError, "{}：{}。データを取り込めません。"},
    {Frame::FileRefused, "ファイル「{}」：{}"},
    {Frame::ZeroSizeFile, "ゼロサイズのファイルを導入できません"},
    {Frame::NotProjectFile, "プロジェクトに導入可能なファイルではありません"},

    {Frame::ResultNotSaved, "結果を保存できませんでした。\r\n{}。"},
    {Frame::ResultNotSavedLine, "結果を保存できませんでした：{}。"},
    {Frame::DataNotSaved, "データを保存できませんでした：{}。"},
    {Frame::ModelNotSaved, "モデルを保存できませんでした。\r\n{}。"},
    {Frame::ProjectNotSaved, "プロジェクト({})を保存できませんでした。"},
    {Frame::ProjectNotSavedWhy, "プロジェクト({})を保存できませんでした。{}。"},
    {Frame::FileNotSaved, "{}を保存できませんでした。"},
    {Frame::GraphSheetNotSaved, "グラフシートを保存できませんでした。"},
    {Frame::PivotParametersNotSaved, "ピボットテーブル作成: パラメータファイルを保存できませんでした"},
    {Frame::InfoFileNotSaved, "Info ファイルを保存できませんでした。"},
    {Frame::SystemParametersNotSaved, "システムパラメータを保存できませんでした: {}"},
};

// No search and no range check at run time. A frame without a row would index past the table,
// which in a constant expression, as in frameText's check, does not compile.
constexpr std::string_view frameOf(Frame frame) { return kFrames[static_cast<size_t>(frame)].text; }

// How many parameters the frame takes.
constexpr size_t frameParameters(Frame frame) {
  const std::string_view text = frameOf(frame);
  size_t n = 0;
  // Steps over both characters of a mark, as fillFrame does, so the two agree on what counts as
  // one: OtherError's "エラー {}: {}" gives 2.
  for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++n;
  return n;
}

// A row left out in the middle shifts those after it: without NoPermission, row 1 would hold
// NoFolder, whose value is 2, and the answer is false.
constexpr bool framesInOrder() {
  for (size_t i = 0; i < std::size(kFrames); ++i)
    if (static_cast<size_t>(kFrames[i].frame) != i) return false;
  return true;
}
static_assert(framesInOrder(), "kFrames holds one row a frame, in the order of Frame");

// The frame with each "{}" replaced by the next value.
std::string fillFrame(std::string_view frame, std::initializer_list<std::string_view> values);

// The frame filled; the number of values is checked against the frame's
// parameters where it is called.
template <Frame F, class... Values>
std::string frameText(const Values&... values) {
  // Checks the count only, not the order of the values. Each must convert to std::string_view, so
  // a number goes through std::to_string first. The views are used only during this call, while
  // the caller's arguments still live.
  static_assert(sizeof...(Values) == frameParameters(F), "a frame is filled with one value a parameter");
  return fillFrame(frameOf(F), {std::string_view(values)...});
}

}  // namespace platform
