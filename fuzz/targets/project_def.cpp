// The project definition file with its node blocks, as opening a project
// reads it: the input's first line is the version file's text ("1.2", "1.3"
// or "2.2"), the rest the definition file.
#include "fuzz/FuzzTarget.h"
#include "fuzz/targets/ModelScratch.h"
#include "model/ProjectFlow.h"

KBX_FUZZ_TARGET(project_def) {
  const std::string& root = kbxfuzz::modelUserRoot();
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t eol = all.find('\n');
  const std::string_view version = eol == std::string_view::npos ? all : all.substr(0, eol + 1);
  const std::string_view body = eol == std::string_view::npos ? std::string_view() : all.substr(eol + 1);
  const std::string project = kbxfuzz::freshFolder("user/プロジェクト/Fuzz.pr0");
  kbxfuzz::writeInput("user/プロジェクト/Fuzz.pr0/KBXVersionNumber.txt", version);
  kbxfuzz::writeInput("user/プロジェクト/Fuzz.pr0/projDefFile.txt", body);
  {
    ProjectFlow flow;
    flow.setWorkPath(kbxfuzz::freshFolder("user/temp/Work"));
    (void)flow.mnuPrjFlowLoad("プロジェクト\\Fuzz.pr0", project, nullptr);
  }
  (void)root;
  return 0;
}
