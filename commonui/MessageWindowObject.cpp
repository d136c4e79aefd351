/*
 * Exposes the message window's printing, file and clearing calls as named automation methods. The
 * object holds no window pointer: each call looks up the process-wide window afresh, so the object
 * stays usable before the window exists and after it is gone. One shared instance is created on
 * first use.
 */
#include "commonui/MessageWindowObject.h"

#include <QPointer>

#include "platform/automation/Dispatch.h"
#include "commonui/MessageWindow.h"

namespace {

using automation::Args;
using automation::Variant;

class MessageWindowObject : public automation::Dispatch {
 public:
  MessageWindowObject() {
    auto text = [this](const char* name, void (msgWndFrm::*member)(const std::string&)) {
      // Captures the member pointer by value, because the registered handler outlives this
      // constructor's local helper.
      method(name, [member](Args& a) {
        if (msgWndFrm* w = Module1::msgWindow) (w->*member)(a[0].toString());
        return Variant();
      });
    };
    text("prtMessage", &msgWndFrm::prtMessage);
    text("prtMessageWithoutAutoKaigyou", &msgWndFrm::prtMessageWithoutAutoKaigyou);
    text("prtMessageWithoutAutoKaigyouDateAfterMsg",
         &msgWndFrm::prtMessageWithoutAutoKaigyouDateAfterMsg);
    text("addMessage", &msgWndFrm::addMessage);
    text("loadFile", &msgWndFrm::loadFile);
    text("saveFile", &msgWndFrm::saveFile);
    method("clearMessage", [](Args&) {
      if (msgWndFrm* w = Module1::msgWindow) w->clearMessage();
      return Variant();
    });
    method("getMyTextHwnd", [](Args&) {
      // A handle of 0 tells the caller that there is no window to print to.
      return Variant(static_cast<int32_t>(Module1::msgWindow ? Module1::msgWindow->getMyTextHwnd() : 0));
    });
  }
};

}  // namespace

namespace Module1 {

automation::ObjectPtr msgWindowObject() {
  static automation::ObjectPtr object = std::make_shared<MessageWindowObject>();
  return object;
}

}  // namespace Module1
