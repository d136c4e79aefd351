#include "model/InfoReaderAutomation.h"

#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/automation/Automation.h"

namespace {

using automation::Args;
using automation::SafeArray;
using automation::Variant;

// The part after the last dot, or the whole name when it has no dot: the
// server lists a file kind by its extension and names some kinds bare.
std::string extensionOrWholeName(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

SafeArray stringArray(const std::vector<std::string>& items, size_t count) {
  SafeArray a(count, 0);
  for (size_t i = 0; i < count && i < items.size(); ++i) a.items[i] = Variant(items[i]);
  return a;
}

class InfoReaderObject : public automation::Dispatch {
 public:
  explicit InfoReaderObject(std::shared_ptr<clsInfoReader> reader) : r_(std::move(reader)) {
    clsInfoReader& r = *r_;
    method("replace_content", [&r](Args& a) { return Variant(r.replace_content(a[0].toString(), a[1].toString())); });
    method("make_new_info", [&r](Args& a) { return Variant(r.make_new_info(a[0].toString(), a[1].toString())); });
    method("get_function_name", [&r](Args&) { return Variant(r.get_function_name()); });
    method("open_output_info_file",
           [](Args& a) { return Variant(clsInfoReader::open_output_info_file(a[0].toString())); });
    method("open_input_info_file",
           [](Args& a) { return Variant(clsInfoReader::open_input_info_file(a[0].toString())); });
    method("close_info_file", [](Args& a) {
      clsInfoReader::close_info_file(a[0].toInt());
      return Variant();
    });
    method("print_message", [](Args& a) {
      clsInfoReader::print_message(a[0].toInt(), a[1].toString());
      return Variant();
    });
    method("print_info_header_message_core", [](Args& a) {
      clsInfoReader::print_info_header_message_core(a[0].toInt(), a[1].toString(), a[2].toString(),
                                                    a[3].toString(), a[4].toString());
      return Variant();
    });
    method("print_info_header_message", [&r](Args& a) {
      automation::ObjectPtr node = a[1].isObject() ? a[1].toObject() : nullptr;
      if (!node) {
        r.print_info_header_message(a[0].toInt(), nullptr);
      } else {
        // The node's properties, read late-bound.
        clsInfoReader::print_info_header_message_core(
            a[0].toInt(), extensionOrWholeName(automation::get(node, "name").toString()),
            automation::get(node, "key").toString(), automation::get(node, "captionN").toString(),
            automation::get(node, "memoN").toString());
      }
      return Variant();
    });
    method("get_col_info_by_idx", [&r](Args& a) {
      colInfo(r, a, a[3].toLong());
      return Variant();
    });
    method("get_col_info", [&r](Args& a) {
      colInfo(r, a, 0);
      return Variant();
    });
    method("print_one_line", [](Args& a) {
      clsInfoReader::print_one_line(a[0].toInt(), a[1].toString(), a[2].toString());
      return Variant();
    });
    method("get_full_content", [&r](Args& a) { return Variant(r.get_full_content(a[0].toLong())); });
    method("get_full_content_by_name",
           [&r](Args& a) { return Variant(r.get_full_content_by_name(a[0].toString())); });
    method("get_contents_by_name", [&r](Args& a) {
      int32_t n = 0;
      std::vector<std::string> items;
      if (!r.get_contents_by_name(a[0].toString(), n, items)) return Variant(false);
      a.ref(1) = Variant(n);
      a.ref(2) = Variant(stringArray(items, items.size()));
      return Variant(true);
    });
    method("get_contents", [&r](Args& a) {
      int32_t n = 0;
      std::vector<std::string> items;
      r.get_contents(a[0].toLong(), n, items);
      a.ref(1) = Variant(n);
      a.ref(2) = Variant(stringArray(items, items.size()));
      return Variant();
    });
    method("get_comment_name", [&r](Args& a) {
      int32_t n = 0;
      std::vector<std::string> names;
      r.get_comment_name(n, names);
      a.ref(0) = Variant(n);
      a.ref(1) = Variant(stringArray(names, names.size()));
      return Variant();
    });
    method("read_info_file", [&r](Args& a) { return Variant(r.read_info_file(a[0].toString())); });
    method("release_memory", [&r](Args&) {
      r.release_memory();
      return Variant();
    });
    // An in-process reader has no serving program to end.
    method("disconnection", [](Args&) { return Variant(); });

    property("nComment", [&r] { return Variant(r.nComment); }, [&r](const Variant& v) { r.nComment = v.toLong(); });
    property("vNodeFunName", [&r] { return Variant(r.vNodeFunName); },
             [&r](const Variant& v) { r.vNodeFunName = v.toString(); });
    property("vNodeKey", [&r] { return Variant(r.vNodeKey); }, [&r](const Variant& v) { r.vNodeKey = v.toInt(); });
    property("vNodeIconName", [&r] { return Variant(r.vNodeIconName); },
             [&r](const Variant& v) { r.vNodeIconName = v.toString(); });
    property("vNodeMemo", [&r] { return Variant(r.vNodeMemo); },
             [&r](const Variant& v) { r.vNodeMemo = v.toString(); });
  }

 private:
  // (n out, col_name out, col_type out): arrays 0..n; untouched when the
  // list is missing.
  static void colInfo(clsInfoReader& r, Args& a, int32_t idx) {
    int32_t n = 0;
    std::vector<std::string> names;
    std::vector<int16_t> types;
    r.get_col_info_by_idx(n, names, types, idx);
    a.ref(0) = Variant(n);
    if (n == 0 && names.empty()) return;
    a.ref(1) = Variant(stringArray(names, names.size()));
    a.ref(2) = Variant(automation::makeArray(types));
  }

  std::shared_ptr<clsInfoReader> r_;
};

}  // namespace

namespace infoReaderAutomation {

automation::ObjectPtr newReaderObject() {
  return std::make_shared<InfoReaderObject>(std::make_shared<clsInfoReader>());
}

automation::ObjectPtr sharedReaderObject() {
  static automation::ObjectPtr shared = std::make_shared<InfoReaderObject>(
      std::shared_ptr<clsInfoReader>(&sharedInfoReader(), [](clsInfoReader*) {}));
  return shared;
}

automation::ObjectPtr sharedReaderObjectFor(const qelNode& node) {
  clsInfoReader& info = sharedInfoReader();
  info.vNodeKey = node.key();
  info.vNodeIconName = node.captionN();
  info.vNodeMemo = node.memoN();
  return sharedReaderObject();
}

void registerClasses() {
  automation::registerClass(kProgId, newReaderObject);
  automation::registerClass(kNetworkProgId, newReaderObject);
}

}  // namespace infoReaderAutomation
