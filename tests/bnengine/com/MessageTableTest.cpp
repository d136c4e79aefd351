// The message table, error information and the environment services.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"
#include "bnengine/com/ParamSmpM.h"

using namespace cvapi;

namespace {

// One expected message: the id, the arguments to fill in and the finished text. The order of the
// fields matters, as the table below initialises them by position.
struct MessageCase {
  int id;
  std::vector<std::string> args;
  const char* text;
};

// The number of arguments is fixed in each braced call, so it has to be chosen by a switch. The
// default branch passes exactly two: a case with three or more would silently lose the rest.
std::string format(const MessageCase& c) {
  switch (c.args.size()) {
    case 0: return formatMessage(c.id);
    case 1: return formatMessage(c.id, {c.args[0]});
    default: return formatMessage(c.id, {c.args[0], c.args[1]});
  }
}

}  // namespace

TEST(MessageTable, EveryIdGivesItsTextFilledWithItsArguments) {
  const MessageCase cases[] = {
      {100, {}, "CVAPI"},
      {101, {}, "cannot read parameter file."},
      {103, {}, "cannot read input file."},
      {104, {"s1"}, "can't remove state s1. node has at least 2 states."},
      {105, {}, "argument type is invalid."},
      {106, {}, "data size is not equal to table size."},
      {107, {}, "QueryInterface operation failed."},
      {108, {"A"}, "node name A already exists."},
      {109, {}, "cannot write to output file."},
      {110, {"A", "B"}, "link from node A to node B already exists."},
      {111, {}, "node ordering operation failed. network has a cycle, not DAG."},
      {112, {"0"}, "integer argument 0 is need to be positive."},
      {114, {"lib.so"}, "DLL lib.so unload operation failed."},
      {115, {"/tmp/x.txt"}, "cannot open file /tmp/x.txt."},
      {116, {"d.csv"}, "cannot read file d.csv."},
      {117, {}, "target column size is not equal to data column size."},
      {118, {"-1"}, "index -1 is out of bounds."},
      {119, {"yes"}, "state name yes is duplicate."},
      {120, {"X", "Asia"}, "node name X is not found in network Asia."},
      {121, {}, "network save file name is empty."},
      {122, {"TEMP"}, "cannot get environment variable TEMP."},
      {123, {"k"}, "attribute key k not found."},
      {125, {"1.5"}, "value 1.5 is not a probability."},
      {130, {}, "cannot open temp file."},
      {150, {}, "cannot open model file."},
      {701, {}, "constraint conditions are invalid."},
      {702, {}, "dependancy judge operation failed."},
      {703, {}, "network create operation failed."},
      {704, {}, "CPT calculate operation failed."},
      {705, {}, "a clique table of exact inference would exceed the memory budget."},
      {9990, {}, "cannot open KBX-stop file"},
      {9991, {}, "DLL load operation failed."},
      {9992, {}, "function name is invalid."},
      {9993, {}, "number of arguments is invalid."},
      // The words of 102 and 113.
      {102, {"CNode"}, "object CNode create operation failed."},
      {102, {"CNodeCollection"}, "object CNodeCollection create operation failed."},
      {102, {"CAttributeCollection"}, "object CAttributeCollection create operation failed."},
      {102, {"IAttribute"}, "object IAttribute create operation failed."},
      {102, {"CAttribute"}, "object CAttribute create operation failed."},
      {102, {"CNetwork"}, "object CNetwork create operation failed."},
      {102, {"CCPTable"}, "object CCPTable create operation failed."},
      {102, {"SAFEARRAY"}, "object SAFEARRAY create operation failed."},
      {113, {"eInferenceMethod"}, "not existing value in enum type eInferenceMethod is specified."},
      {113, {"eInferenceBPType"}, "not existing value in enum type eInferenceBPType is specified."},
      {113, {"eInferenceApproxType"}, "not existing value in enum type eInferenceApproxType is specified."},
      {113, {"eNetworkFileFormat"}, "not existing value in enum type eNetworkFileFormat is specified."},
      // Missing arguments leave their places empty; extra ones are not used.
      {110, {"A"}, "link from node A to node  already exists."},
      {115, {}, "cannot open file ."},
      {105, {"unused"}, "argument type is invalid."},
      // An id without text gives the id.
      {124, {}, "124"},
      {0, {"x"}, "0"},
  };
  // The id is added to the failure output because several rows share one id and the loop carries
  // no other label.
  for (const MessageCase& c : cases) EXPECT_EQ(format(c), c.text) << "id " << c.id;
  // For 124 there is no text to load, and that is why formatMessage falls back to the number
  // itself in the table above.
  EXPECT_FALSE(loadMessageText(124).has_value());
  // The stored text still has its %s place; filling it in is the work of formatMessage.
  EXPECT_EQ(loadMessageText(118).value(), "index %s is out of bounds.");
}

TEST(MessageTable, LongArgumentsAreKeptWhole) {
  // Far longer than a usual message, with multi-byte characters near the end, so text cut at a
  // fixed length would show.
  std::string name(5000, 'n');
  name += "/終わり.csv";
  EXPECT_EQ(formatMessage(115, {name}), "cannot open file " + name + ".");
  // An argument may itself contain %s or %d. It has to appear as written, which means that
  // inserted text is not searched for places again.
  std::string percent = "100%s%d";
  EXPECT_EQ(formatMessage(108, {percent}), "node name 100%s%d already exists.");
}

TEST(ErrorInfo, IsTheThreadsOwnAndIsTakenOnce) {
  reportError(kNetworkClass.clsid, "first", kNetworkClass.iid);
  // The second report replaces the first on the same thread; reports do not queue up.
  reportError(kParamSmpMClass.clsid, "second", kParamSmpMClass.iid);

  // Starts with a value, so finding it empty after the thread has run proves that takeErrorInfo()
  // returned nothing there.
  std::optional<ErrorInfo> elsewhere = ErrorInfo{"not read", "", IID_IUnknown};
  // The new thread must not see this thread's report, and its own report must not replace it. The
  // join comes before elsewhere is read, so the two threads never touch it at once.
  std::thread([&] {
    elsewhere = takeErrorInfo();
    reportError(kNodeClass.clsid, "other thread", kNodeClass.iid);
  }).join();
  EXPECT_FALSE(elsewhere.has_value());

  std::optional<ErrorInfo> info = takeErrorInfo();
  ASSERT_TRUE(info.has_value());
  // The report was given a class id, and the source comes back as that class's versioned name.
  EXPECT_EQ(info->source, "CVAPI.ParamSmpM.1");
  EXPECT_EQ(info->description, "second");
  EXPECT_TRUE(info->iid == kParamSmpMClass.iid);
  // Taking the information clears it, so a second take finds nothing.
  EXPECT_FALSE(takeErrorInfo().has_value());
}

TEST(ErrorInfo, EachClassAnswersForItsOwnInterfaceOnly) {
  CParamSmpM p;
  EXPECT_EQ(p.InterfaceSupportsErrorInfo(kParamSmpMClass.iid), S_OK);
  // The base interfaces answer S_FALSE, which is a success code, so a caller must compare with
  // S_OK and not just test for failure.
  EXPECT_EQ(p.InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(p.InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);
  EXPECT_EQ(p.InterfaceSupportsErrorInfo(kParamLoopyBPClass.iid), S_FALSE);
}

TEST(EnvironmentValue, ExpandsReferencesAndGivesEmptyForUnset) {
  ::unsetenv("KBX_T_UNSET");
  ::setenv("KBX_T_HOME", "/home/u", 1);
  ::setenv("KBX_T_DIR", "%KBX_T_HOME%/tmp;%KBX_T_UNSET%;100%", 1);
  ::setenv("KBX_T_LONG", std::string(5000, 'v').c_str(), 1);
  EXPECT_EQ(environmentValue("KBX_T_UNSET"), "");
  // The set reference becomes /home/u, the reference to an unset variable stays as written, and
  // the single % after 100, which opens no reference, is kept.
  EXPECT_EQ(environmentValue("KBX_T_DIR"), "/home/u/tmp;%KBX_T_UNSET%;100%");
  // A value of 5000 characters must come back uncut.
  EXPECT_EQ(environmentValue("KBX_T_LONG"), std::string(5000, 'v'));
}

TEST(SystemErrorText, GivesTheLoaderErrorOrErrnosText) {
  // The failed load leaves an error pending in the loader, which the next call to
  // systemErrorText() is to pick up.
  EXPECT_EQ(::dlopen("/nonexistent/libnothing.so", RTLD_NOW), nullptr);
  std::string loader = systemErrorText();
  EXPECT_NE(loader.find("libnothing.so"), std::string::npos) << loader;

  // Reading the loader's error cleared it, so this time the text comes from errno. It is set
  // directly before the call because other library calls may change it.
  errno = ENOENT;
  EXPECT_EQ(systemErrorText(), "No such file or directory");
}
