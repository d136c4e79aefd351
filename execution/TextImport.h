#pragma once
// The import of a text data file without the import dialog: what the
// dialog's OK does when it is not shown.  The column types are guessed from
// every row, and the file is read by the import library through the
// node-run server.  Used while no import dialog is installed.
#include <cstdint>
#include <string>

#include "model/DataFormatLink.h"

namespace execution {

class TextImport : public DataImportForm {
 public:
  ~TextImport() override;
  bool loadQdtFile(const std::string& txtPath, const std::string& infoPath) override;
  bool loadQdtFileCore(const std::string& txtPath, const std::string& infoPath, int32_t nRows) override;
  void setNewPathNameAndUnloadMeFlg(const std::string& txtPath, bool unloadMe) override;
  void run(bool show) override;
  void showModal() override { run(false); }
  void pushOKButton() override { run(false); }
  int32_t importedHandle() override { return handle_; }

 private:
  std::string txtPath_;
  int32_t handle_ = 0;
};

}  // namespace execution
