// The System class: networks read from files, its own attributes, the
// refused parameter objects, and the EM update through an outside library.
#include <gtest/gtest.h>

#include <filesystem>

#include "bnengine/com/ParamLearning.h"
#include "bnengine/com/ParamLoopyBP.h"
#include "bnengine/com/Registration.h"
#include "bnengine/com/System.h"
#include "tests/bnengine/com/NetworkTestSupport.h"
#include "platform/automation/Automation.h"
#include "tests/bnengine/learning/LearningTestSupport.h"

using namespace cvapi;
using namespace cvapi::test;
using namespace learningtest;

namespace {

// Built from a compile-time folder macro; the tests below rely on this network having eight nodes.
const std::string kAsia = std::string(KBX_TEST_DATA_DIR) + "/bn/asia.xml";

TEST(System, LoadsANetworkFileKeepingThePathAsGiven) {
  CSystem system;
  std::shared_ptr<CNetwork> net;
  ASSERT_EQ(system.LoadNetworkFromFile(kAsia, 0, &net), S_OK) << errorText();
  ASSERT_TRUE(net);
  std::string fileName;
  net->get_FileName(&fileName);
  EXPECT_EQ(fileName, kAsia);
  int32_t count = 0;
  net->get_NumberOfNodes(&count);
  EXPECT_EQ(count, 8);

  // A relative path stays relative.
  std::filesystem::copy_file(kAsia, "asia-copy.xml", std::filesystem::copy_options::overwrite_existing);
  // net still holds the first network here, so the load also has to replace what the pointer held.
  ASSERT_EQ(system.LoadNetworkFromFile("./asia-copy.xml", 0, &net), S_OK);
  net->get_FileName(&fileName);
  EXPECT_EQ(fileName, "./asia-copy.xml");
}

TEST(System, RefusedLoadsGiveNoNetwork) {
  CSystem system;
  // Starting with a network in net shows that a refused load empties the output pointer instead of
  // leaving the old value.
  std::shared_ptr<CNetwork> net = newNetwork();
  EXPECT_EQ(system.LoadNetworkFromFile(kAsia, 1, &net), E_INVALIDARG);
  EXPECT_EQ(errorText(), "not existing value in enum type eNetworkFileFormat is specified.");
  EXPECT_FALSE(net);

  // This time the format is valid and the file is absent, which gives E_FAIL with a text rather
  // than E_INVALIDARG.
  EXPECT_EQ(system.LoadNetworkFromFile("no-such-network.xml", 0, &net), E_FAIL);
  EXPECT_FALSE(errorText().empty());
  EXPECT_FALSE(net);
}

TEST(System, AttributesOfItsOwnKeepAnEmptyKey) {
  CSystem system;
  ASSERT_EQ(system.put_Attribute("", "x"), S_OK);
  std::string value;
  system.get_Attribute("", &value);
  EXPECT_EQ(value, "x");
  // A floating-point number is not accepted as the key of an attribute to remove.
  EXPECT_EQ(system.RemoveAttribute(automation::Variant(3.5)), E_INVALIDARG);
}

TEST(System, LearningMembersWithoutALearning) {
  CSystem system;
  // A non-zero start value proves that the call writes the 0 itself.
  int32_t rate = 5;
  EXPECT_EQ(system.get_LearningProcRate(&rate), S_OK);
  EXPECT_EQ(rate, 0);
  EXPECT_EQ(system.QuitLearning(), S_OK);
}

TEST(System, ForeignParameterObjectIsRefused) {
  ScratchTemp temp("system-temp");
  CSystem system;
  std::shared_ptr<CNetwork> net;
  // Error text outlives a call, so it is cleared first; the empty text below then shows that these
  // refusals set none.
  clearErrorInfo();
  EXPECT_EQ(system.LearnStructure("data.csv", std::make_shared<CParamLoopyBP>(), &net), E_INVALIDARG);
  EXPECT_EQ(system.LearnStructure("data.csv", nullptr, &net), E_INVALIDARG);
  EXPECT_EQ(errorText(), "");
  EXPECT_FALSE(net);
  // The refusal has to come before any working file is written.
  EXPECT_TRUE(temp.files().empty());
}

TEST(System, UpdateEmCallsTheLibraryAndReadsItsNetwork) {
  const std::string out = std::filesystem::absolute("em-out.xml").string();
  // With an older output file gone, the network loaded below can only come from this run.
  std::filesystem::remove(out);
  const std::string settings = std::filesystem::absolute("em-settings.txt").string();
  // The output file named in the settings and the path passed to UpdateEM must be the same: the
  // library writes the one, and the engine loads the other. Two entries are left without a value,
  // and the last line has no line break.
  writeFile(settings, "[em algorithm]\r\ninput file=data.csv\r\noutput file=" + out + "\r\nmodel file=" + kAsia +
                          "\r\ninference type=1\r\ninference value=1000\r\nmissing value=NULL,NA\r\n"
                          "iteration=100\r\nepsiron=\r\ninitialization=\r\nquality=1");
  CSystem system;
  std::shared_ptr<CNetwork> net;
  ASSERT_EQ(system.UpdateEM(settings, EM_TEST_LIBRARY, out, &net), S_OK) << errorText();
  std::string name;
  net->get_Name(&name);
  // This name marks the network as the one the library wrote, while the node count still matches
  // the model file.
  EXPECT_EQ(name, "updated by em");
  int32_t count = 0;
  net->get_NumberOfNodes(&count);
  EXPECT_EQ(count, 8);
  std::string fileName;
  net->get_FileName(&fileName);
  EXPECT_EQ(fileName, out);

  // Without "em", or without the library: E_FAIL and no text.
  clearErrorInfo();
  // This library loads but exports only "other", so the lookup of "em" is what fails. net still
  // holds the network of the good run, so the check after it shows that the failure empties it.
  EXPECT_EQ(system.UpdateEM(settings, NO_EM_LIBRARY, out, &net), E_FAIL);
  EXPECT_FALSE(net);
  EXPECT_EQ(system.UpdateEM(settings, "no-such-library.dll", out, &net), E_FAIL);
  EXPECT_EQ(errorText(), "");
}

TEST(System, LateBoundFace) {
  // The classes have to be registered before an object can be created from its program ID.
  registerClasses();
  automation::ObjectPtr system = automation::createObject("CVAPI.System.1");
  ASSERT_NE(system, nullptr);
  automation::Variant net = automation::call(system, "LoadNetworkFromFile", {automation::Variant(kAsia), automation::Variant(0)});
  ASSERT_TRUE(net.isObject());
  EXPECT_EQ(automation::get(net.toObject(), "FileName"), automation::Variant(kAsia));
  EXPECT_EQ(automation::get(system, "LearningProcRate"), automation::Variant(0));
  automation::call(system, "QuitLearning");
  // Through the late-bound face a failing result arrives as a thrown Error with the same number
  // and text that the direct call gives. ADD_FAILURE catches the case where nothing is thrown.
  try {
    automation::call(system, "LoadNetworkFromFile", {automation::Variant(kAsia), automation::Variant(1)});
    ADD_FAILURE() << "format 1 was taken";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), E_INVALIDARG);
    EXPECT_STREQ(e.what(), "not existing value in enum type eNetworkFileFormat is specified.");
  }
  // The node's learning members are on its face too.
  automation::Variant first = automation::get(net.toObject(), "Node", {automation::Variant(1)});
  EXPECT_EQ(automation::get(first.toObject(), "LearningProcRate"), automation::Variant(0));
  automation::call(first.toObject(), "QuitLearning");
}

}  // namespace
