/*
 * Builds the export script in one of two forms, with the four values written into it or read from
 * an arguments file, and fills arguments in the second form alone.
 */
#include "execution/TextExportScript.h"

#include "platform/ScriptText.h"

namespace execution {

namespace {

// A field of the arguments file: quoted, a double quote doubled, line ends
// and separators kept inside.
std::string csvField(const std::string& text) { return platform::scriptText(text); }

}  // namespace

TextExportScript textExportScript(const TextExportRequest& r, const std::string& argumentsFile) {
  // Both forms end with this tail, which closes the list and the call they leave open; quote false
  // with header true gives "DQ=No","Header=Yes" });
  const std::string options = std::string(r.quote ? "\"DQ=Yes\"" : "\"DQ=No\"") + ",\"" +
                              (r.header ? "Header=Yes" : "Header=No") + "\" });\r\n";
  TextExportScript out;
  if (platform::fitsScriptText(r.qdtPath) && platform::fitsScriptText(r.textPath) &&
      platform::fitsScriptText(r.separator) && platform::fitsScriptText(r.precision)) {
    out.script = "a=read_binary(" + platform::scriptText(r.qdtPath) + ");\r\n" + "dump_to_file(a," +
                 platform::scriptText(r.textPath) + ",{ " + platform::scriptText(r.separator) + "," +
                 platform::scriptText(r.precision) + "," + options;
    return out;
  }
  // The order of the fields is tied to the script below: cell(p,3,1) reads the third one, the
  // separator, so a field moved here must move there too.
  out.arguments = "qdt,text,separator,precision\r\n" + csvField(r.qdtPath) + "," + csvField(r.textPath) + "," +
                  csvField(r.separator) + "," + csvField(r.precision) + "\r\n";
  out.script = "p=read_file(" + platform::scriptText(argumentsFile) + ",\"4,str,str,str,str\");\r\n" +
               "a=read_binary(cell(p,1,1));\r\n" +
               "dump_to_file(a,cell(p,2,1),{ cell(p,3,1),cell(p,4,1)," + options + "p=0;\r\n";
  return out;
}

}  // namespace execution
