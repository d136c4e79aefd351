/*
 * Gathers the info-file reader's entries into EmFields, which fixes their order and drops unknown
 * names, and writes them out as text. The model file named among those entries is then loaded to
 * work out the closing quality line. Nothing here opens an info file, so the reader must already
 * hold the entries.
 */
#include "netmodule/nodes/EmSettingsFile.h"

#include <fstream>
#include <memory>
#include <vector>

#include "bnengine/com/Network.h"
#include "bnengine/com/System.h"
#include "netmodule/nodes/EmSettings.h"
#include "netmodule/toolbox/NodeGlobals.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/automation/Automation.h"

namespace netnodes {

namespace {

using automation::Variant;

// The settings fields from the entries the reader holds; other names are
// left aside.
EmFields fieldsFromReader() {
  const automation::ObjectPtr reader = cvmodule::g_infoReader;
  // The call hands its results back through these arguments: the count in the first, the array of
  // names in the second.
  automation::Args names{Variant(int32_t{0}), Variant()};
  automation::call(reader, "get_comment_name", names);
  const int32_t count = names[0].toLong();
  EmFields fields;
  if (!names[1].isArray()) return fields;
  const auto& items = names[1].array().items;
  // The index is held below both the reported count and the real array size. The same index
  // fetches the content, so names and contents must run in step.
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(items.size()); ++i)
    if (const std::string name = items[i].toString(); !name.empty())
      fields.set(name, automation::call(reader, "get_full_content", {Variant(i)}).toString());
  return fields;
}

// The code of the model's information criterion: 0 aic, 1 bic, 2 chm, 0 for
// anything else.
int qualityCode(const std::string& modelFile) {
  std::shared_ptr<cvapi::CSystem> system;
  cvmodule::toolbox::checked(cvapi::makeObject(&system));
  std::shared_ptr<cvapi::CNetwork> network;
  cvmodule::toolbox::checked(system->LoadNetworkFromFile(modelFile, 0, &network));
  const std::string criterion = cvmodule::modKBXUtil::getInfoCriterion(network);
  if (criterion == "bic") return 1;
  if (criterion == "chm") return 2;
  return 0;
}

}  // namespace

bool makeEMInfoFile(const std::string& path) {
  try {
    // Binary mode keeps each "\r\n" as written; text mode on Windows would turn it into "\r\r\n".
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << EmSettings::kSectionLine << "\r\n";
    const EmFields fields = fieldsFromReader();
    // Unlike EmSettings::writeInfo, this writes all nine keys, with nothing after "=" for an unset
    // field.
    for (const auto& [key, value] : fields.lines()) out << key << '=' << value << "\r\n";
    out.flush();
    // By now the nine lines are in the file. If loading the model throws, the result is false but
    // the partial file stays at path.
    const int quality = qualityCode(fields.modelFile);
    out << "quality=" << quality;  // the last line has no line end
    out.close();
    // Stream errors stick, so this one test after close covers every write as well as the close
    // itself.
    return static_cast<bool>(out);
  } catch (...) {
    return false;
  }
}

}  // namespace netnodes
