// The workbench's property file and the node info files.
#include <filesystem>

#include "model/InfoReaderAutomation.h"
#include "framework/ServerGlobals.h"
#include "platform/automation/Automation.h"
#include "tests/netmodule/ToolboxFixture.h"

using namespace cvmodule;
using namespace toolboxtest;
using automation::Variant;
namespace fs = std::filesystem;

namespace {

// Checks the small text files around the workbench: the property file that fills a system record
// and several globals, info files written and read through a late-bound reader object, the version
// check on their function line, and the lookup of single values by key. The reader sits in the
// global g_infoReader, so it has to be created before writeInfoHeader can write through it, and it
// is released at the end of its test. The property tests seed the record and the globals with
// "unchanged" to show whether a failed read touched them. Lines end in CR LF, which the helper
// here appends.
std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& l : all) text += l + "\r\n";
  return text;
}

const std::vector<std::string> kProperty = {
    "==systemRoot==",       "/opt/kbx",      "==systemUserRoot==", "/home/u/kbx", "==systemCmd==",
    "/opt/kbx/Cmd",         "==systemIcon==", "/opt/kbx/icon",     "==systemTemp==", "/home/u/kbx/temp",
    "==systemDummyData==",  "/opt/kbx/dummy.qdt", "==max_work_memory==", "50000000", "==number_prt_format==",
    "#,##0.00"};

}  // namespace

TEST_F(Toolbox, PropertyFilesAreReadByPosition) {
  const std::string path = root_ + "/systemInformationsForActiveX.txt";
  NodeSystemInfo before;
  before.systemCmd = "unchanged";
  // read is the expected result. Shuffled labels and extra lines are accepted, while a missing
  // sixteenth line or a work memory that is no whole number makes the read fail.
  struct Case {
    const char* what;
    std::vector<std::string> file;
    bool read;
  } cases[] = {
      {"workbench order", kProperty, true},
      {"labels shuffled", [] {
         auto f = kProperty;
         std::swap(f[0], f[8]);
         std::swap(f[2], f[14]);
         return f;
       }(), true},
      {"lines after the sixteenth", [] {
         auto f = kProperty;
         f.push_back("extra");
         return f;
       }(), true},
      {"15 lines", std::vector<std::string>(kProperty.begin(), kProperty.end() - 1), false},
      {"line 14 not a number", [] {
         auto f = kProperty;
         f[13] = "abc";
         return f;
       }(), false},
      {"line 14 a fraction", [] {
         auto f = kProperty;
         f[13] = "1.5";
         return f;
       }(), false},
  };
  for (const Case& c : cases) {
    writeFile(path, lines(c.file));
    // All three targets are reset each round, because a successful case fills them and would hide
    // what a later failing case wrote.
    g_systemPaths = before;
    g_sysInfo = before;
    serverGlobals::systemTemp = "unchanged";
    // The record passed in is the global g_sysInfo itself. A successful read fills it and also
    // g_systemPaths and the server globals.
    NodeSystemInfo& record = g_sysInfo;
    EXPECT_EQ(modKBXUtil::readNodePropertyFile(path, record), c.read) << c.what;
    if (!c.read) {
      EXPECT_EQ(record.systemCmd, "unchanged") << c.what;
      EXPECT_EQ(g_systemPaths.systemCmd, "unchanged") << c.what;
      EXPECT_EQ(serverGlobals::systemTemp, "unchanged") << c.what;
      continue;
    }
    EXPECT_EQ(record.systemRoot, "/opt/kbx") << c.what;
    EXPECT_EQ(record.systemUserRoot, "/home/u/kbx");
    EXPECT_EQ(record.systemCmd, "/opt/kbx/Cmd");
    EXPECT_EQ(record.systemIcon, "/opt/kbx/icon");
    EXPECT_EQ(record.systemTemp, "/home/u/kbx/temp");
    EXPECT_EQ(record.systemDummyData, "/opt/kbx/dummy.qdt");
    EXPECT_EQ(record.max_work_memory, 50000000);
    EXPECT_EQ(record.number_prt_format, "#,##0.00");
    EXPECT_EQ(g_systemPaths.systemCmd, "/opt/kbx/Cmd");
    EXPECT_EQ(serverGlobals::systemTemp, "/home/u/kbx/temp");
    EXPECT_EQ(serverGlobals::maxWorkMemory, 50000000);
  }
  g_sysInfo = before;
  EXPECT_FALSE(modKBXUtil::readNodePropertyFile(root_ + "/missing.txt", g_sysInfo));
  EXPECT_EQ(g_sysInfo.systemCmd, "unchanged");
  // Clears the seeded values so that later tests don't find "unchanged" in the global record.
  g_sysInfo = {};
}

TEST_F(Toolbox, InfoFilesGoThroughTheLateBoundReader) {
  // The class has to be registered before createObject can find it by its name.
  infoReaderAutomation::registerClasses();
  g_infoReader = automation::createObject("prjInfoFile.clsInfoReader");
  ASSERT_TRUE(g_infoReader);
  const std::string info = root_ + "/node.ifo";
  // The returned number stands for the open file. The header, the extra line and the close all
  // have to use the same one.
  const int16_t out = automation::call(g_infoReader, "open_output_info_file", {Variant(info)}).toInt();
  // The kind ends up in StartType, the second argument in the function line, and the title in the
  // heading, icon_name and memo.
  modKBXUtil::writeInfoHeader("inference", "CVModule.clsKBXIInference", "ベイジアンネット推論", out);
  automation::call(g_infoReader, "print_one_line", {Variant(out), Variant("runmodel"), Variant("a,b")});
  automation::call(g_infoReader, "close_info_file", {Variant(out)});
  EXPECT_EQ(readFile(info),
            "##ベイジアンネット推論\r\nfunction=CVModule.clsKBXIInference\r\nkey=1\r\n"
            "icon_name=ベイジアンネット推論\r\nmemo=ベイジアンネット推論\r\nStartType=inference\r\nrunmodel=a,b\r\n");
  EXPECT_TRUE(modKBXUtil::checkInfoFileVersion("inference", info));

  // Reading order: open, parse, queries, replace and copy, close.
  const int16_t in = automation::call(g_infoReader, "open_input_info_file", {Variant(info)}).toInt();
  EXPECT_TRUE(automation::call(g_infoReader, "read_info_file", {Variant(info)}).toBool());
  EXPECT_EQ(automation::call(g_infoReader, "get_full_content_by_name", {Variant("StartType")}).toString(),
            "inference");
  // The arguments live in a named list because the method hands its results back through them: the
  // count in slot 0 and the array of names in slot 1. The count is 2 although the file has six key
  // lines, so the header's own keys are left out.
  automation::Args names{Variant(), Variant()};
  automation::call(g_infoReader, "get_comment_name", names);
  EXPECT_EQ(names[0].toLong(), 2);
  EXPECT_EQ(names[1].array().items.at(1).toString(), "runmodel");
  // The index starts at 0 and follows the array of names, where item 1 is runmodel.
  EXPECT_EQ(automation::call(g_infoReader, "get_full_content", {Variant(int32_t{1})}).toString(), "a,b");
  // Slot 0 is the index going in, slots 1 and 2 bring back the number of parts and the parts:
  // "a,b" is split at the comma into two.
  automation::Args parts{Variant(int32_t{1}), Variant(), Variant()};
  automation::call(g_infoReader, "get_contents", parts);
  EXPECT_EQ(parts[1].toLong(), 2);
  EXPECT_EQ(parts[2].array().items.at(1).toString(), "b");
  // The replacement has to come before make_new_info, which writes the changed content to the
  // copy.
  automation::call(g_infoReader, "replace_content", {Variant("runmodel"), Variant("c")});
  automation::call(g_infoReader, "make_new_info", {Variant(info), Variant(root_ + "/copy.ifo")});
  automation::call(g_infoReader, "close_info_file", {Variant(in)});
  EXPECT_NE(readFile(root_ + "/copy.ifo").find("runmodel=c\r\n"), std::string::npos);
  EXPECT_FALSE(automation::call(g_infoReader, "read_info_file", {Variant(root_ + "/none.ifo")}).toBool());

  // Without a kind there is no StartType line; a failing reader shows a box.
  const int16_t bare = automation::call(g_infoReader, "open_output_info_file", {Variant(info)}).toInt();
  modKBXUtil::writeInfoHeader("", "Model:CVModule.clsKBXILearning", "ベイジアンネット構築", bare);
  automation::call(g_infoReader, "close_info_file", {Variant(bare)});
  // The same path held a StartType line before, so its absence also shows that opening for output
  // starts the file afresh.
  EXPECT_EQ(readFile(info).find("StartType"), std::string::npos);
  platform::ScriptedMsgBox boxes;
  // The number was closed above, so writing through it fails. The routine catches the failure
  // itself and shows one box, which the scripted boxes have to be in place to receive.
  modKBXUtil::writeInfoHeader("learning", "x", "y", bare);
  EXPECT_EQ(boxes.shown().size(), 1u);
  g_infoReader.reset();
}

TEST_F(Toolbox, InfoFileVersions) {
  const std::string info = root_ + "/v.ifo";
  const std::string old = "ベイジアンネット推論:パラメータ取得した結果がバージョン1.1.0より古いバージョンです";
  // There are three outcomes. The kind's own function passes with or without "AddOn:" in front;
  // the other kind's function behind "AddOn:" throws the old version message; anything else, such
  // as a lower case "model:", is plainly false.
  struct Case {
    const char* kind;
    const char* line2;
    bool current;
    std::string error;
  } cases[] = {
      {"learning", "function=Model:CVModule.clsKBXILearning", true, ""},
      {"learning", "function=AddOn:Model:CVModule.clsKBXILearning", true, ""},
      {"inference", "function=CVModule.clsKBXIInference", true, ""},
      {"inference", "function=AddOn:CVModule.clsKBXIInference", true, ""},
      {"inference", "function=Model:CVModule.clsKBXILearning", false, ""},
      {"inference", "function=AddOn:Model:CVModule.clsKBXILearning", false, old},
      {"learning", "function=AddOn:CVModule.clsKBXIInference", false,
       "ベイジアンネット構築:パラメータ取得した結果がバージョン1.1.0より古いバージョンです"},
      {"learning", "function=model:CVModule.clsKBXILearning", false, ""},
      {"cpt update", "function=Model:CVModule.clsKBXIUpdateCPT", false, ""},
  };
  for (const Case& c : cases) {
    writeFile(info, std::string("##title\r\n") + c.line2 + "\r\nkey=1\r\n");
    // Stays false when the check throws, so the comparison after the catch also holds for the
    // throwing cases.
    bool current = false;
    try {
      current = modKBXUtil::checkInfoFileVersion(c.kind, info);
      EXPECT_EQ(c.error, "") << c.line2;
    } catch (const AppError& e) {
      EXPECT_EQ(e.description(), c.error) << c.line2;
      EXPECT_EQ(e.level(), 3);
      // The failure is also recorded in modCVError, not just carried by the exception.
      EXPECT_EQ(modCVError::lastLevel(), 3);
    }
    EXPECT_EQ(current, c.current) << c.kind << " " << c.line2;
  }
  EXPECT_ANY_THROW(modKBXUtil::checkInfoFileVersion("learning", root_ + "/none.ifo"));
  writeFile(info, "##only one line\r\n");
  // The check reads the second line, so a file without one throws instead of returning false, as a
  // missing file does.
  EXPECT_ANY_THROW(modKBXUtil::checkInfoFileVersion("learning", info));
}

TEST_F(Toolbox, ModifiedModelsAndSingleInfoValues) {
  // Just the last extension is exchanged: m.v1.xml pairs with m.v1.ifomod, not with m.ifomod.
  const std::string model = root_ + "/m.v1.xml", mod = root_ + "/m.v1.ifomod";
  writeFile(model, "old");
  modKBXUtil::replaceByIfoMod(model);
  EXPECT_EQ(readFile(model), "old");
  writeFile(mod, "new");
  modKBXUtil::replaceByIfoMod(model);
  EXPECT_EQ(readFile(model), "new");
  // The modified copy is used up by the replacement, so a further call would find nothing to
  // apply.
  EXPECT_FALSE(fs::exists(mod));

  const std::string info = root_ + "/r.ifo";
  writeFile(info, "##t\r\nfunction=CVModule.clsKBXIInference\r\n\r\nrunmodel=first.mod\r\nrunmodel=a=b.mod\r\n"
                  "runmodelx=no\r\nalgo\r\nalgo=2\r\n");
  // values runs parallel to the keys and is filled in place. A key that isn't found keeps what was
  // there.
  std::vector<std::string> values{"keep", "keep", "keep"};
  modKBXUtil::readInfoValues(info, {"runmodel", "missing", "algo"}, values, "=");
  // The later runmodel line wins over first.mod, and of "a=b.mod" just the piece up to the next
  // "=" is taken, giving "a". runmodelx doesn't count as runmodel, and the bare "algo" line gives
  // no value, so "algo=2" supplies the 2.
  EXPECT_EQ(values, (std::vector<std::string>{"a", "keep", "2"}));

  for (const auto& [key, reserved] : std::vector<std::pair<std::string, bool>>{
           {"description", true}, {"size", true}, {"position", true}, {"discrete", true},
           {"Size", false}, {"001", false}, {"inf", false}})
    EXPECT_EQ(modKBXUtil::isReservedNodeAttr(key), reserved) << key;
}
