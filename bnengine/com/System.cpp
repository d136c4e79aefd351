/*
 * Produces networks for clients in three ways that all end in LoadNetworkFromFile: directly from a
 * file, after a structure learning that wrote a temporary network file, or after an outside EM
 * library has run. Each of them clears the result first and sets it only on success, so a caller
 * never sees a half-made network. Exceptions from reading or learning are caught and turned into
 * E_FAIL with their text. addMembers exposes the same methods to scripts.
 */
#include "bnengine/com/System.h"

#include <cctype>
#include <cstdio>
#include <exception>

#include "bnengine/com/MessageTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/ParamLearning.h"
#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/learning/LearningJob.h"
#include "bnengine/learning/LearningRecord.h"
#include "platform/DynamicLibrary.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/ScopeGuard.h"
#include "platform/TextCase.h"

namespace cvapi {

using automation::Args;
using automation::Variant;

namespace {

using EmExport = int (*)(void*, void*, void*, const char*);

// The texts are those CNode::tableCriterion reads back from "info_type", so both mappings must
// change together: 2 is written as "chm" and read as 2 again. For another code the result is null
// and LearnStructure leaves the attribute alone.
const char* qualityMeasureName(int32_t code) {
  switch (code) {
    case 0: return "aic";
    case 1: return "bic";
    case 2: return "chm";
    default: return nullptr;
  }
}

// A "Lernix.dll" that is not where the caller looks for it (the workbench's
// command folder) is the learning library of the engine's own bridge.
bool openLearningLibrary(platform::DynamicLibrary& library, std::string_view dllName) {
  const std::string file = platform::toSlashPath(dllName);
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name is taken
  // whole. "tools/Lernix.dll" gives "lernix.dll".
  const std::string name = platform::lowerAscii(file.substr(file.find_last_of('/') + 1));
  if (name != "lernix.dll") return false;
  const std::string folder = bn::learningLibraryFolder();
  // The name is appended directly, so the folder must come with its closing separator.
  return !folder.empty() && library.open(folder + "Lernix.dll");
}

}  // namespace

CSystem::CSystem() : ComObject(kSystemClass), AttributeOwner(kSystemClass, AttributeMode::System) { addMembers(); }

CSystem::~CSystem() = default;

HRESULT CSystem::LoadNetworkFromFile(std::string_view fileName, int32_t format, std::shared_ptr<CNetwork>* out) {
  out->reset();
  if (format != 0) return fail(E_INVALIDARG, kMsgNoSuchEnumValue, {"eNetworkFileFormat"});
  try {
    std::unique_ptr<bn::BayesianNet> engine =
        bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, std::string(fileName));
    if (!engine) return fail(E_INVALIDARG, kMsgNoSuchEnumValue, {"eNetworkFileFormat"});
    std::shared_ptr<CNetwork> net;
    if (HRESULT hr = makeObject(&net); failed(hr)) return fail(hr, kMsgObjectCreateFailed, {"CNetwork"});
    // The network gets its engine before its file name, and reaches the caller only after both.
    if (HRESULT hr = net->attach(std::move(engine)); failed(hr)) return hr;
    net->put_FileName(fileName);
    *out = std::move(net);
    return S_OK;
  } catch (const std::exception& e) {
    return failWithText(E_FAIL, e.what());
  }
}

HRESULT CSystem::LearnStructure(std::string_view fileName, const automation::ObjectPtr& param,
                                std::shared_ptr<CNetwork>* out) {
  out->reset();
  bn::LearningRecord record;
  // Settings are gathered before any job starts, so a wrong param costs no run and leaves no file.
  if (HRESULT hr = learningRecordOf(param, record); failed(hr)) return hr;

  // The job and the learned network file last for this call only.
  bn::LearningJob job;
  // Declared after job and therefore destroyed before it, so the follower never outlasts the job
  // it refers to.
  Following following(*this, job);
  std::string netFile;
  // The guard holds netFile by reference and so sees the name assigned later; while the name is
  // empty there is nothing to remove. It also covers the early returns.
  const auto removeNetFile = platform::onScopeExit([&] {
    if (!netFile.empty()) std::remove(netFile.c_str());
  });
  try {
    if (HRESULT hr = job.prepare(); failed(hr)) return failWithText(hr, job.errorText());
    netFile = bn::LearningJob::createRunFile(job.tempFolder(), "-net.xml");
    if (netFile.empty())
      return fail(E_FAIL, kMsgCannotOpenFile, {job.tempFolder() + "/lrng-net.xml"});
    if (HRESULT hr = job.runStructure(std::string(fileName), netFile, record); failed(hr))
      return failWithText(hr, job.errorText());
  } catch (const std::exception& e) {
    return failWithText(E_FAIL, e.what());
  }
  std::shared_ptr<CNetwork> net;
  // The file is read while the guard is still pending; it is removed when this method returns.
  if (HRESULT hr = LoadNetworkFromFile(netFile, 0, &net); failed(hr)) return hr;
  if (const char* measure = qualityMeasureName(record.qualityMeasure)) net->put_Attribute("info_type", measure);
  *out = std::move(net);
  return S_OK;
}

HRESULT CSystem::UpdateEM(std::string_view fileName, std::string_view dllName, std::string_view netFile,
                          std::shared_ptr<CNetwork>* out) {
  out->reset();
  try {
    platform::DynamicLibrary library;
    // The fallback is tried only when the library cannot be opened under the name as given.
    if (!library.open(dllName) && !openLearningLibrary(library, dllName)) return E_FAIL;
    auto em = reinterpret_cast<EmExport>(library.symbol("em"));
    if (!em) return E_FAIL;
    // This export is optional: without it a failure is reported with no extra texts, whereas a
    // missing "em" ends the call.
    auto emTexts = reinterpret_cast<const char* (*)()>(library.symbol("emTexts"));
    library.keepLoaded();
    // em takes a C string, and a string_view need not end in a null character, hence the copy.
    const std::string settings(fileName);
    // The library's own code says what failed; its output is read only
    // after a run that reports success.
    if (const int code = em(nullptr, nullptr, nullptr, settings.c_str()); code != 0) {
      // A refusal of the data comes with the texts that name its cause.
      std::vector<std::string> texts;
      if (emTexts)
        if (const char* joined = emTexts()) texts = platform::splitLines(joined);
      // The library's code doubles as the message number, and the texts fill that message. A code
      // of 7 ends the text with "(code 7)".
      return failWithText(E_FAIL, formatMessage(code, texts) + " (code " + std::to_string(code) + ")");
    }
    return LoadNetworkFromFile(netFile, 0, out);
  } catch (const std::exception& e) {
    return failWithText(E_FAIL, e.what());
  }
}

void CSystem::addMembers() {
  addAttributeMembers(*this);
  method("LoadNetworkFromFile", [this](Args& a) {
    std::shared_ptr<CNetwork> net;
    check(LoadNetworkFromFile(a[0].toString(), a[1].toLong(), &net));
    return Variant(net);
  }, {"FileName", "Format"});
  method("LearnStructure", [this](Args& a) {
    std::shared_ptr<CNetwork> net;
    // Anything that is no object is passed as null, which learningRecordOf refuses with
    // E_INVALIDARG.
    check(LearnStructure(a[0].toString(), a[1].isObject() ? a[1].toObject() : nullptr, &net));
    return Variant(net);
  }, {"FileName", "Param"});
  addFollowMembers(*this);
  method("UpdateEM", [this](Args& a) {
    std::shared_ptr<CNetwork> net;
    check(UpdateEM(a[0].toString(), a[1].toString(), a[2].toString(), &net));
    return Variant(net);
  }, {"FileName", "DllName", "NetFile"});
}

}  // namespace cvapi
