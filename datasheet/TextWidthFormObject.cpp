/*
 * Wraps a node's text-measuring form in an automation object whose one method unpacks late-bound
 * arguments and forwards them to the form.
 */
#include "datasheet/TextWidthFormObject.h"

#include "commonui/sheet/frmCalTextWidth.h"
#include "model/AddOnActiveX.h"
#include "model/qelNode.h"
#include "platform/automation/Dispatch.h"

namespace textWidthForm {

namespace {

// A value that is not an array gives an empty list.
std::vector<std::string> names(const automation::Variant& v) {
  std::vector<std::string> out;
  if (v.isArray())
    for (const automation::Variant& item : v.array().items) out.push_back(item.toString());
  return out;
}

class FormObject : public automation::Dispatch {
 public:
  explicit FormObject(std::shared_ptr<frmCalTextWidth> form) : form_(std::move(form)) {
    // The arguments are read by position: number, names, number, number, names, number.
    method("reflectIOMatchingFromActiveX", [this](automation::Args& a) {
      form_->reflectIOMatchingFromActiveX(a[0].toInt(), names(a[1]), a[2].toInt(), a[3].toInt(), names(a[4]),
                                          a[5].toInt());
      return automation::Variant();
    });
  }

 private:
  std::shared_ptr<frmCalTextWidth> form_;
};

}  // namespace

// The object is stored on the node, so later calls return the same one, and it shares ownership of
// the form.
automation::ObjectPtr objectForNode(qelNode& node) {
  if (!node.textWidthFormObject) node.textWidthFormObject = std::make_shared<FormObject>(frmCalTextWidth::forNode(node));
  return node.textWidthFormObject;
}

void installAddOnLink() { addon::links().textWidthForm = objectForNode; }

}  // namespace textWidthForm
