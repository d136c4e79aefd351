/*
 * Exposes one DBDriver to late-bound callers. The constructor registers a lambda under each member
 * name; a call converts its variants to C++ arguments, runs the driver member and returns its
 * result as a variant. Argument positions follow the C++ signatures, so out values go back through
 * a.ref at the index their parameter has there. Changing a parameter order in DBDriver therefore
 * means changing the indexes here too.
 */
#include "datasheet/DBDriverAutomation.h"

#include "datasheet/DBDriver.h"
#include "platform/automation/Automation.h"

namespace {

using automation::Args;
using automation::Variant;

// A variant that is not an array yields an empty list instead of an error.
std::vector<std::string> texts(const Variant& v) {
  std::vector<std::string> out;
  if (v.isArray())
    for (const auto& item : v.array().items) out.push_back(item.toString());
  return out;
}

std::vector<int16_t> codes(const Variant& v) {
  std::vector<int16_t> out;
  if (v.isArray())
    for (const auto& item : v.array().items) out.push_back(item.toInt());
  return out;
}

class DBDriverObject : public automation::Dispatch {
 public:
  DBDriverObject() {
    method("getSQLDataSourceDriverName", [this](Args& a) { return Variant(d_.getSQLDataSourceDriverName(a[0].toString())); });
    method("getSQLDataSourceList", [this](Args& a) {
      int16_t n = 0;
      std::vector<std::string> list;
      const bool ok = d_.getSQLDataSourceList(n, list, a[2].toInt());
      // Count and list are written back even when the driver returned false, so the caller must
      // look at the result first. The list keeps its unused element 0, and a client reads entries
      // 1 to n.
      a.ref(0) = Variant(n);
      a.ref(1) = Variant(automation::makeArray(list));
      return Variant(ok);
    });
    for (const char* name : {"getTableListOnODBC", "getTableListOnDB2"}) {
      // Captured by value below, because the loop variable no longer exists when a client makes
      // the call.
      const bool db2 = std::string(name) == "getTableListOnDB2";
      method(name, [this, db2](Args& a) {
        int16_t n = 0;
        std::vector<std::string> list;
        const bool ok = db2 ? d_.getTableListOnDB2(a[0].toString(), a[1].toString(), a[2].toString(), n, list)
                            : d_.getTableListOnODBC(a[0].toString(), a[1].toString(), a[2].toString(), n, list);
        a.ref(3) = Variant(n);
        a.ref(4) = Variant(automation::makeArray(list));
        return Variant(ok);
      });
    }
    method("openCheckODBC",
           [this](Args& a) { return Variant(d_.openCheckODBC(a[0].toString(), a[1].toString(), a[2].toString())); });
    method("openCheckDB2",
           [this](Args& a) { return Variant(d_.openCheckDB2(a[0].toString(), a[1].toString(), a[2].toString())); });
    method("getTableInfoOnODBC", [this](Args& a) {
      int32_t nCol = 0, nRow = 0;
      std::vector<std::string> names;
      std::vector<int16_t> types;
      const bool ok = d_.getTableInfoOnODBC(a[0].toString(), a[1].toString(), nCol, nRow, names, types);
      a.ref(2) = Variant(nCol);
      a.ref(3) = Variant(nRow);
      // Names and types keep the driver's counting from 1, so index i in both arrays means the
      // same column.
      a.ref(4) = Variant(automation::makeArray(names));
      a.ref(5) = Variant(automation::makeArray(types));
      return Variant(ok);
    });
    method("getTableInfoOnODBCLocal", [this](Args& a) {
      return Variant(d_.getTableInfoOnODBCLocal(a[0].toString(), a[1].toString(), a[2].toString()));
    });
    method("needPasswordOnAccessFile", [this](Args& a) { return Variant(d_.needPasswordOnAccessFile(a[0].toString())); });
    method("getTableListOnAccessFile", [this](Args& a) {
      int16_t n = 0;
      std::vector<std::string> list;
      const bool ok = d_.getTableListOnAccessFile(a[0].toString(), a[1].toString(), n, list);
      a.ref(2) = Variant(n);
      a.ref(3) = Variant(automation::makeArray(list));
      return Variant(ok);
    });
    for (const char* name : {"makeTableOnODBC", "makeTableOnODBCLocal"}) {
      const bool local = std::string(name) == "makeTableOnODBCLocal";
      method(name, [this, local](Args& a) {
        const auto types = codes(a[5]);
        const auto names = texts(a[6]);
        // Both members have the same signature, so one lambda serves both through a member
        // pointer. Unlike the lists, the column arrays start at 0, and the column count comes from
        // argument 4, not from the array lengths.
        auto make = local ? &datasheet::DBDriver::makeTableOnODBCLocal : &datasheet::DBDriver::makeTableOnODBC;
        return Variant((d_.*make)(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), a[4].toLong(),
                                  types, names));
      });
    }
    for (const char* name : {"getColumnCatalogOnODBC", "getColumnCatalogOnODBCLocal"}) {
      const bool local = std::string(name) == "getColumnCatalogOnODBCLocal";
      method(name, [this, local](Args& a) {
        std::vector<std::string> remarks;
        auto read = local ? &datasheet::DBDriver::getColumnCatalogOnODBCLocal
                          : &datasheet::DBDriver::getColumnCatalogOnODBC;
        const bool ok =
            (d_.*read)(a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), a[4].toLong(), remarks);
        // Remarks are written back only on success; after a failure the caller's argument 5 keeps
        // what it held.
        if (ok) a.ref(5) = Variant(automation::makeArray(remarks));
        return Variant(ok);
      });
    }
  }

 private:
  // The registered lambdas reach this driver through the captured this, so they are valid only
  // while the object lives at the same address.
  datasheet::DBDriver d_;
};

}  // namespace

namespace dbDriverAutomation {

// Every call makes a new object with a driver of its own.
automation::ObjectPtr newDriverObject() { return std::make_shared<DBDriverObject>(); }

void registerClass() { automation::registerClass(kProgId, newDriverObject); }

}  // namespace dbDriverAutomation
