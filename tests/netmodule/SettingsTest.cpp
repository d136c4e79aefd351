// The settings file CVModule.ini: a new home gets the defaults, values are
// cut between characters, the quote handling of the layout functions, and
// the change signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "netmodule/settings/INIFileManager.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsProperty.h"
#include "tests/support/ScratchFiles.h"

using namespace cvmodule;

namespace {

// Checks the settings store and the layout functions by reading back the files they write. The
// fixture gives each of its tests a home path inside a fresh scratch folder, and the folder at
// that path appears only once a clsProperty is constructed, so tests make a store before touching
// files there. TearDown clears the path again, since it is set through a free function and would
// outlast the fixture.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testsupport::freshFolder("home") + "/.corvane module";
    setHomePath(home_);
  }
  void TearDown() override { setHomePath(""); }
  std::string home_;
};

}  // namespace

TEST_F(Settings, NewHomeGetsTheDefaultFile) {
  clsProperty store;
  EXPECT_EQ(store.path(), home_ + "/CVModule.ini");
  std::string golden = testsupport::readFile(KBX_TEST_DATA_DIR "/netmodule/CVModule.ini");
  // The stored file holds the marker @HOME@, 6 characters long, where the real path belongs. Only
  // its first occurrence is replaced, and without one find gives npos and replace throws.
  golden.replace(golden.find("@HOME@"), 6, home_);
  EXPECT_EQ(testsupport::readFile(store.path()), golden);

  // an existing file is left alone
  testsupport::writeFile(store.path(), "[mine]\r\nk=v\r\n");
  clsProperty again;
  EXPECT_EQ(testsupport::readFile(again.path()), "[mine]\r\nk=v\r\n");
}

TEST(ModuleHomeFolder, FromEnvironmentOrUserFolder) {
  // An inherited variable would win over the user folder, so it has to go before the first three
  // checks.
  unsetenv("CVPRO_HOME");
  EXPECT_EQ(moduleHomeFolder("/users/u1"), "/users/u1/.corvane module");
  EXPECT_EQ(moduleHomeFolder("/users/u1/"), "/users/u1/.corvane module");
  // An empty user folder must not turn into a path directly under the root.
  EXPECT_NE(moduleHomeFolder(""), "/.corvane module");
  setenv("CVPRO_HOME", "/elsewhere/cv", 1);
  EXPECT_EQ(moduleHomeFolder("/users/u1"), "/elsewhere/cv");
  unsetenv("CVPRO_HOME");
}

TEST_F(Settings, LongValuesAreCutBetweenCharacters) {
  clsProperty store;
  store.setSection("misc");
  ASSERT_TRUE(store.SetValue("long", std::string(300, 'x')));
  EXPECT_EQ(store.Value("long"), std::string(254, 'x'));

  // 85 three-byte characters are 255 bytes: the cut drops the whole last one
  std::string japanese;
  for (int i = 0; i < 85; ++i) japanese += "あ";
  ASSERT_TRUE(store.SetValue("jp", "x" + japanese));
  const std::string back = store.Value("jp");
  EXPECT_EQ(back.size(), 253u);
  // With a limit of 254 bytes, the leading x and 84 characters take 1 + 252 = 253. The next
  // character would end at byte 256, so it is dropped whole and one byte stays unused.
  EXPECT_EQ(back, "x" + japanese.substr(0, 252));

  EXPECT_EQ(store.GetValue("missing", "misc", "dflt"), "dflt");
  // Nothing here writes num_prec; the 4 comes from the default file made with the store.
  EXPECT_EQ(store.GetValue("num_prec", "misc"), "4");
}

TEST_F(Settings, IniValueQuotes) {
  const std::string ini = home_ + "/layout.ini";
  clsProperty store;  // makes the home folder
  using INIFileManager::getIniValue;
  using INIFileManager::setIniValue;
  setIniValue(ini, "frm", "Caption", automation::Variant("hello"));
  setIniValue(ini, "frm", "Left", automation::Variant(int32_t(12)));
  setIniValue(ini, "frm", "Topmost", automation::Variant(true));
  const std::string text = testsupport::readFile(ini);
  EXPECT_NE(text.find("Caption=\"hello\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Left=12\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Topmost=True\r\n"), std::string::npos) << text;

  struct Case {
    std::string stored;
    automation::Variant defaultValue;
    std::string expected;
  };
  // A string default asks for the text inside the quotes, a numeric default for the stored text as
  // it is. With a single quote mark, the text after it is returned.
  const std::vector<Case> cases = {
      {"a\"mid\"b", automation::Variant(""), "mid"},
      {"a\"mid\"b", automation::Variant(int32_t(0)), "a\"mid\"b"},
      {"plain", automation::Variant(""), "plain"},
      {"\"quoted\"", automation::Variant(""), "quoted"},
      {"one\"quote", automation::Variant(""), "quote"},
  };
  for (const auto& c : cases) {
    testsupport::writeFile(ini, "[s]\r\nk=" + c.stored + "\r\n");
    EXPECT_EQ(getIniValue(ini, "s", "k", c.defaultValue), c.expected) << c.stored;
  }
  EXPECT_EQ(getIniValue(ini, "s", "none", automation::Variant(int32_t(5))), "5");
  testsupport::writeFile(ini, "[s]\r\nk=" + std::string(300, 'q') + "\r\n");
  // The limit here is 255 bytes, one more than through clsProperty.
  EXPECT_EQ(getIniValue(ini, "s", "k", automation::Variant("")).size(), 255u);
}

TEST_F(Settings, ChangeSignals) {
  clsProperty store;
  std::vector<QString> seen;
  QObject::connect(&store, &clsProperty::OnPropertyChange, [&](const QString& s) { seen.push_back(s); });
  store.setSection("node");
  store.setValue("size", "90,50");
  // setValue signals twice where SetValue signals once, and the signal carries the section, not
  // the key.
  EXPECT_EQ(seen, (std::vector<QString>{"node", "node"}));  // the write and the let
  EXPECT_EQ(store.Value("size"), "90,50");

  seen.clear();
  EXPECT_TRUE(store.DeleteKey("size"));
  EXPECT_EQ(store.Value("size"), "");
  EXPECT_TRUE(store.DeleteSection("link"));
  EXPECT_EQ(store.GetValue("width", "link"), "");
  EXPECT_EQ(seen, (std::vector<QString>{"node", "link"}));

  // a write the platform refuses: False and one signal only from the let
  seen.clear();
  // The parent folder does not exist and the store does not make it, so the write fails.
  store.setPath(home_ + "/no such folder/x.ini");
  EXPECT_FALSE(store.SetValue("k", "v"));
  EXPECT_TRUE(seen.empty());
  store.setValue("k", "v");
  EXPECT_EQ(seen.size(), 1u);
}
