// FormatPlug: the exports of the text-format operations for outside callers.
#include <cstdint>
#include <string>

#include "platform/MsgBox.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/format/TextFormat.h"

#define FORMAT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A null pointer becomes an empty string here, because building a std::string from null is
// undefined. An operation therefore can't tell a null argument from an empty one: "add header"
// with a null textArg generates its header just as it does with "".
std::string text(const char* s) { return s ? s : ""; }
char firstChar(const char* s) { return s && *s ? *s : '\0'; }

// Messages go to the run-status object of the call, else to a message box
// that names the file.
textformat::Reporter reporter(dslib::KbxRunStatus* status) {
  // The lambda keeps the bare pointer, so the status object must outlive the reporter. The exports
  // below use the reporter within a single call.
  if (status)
    return [status](const std::string& message, const std::string& file) {
      // The joined text goes in through "%s", so a percent sign in a path isn't read as a format
      // directive.
      status->put_message_format("%s", (message + "(" + file + ")").c_str());
    };
  // The message argument is dropped: the box shows the path and the same fixed caption whichever
  // operation failed.
  return [](const std::string&, const std::string& file) {
    platform::msgBox(file, platform::vbOKOnly, "ファイルを見つかりません!");
  };
}

}  // namespace

// The meaning of number and textArg depends on opName: columns per file, rows per file, column
// index or line count for the one, header file or remaining-columns file for the other. Results
// differ too: the splits return the number of files made and 0 on failure, "row append" returns 1
// on success, and the rest return 0 on success.
FORMAT_EXPORT int32_t format_process(const char* opName, const char* inPath, char delim, char repl,
                                     int32_t trim, const char* textArg, const char* outPath,
                                     int32_t number, dslib::KbxRunStatus* status) {
  using namespace textformat;
  const std::string op = text(opName), in = text(inPath), out = text(outPath);
  const Reporter report = reporter(status);
  if (op == "purify contents") return purifyContents(in, out, delim, repl, trim != 0, report);
  if (op == "get information") return getInformation(in, out, delim, report);
  if (op == "add header") return addHeader(in, text(textArg), out, report);
  if (op == "split in column") return splitInColumn(in, out, number, report);
  if (op == "split in row") return splitInRow(in, out, number, report);
  // The paths swap roles here: outPath is the file that grows and inPath supplies the rows.
  if (op == "row append") return rowAppend(out, in, report);
  if (op == "get one col") return getOneCol(in, out, text(textArg), number, report);
  if (op == "read one block") return readOneBlock(in, out, number);
  // An unknown or null operation name ends here with 1 and no message.
  return 1;
}

FORMAT_EXPORT int32_t format_processX(const char* inPath, const char* delimText, const char* replText,
                                      const char* trimText, const char* headerPath,
                                      const char* headerFlagText, const char* copyPath) {
  // Flags arrive as text and count as set when their first character is '1', so "1" and "10" are
  // on while "", "0" and null are off.
  return textformat::formatProcessX(text(inPath), firstChar(delimText), firstChar(replText),
                                    firstChar(trimText) == '1', text(headerPath),
                                    firstChar(headerFlagText) == '1', text(copyPath), reporter(nullptr));
}

FORMAT_EXPORT int32_t teisei(const char* inPath, const char* outPath, const char* correctionPath) {
  return textformat::teisei(text(inPath), text(outPath), text(correctionPath), reporter(nullptr));
}

FORMAT_EXPORT int32_t get_informationX(const char* inPath, const char* outPath, const char* delimText) {
  return textformat::getInformationX(text(inPath), text(outPath), firstChar(delimText), reporter(nullptr));
}
