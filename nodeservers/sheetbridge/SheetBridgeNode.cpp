/*
 * Registers by name the members that answer alike for both node objects, and passes loadObject,
 * run, show and getResult on to the derived class's overrides. Handlers give results either as the
 * returned Variant or by writing into the caller's argument through a.ref. The values behind the
 * properties are process-wide, so objects living in one process see the same running flag, message
 * window and info object. A derived constructor runs after this one, adds its own members and then
 * narrows the set with keepOnly.
 */
#include "nodeservers/sheetbridge/SheetBridgeNode.h"

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/automation/Automation.h"
#include "platform/automation/Server.h"

using automation::Args;
using automation::SafeArray;
using automation::Variant;

namespace sheetbridge {

SheetBridgeNode::SheetBridgeNode() {
  method("disconnection", [](Args&) {
    // The workbook is closed first, before the server is told to end.
    modExcel::closeWorkbook();
    automation::endServer();
    return Variant();
  });
  // Only the lambda is stored here; the virtual call happens on a later invocation, when the
  // derived object is complete. Calling loadObject directly in this constructor would reach a pure
  // virtual function.
  method("loadObject", [this](Args& a) {
    return Variant(loadObject(a[0].toString(), a[1].toLong(), a.ref(2), a.ref(3), a[4].toLong(), a.ref(5), a.ref(6),
                              a[7].toString()));
  }, {"propertyFile", "nInput", "inputFile", "inputDsp", "nOutput", "outputFile", "outputDsp", "ifoFile"});
  method("run", [this](Args&) { return Variant(run()); });
  method("show", [this](Args&) {
    show();
    return Variant();
  });
  method("getResult", [this](Args& a) { return Variant(getResult(a.ref(0))); }, {"dsp"});
  property("isRunning", [] { return Variant(running); });
  property("messageBox", [] { return Variant(serverGlobals::msgWindow); },
           [](const Variant& v) { serverGlobals::msgWindow = v.toObject(); });
  property("infoObject", [] { return Variant(infoObject); }, [](const Variant& v) { infoObject = v.toObject(); });
  method("getHelpInfo", [](Args& a) {
    a.ref(0) = Variant(serverGlobals::systemCmd + "/kobixstudioHELP.chm");
    a.ref(1) = Variant(int32_t{1522});
    return Variant();
  }, {"helpFile", "helpContext"});
  method("getIconImageFileName", [](Args& a) {
    for (size_t i = 0; i < 3; ++i) a.ref(i) = Variant("toXls.ico");
    return Variant("");
  }, {"image1", "image2", "image3"});
  for (const char* name : {"getInputFormat", "getOutputFormat"})
    method(name, [](Args& a) {
      a.ref(0) = Variant("kbx");
      return Variant(false);
    }, {"format"});
  method("getPopupMenu", [](Args& a) {
    // No menu entries, yet the caption argument still receives an array rather than staying unset.
    a.ref(0) = Variant(int32_t{0});
    a.ref(1) = Variant(SafeArray(1, 1));
    return Variant(false);
  }, {"nMenu", "menuCaption"});
  method("runMenu", [](Args&) { return Variant(false); }, {"menuCaption"});
  // The node-run process's name is not used.
  method("setIsCalledByBatch", [](Args& a) {
    serverGlobals::isCalledByBatch = a[0].toBool();
    return Variant();
  }, {"pCalledByBatch", "kbxDllNodeProcessName"});
}

SheetBridgeNode::~SheetBridgeNode() { modExcel::closeWorkbook(); }

}  // namespace sheetbridge
