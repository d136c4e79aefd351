// The node info-file version check, in the form the option pages need: an
// inference node file is of the current form when its header names the
// current inference node class.
#include <memory>

#include "model/clsInfoReader.h"
#include "netmodule/toolbox/modKBXUtil.h"

namespace cvmodule::modKBXUtil {

bool checkInfoFileVersion(const std::string& kind, const std::string& infoFile) {
  if (kind != "inference") return false;
  clsInfoReader reader;
  if (!reader.read_info_file(infoFile)) return false;
  return reader.get_function_name() == "CVModule.clsKBXIInference";
}

}  // namespace cvmodule::modKBXUtil
