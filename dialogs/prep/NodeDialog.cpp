/*
 * Supplies the steps node dialogs share: reading and checking the input's columns, restoring or
 * writing a parameter file, filling the call record and noting a cancelled run.
 * ParameterFileWriter and LineCursor are the two ends of file access: the writer holds an open
 * file number and releases it when destroyed, while the cursor loads a file at once and hands out
 * its lines in order. Reading failures come back as false or an empty optional, so callers test
 * each step.
 */
#include "dialogs/prep/NodeDialog.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "model/NodeIOData.h"
#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "model/qelNode.h"
#include "framework/DllCallRecord.h"
#include "platform/TextConvert.h"
#include "platform/Encoding.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "platform/RealText.h"
#include "platform/FailureLog.h"

namespace nodedlg {

// Fills a local table and moves it over at the end, so the caller's table is unchanged on failure.
// names and types are cut to nCols and thus stay parallel; a negative nCols becomes a huge size_t
// and fails the length test.
bool readTableInfo(NodeIOData* data, TableInfo& table) {
  TableInfo t;
  if (!infoGetMod::getTableInfo(data, t.qdtPath, t.handle, t.types, t.nRows, t.nCols, t.names, nullptr))
    return false;
  if (t.names.size() < static_cast<size_t>(t.nCols) || t.types.size() < static_cast<size_t>(t.nCols))
    return false;
  t.names.resize(t.nCols);
  t.types.resize(t.nCols);
  table = std::move(t);
  return true;
}

// In parameter-only mode the answer is true even with handle 0, so true alone does not prove that
// a sheet is loaded.
bool loadInputSheet(DialogState& state) {
  if (state.table.handle != 0 || state.parflg) return true;
  if (!state.inputData) return false;
  state.table.handle = state.inputData->getDataAsDataSheetPointer(nullptr);
  return state.table.handle != 0;
}

bool savedFileFits(const std::string& infoPath, const TableInfo& table) {
  std::error_code ec;
  if (infoPath.empty() || !std::filesystem::exists(infoPath, ec)) return false;
  // The caption is read before a file that does not fit goes.
  const std::string caption = infoGetMod::iconNameOf(infoPath);
  std::string why;
  // The reason text is filled in only for some outcomes as far as the caller may assume, so an
  // empty one gives false without a message.
  if (infoGetMod::checkTableInfoFile(infoPath, table.nCols, table.names, table.types, &why)) return true;
  if (!why.empty()) shellHooks::prtMessage(infoGetMod::droppedSettingsLine(caption, why));
  return false;
}

// If a "##" file cannot be read, neither callback runs and the dialog keeps what it had. The
// reader is a shared object, so fromInfo should take its values before anything else reads a file
// through it.
void restoreSavedFile(const std::string& path, const std::function<void(const clsInfoReader&)>& fromInfo,
                      const std::function<void(const std::string&)>& fromPositional) {
  if (infoGetMod::isInfoFile(path)) {
    clsInfoReader& reader = sharedInfoReader();
    if (reader.read_info_file(path)) fromInfo(reader);
  } else {
    fromPositional(path);
  }
}

// Relies on types being as long as names, which readTableInfo ensures.
int16_t typeCodeOf(const TableInfo& table, const std::string& name) {
  for (size_t i = 0; i < table.names.size(); ++i)
    if (table.names[i] == name) return table.types[i];
  return 0;
}

// For ID of type 1 and Price of type 3 the result is "ID,1,Price,3"; a name the table lacks gets
// code 0.
std::string columnList(const TableInfo& table, const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ",";
    out += names[i] + "," + std::to_string(typeCodeOf(table, names[i]));
  }
  return out;
}

// The three counts are the highest index, not the number of elements: a count of 3 goes with
// arrays of four. Code that widens an array has to keep this relation.
void fillCallRecord(DllCallRec& rec, int32_t handle, const std::string& paramPath) {
  rec.intLen = 3;
  rec.dblLen = 3;
  rec.lngLen = 3;
  rec.intArgs.assign(4, 0);
  rec.dblArgs.assign(4, 0.0);
  rec.lngArgs.assign(4, 0);
  rec.lngArgs[0] = handle;
  rec.strArg1 = paramPath;
  rec.strArg2.clear();
}

std::string commandLibrary(const std::string& file, char separator) {
  return initGS::systemCmd + separator + file;
}

void writeCancel(const std::string& caption, const std::string& infoPath) {
  try {
    // Drops the last four characters, so "node7.prm" gives "node7"; a shorter path gives an empty
    // base.
    std::string base = infoPath.size() >= 4 ? infoPath.substr(0, infoPath.size() - 4) : std::string();
    Module2::writeCancelResult(caption, base);
  } catch (...) {
    platform::logCaught("writing the cancelled-run result");
  }
}

// Nothing is quoted and empty items stay, so A, an empty text and B give "A,,B". Names holding a
// comma have to be caught beforehand with commaNameMessage.
std::string joinComma(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ",";
    out += items[i];
  }
  return out;
}

int32_t workMemoryMB() { return Module1::maxWorkMemory; }

ParameterFileWriter::ParameterFileWriter(const std::string& path, const std::string& firstLine,
                                         const qelNode* node) {
  fn_ = clsInfoReader::open_output_info_file(path);
  // The destructor does not run for an object whose constructor throws, so the file opened above
  // has to be closed here.
  try {
    clsInfoReader::print_message(fn_, firstLine);
    sharedInfoReader().print_info_header_message(fn_, node);
  } catch (...) {
    close();
    throw;
  }
}

ParameterFileWriter::~ParameterFileWriter() {
  // An exception leaving a destructor would end the program, so it is logged instead.
  try {
    close();
  } catch (...) {
    platform::logCaught("closing the parameter file");
  }
}

void ParameterFileWriter::line(const std::string& name, const std::string& value) {
  clsInfoReader::print_one_line(fn_, name, value);
}

// Splits at LF and drops a CR before it: "a", CR LF, "b" gives two lines. A text ending in a line
// break gives a final empty line, and an empty text gives one empty line.
void ParameterFileWriter::block(const std::string& name, const std::string& text) {
  line(name, "");
  clsInfoReader::print_message(fn_, "$$$start");
  size_t pos = 0;
  for (;;) {
    const size_t lf = text.find('\n', pos);
    std::string l = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    clsInfoReader::print_message(fn_, l);
    if (lf == std::string::npos) break;
    pos = lf + 1;
  }
  clsInfoReader::print_message(fn_, "$$$end");
}

void ParameterFileWriter::close() {
  // Zero marks a closed file, so the destructor does nothing after an explicit close.
  if (fn_ == 0) return;
  clsInfoReader::close_info_file(fn_);
  fn_ = 0;
}

// A file that cannot be read leaves no lines and then behaves like an empty one.
LineCursor::LineCursor(const std::string& path) {
  if (auto lines = platform::readTextLines(path)) lines_ = std::move(*lines);
}

std::optional<std::string> LineCursor::next() {
  if (pos_ >= lines_.size()) return std::nullopt;
  return lines_[pos_++];
}

// The line is used up even when it holds no number.
std::optional<int32_t> LineCursor::count() {
  auto head = next();
  if (!head || !isLongString(*head)) return std::nullopt;
  return toLong(*head);
}

// A count of zero or less gives an empty block, which is a success. If the file ends before the
// count is reached the result is nothing, and the lines read so far are not given back to the
// cursor.
std::optional<std::vector<std::string>> LineCursor::countedBlock() {
  auto n = count();
  if (!n) return std::nullopt;
  std::vector<std::string> out;
  for (int32_t i = 0; i < *n; ++i) {
    auto l = next();
    if (!l) return std::nullopt;
    out.push_back(*l);
  }
  return out;
}

std::string commaNameMessage(const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (n.find(',') != std::string::npos)
      return "列名(" + n + ")にカンマが含まれているため、パラメータに指定できません。";
  return "";
}

// Without a node the list shows SeqNo=0 and an empty icon name.
void printScriptListHeader(int16_t fn, const std::string& function, const qelNode* nd) {
  clsInfoReader::print_message(fn, "---------- KobixStudio Parameter List ----------");
  clsInfoReader::print_message(fn, "function=" + function);
  clsInfoReader::print_message(fn, "SeqNo=" + std::to_string(nd ? nd->key() : 0));
  clsInfoReader::print_message(fn, "Icon_Name=" + (nd ? nd->captionN() : std::string()));
}

std::string stepNumberText(const std::string& text, int delta) {
  // Adds in 64 bits, so stepping 2147483647 up gives 2147483648 instead of overflowing.
  if (auto v = platform::parseLong(text)) return std::to_string(static_cast<int64_t>(*v) + delta);
  return delta > 0 ? Module2::incrementNumberString(text) : Module2::decrementNumberString(text);
}

bool isLongString(const std::string& text) { return Module1::isLongString(text); }

// Since 0 is also a valid value, callers that must tell it from bad text ask isLongString first.
int32_t toLong(const std::string& text) { return platform::parseLong(text).value_or(0); }

std::string trimmed(const std::string& text) { return platform::trimBlanks(text); }

std::string formatReal(double value) {
  // Whole numbers below 1e15 print without point or exponent, 3.0 as "3", and the limit keeps the
  // cast in range. Infinity and NaN fail this test and go to the general format.
  if (value == std::floor(value) && std::fabs(value) < 1e15) return std::to_string(static_cast<int64_t>(value));
  return platform::printfRealText(value, 'g', 15);
}

}  // namespace nodedlg
