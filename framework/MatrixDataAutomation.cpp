/*
 * Publishes a string table to late-bound clients: an object registers a handler for each table
 * operation, which converts the variant arguments and wraps the result in a variant. The table is
 * held by shared pointer, so code in this process can reach it behind the object and keep it
 * alive. A comparison takes that direct way when it can and otherwise reads the other table
 * through its automation members.
 */
#include "framework/MatrixDataAutomation.h"

#include "framework/MatrixData.h"
#include "platform/automation/Automation.h"
#include "platform/RealText.h"
#include "platform/automation/Dispatch.h"

namespace {

using automation::Args;
using automation::Variant;

// A cell's text: a real as the shortest text that reads back as the same
// double (the table goes to a file a program reads), anything else as its
// own text.
std::string cellText(const Variant& v) {
  return v.type() == automation::VarType::Double ? platform::realText(v.toDouble()) : v.toString();
}

class MatrixDataObject : public automation::Dispatch {
 public:
  MatrixDataObject() : t_(std::make_shared<MatrixData>()) {
    // The handlers keep a plain reference, valid because t_ is not replaced after construction;
    // reassigning t_ would leave them on the old table.
    MatrixData& t = *t_;
    method("initFromSize", [&t](Args& a) { return Variant(t.initFromSize(a[0].toLong(), a[1].toLong())); });
    method("initFromCsvFile", [&t](Args& a) { return Variant(t.initFromCsvFile(a[0].toString())); });
    method("getNRow", [&t](Args&) { return Variant(t.getNRow()); });
    method("getNCol", [&t](Args&) { return Variant(t.getNCol()); });
    method("getData", [&t](Args& a) { return Variant(t.getData(a[0].toLong(), a[1].toLong())); });
    method("setData",
           [&t](Args& a) { return Variant(t.setData(a[0].toLong(), a[1].toLong(), cellText(a[2]))); });
    method("saveToFile", [&t](Args& a) { return Variant(t.saveToFile(a[0].toString())); });
    method("diffMatrixData", [&t](Args& a) {
      automation::ObjectPtr other = a[0].isObject() ? a[0].toObject() : nullptr;
      if (!other) return Variant(true);
      if (auto local = matrixDataAutomation::tableOf(other)) return Variant(t.diffMatrixData(local.get()));
      // A table of another program: compared through its members.
      MatrixData copy;
      // The sizes come first so that a mismatch costs two calls and fetches no cell; equal 3 x 4
      // tables take 2 + 12 = 14 calls.
      const int32_t nRow = automation::call(other, "getNRow").toLong();
      const int32_t nCol = automation::call(other, "getNCol").toLong();
      if (nRow != t.getNRow() || nCol != t.getNCol()) return Variant(true);
      copy.initFromSize(nRow, nCol);
      for (int32_t r = 1; r <= nRow; ++r)
        for (int32_t c = 1; c <= nCol; ++c) copy.setData(r, c, automation::call(other, "getData", {r, c}).toString());
      return Variant(t.diffMatrixData(&copy));
    });
  }
  std::shared_ptr<MatrixData> table() const { return t_; }

 private:
  std::shared_ptr<MatrixData> t_;
};

}  // namespace

namespace matrixDataAutomation {

automation::ObjectPtr newMatrixObject() { return std::make_shared<MatrixDataObject>(); }

// A null obj gives null too, since dynamic_cast of a null pointer yields null.
std::shared_ptr<MatrixData> tableOf(const automation::ObjectPtr& obj) {
  auto* local = dynamic_cast<MatrixDataObject*>(obj.get());
  return local ? local->table() : nullptr;
}

void registerClass(const std::string& progId) { automation::registerClass(progId, newMatrixObject); }

}  // namespace matrixDataAutomation
