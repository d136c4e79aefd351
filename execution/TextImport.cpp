#include "execution/TextImport.h"

#include <filesystem>

#include "model/NodeIOCommon.h"
#include "platform/Paths.h"
#include "system/Module2.h"

namespace fs = std::filesystem;

namespace execution {

TextImport::~TextImport() = default;

bool TextImport::loadQdtFile(const std::string& txtPath, const std::string&) {
  txtPath_ = txtPath;
  handle_ = 0;
  return platform::fileExists(txtPath);
}

bool TextImport::loadQdtFileCore(const std::string& txtPath, const std::string& infoPath, int32_t) {
  return loadQdtFile(txtPath, infoPath);
}

void TextImport::setNewPathNameAndUnloadMeFlg(const std::string& txtPath, bool) { txtPath_ = txtPath; }

void TextImport::run(bool) {
  handle_ = 0;
  // The import writes a qdt file; the handle is the data sheet read back
  // from it.  Its temporary files go with the import.
  const std::string qdt = Module2::getTempFileName();
  const std::string columns = Module2::getTempFileName();
  if (!qdt.empty() && !columns.empty() && NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(txtPath_, qdt, columns))
    handle_ = modTransDataFormat::readQdtFileToDs(qdt, nullptr);
  std::error_code ec;
  for (const std::string& f : {qdt, columns})
    if (!f.empty()) fs::remove(f, ec);
}

}  // namespace execution
