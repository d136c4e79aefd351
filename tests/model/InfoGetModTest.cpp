// Stored parameter files checked against the current input columns.
#include <filesystem>

#include "ResultTestSupport.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/infoGetMod.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;
using InfoGetModTest = ResultFixture;

namespace {
const std::string kHeader = "function=F\r\nkey=1\r\nicon_name=c\r\nmemo=\r\n";
}

TEST_F(InfoGetModTest, ColumnListFileMustMatchPositionByPosition) {
  const std::string list = path("list.par");
  const std::vector<std::string> ab{"a", "b"}, ba{"b", "a"};
  const std::vector<int16_t> t13{1, 3}, t31{3, 1};

  writeFile(list, "2\r\na,1\r\nb,3\r\nextra line of the dialog\r\n");
  std::vector<int16_t> types;
  std::vector<std::string> names;
  int32_t n = 0;
  ASSERT_TRUE(infoGetMod::readColumnListFile(list, types, n, names));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(names, ab);
  EXPECT_EQ(types, t13);

  EXPECT_TRUE(infoGetMod::checkTableInfoFile(list, 2, ab, t13));
  EXPECT_TRUE(fs::exists(list));
  EXPECT_FALSE(infoGetMod::checkTableInfoFile(list, 2, ba, t31));
  EXPECT_FALSE(fs::exists(list)) << "a stale column list is deleted";

  // Unreadable: a list of no columns.
  writeFile(list, "garbage\r\n");
  EXPECT_TRUE(infoGetMod::checkTableInfoFile(list, 0, {}, {}));
  EXPECT_FALSE(infoGetMod::checkTableInfoFile(list, 2, ab, t13));
  EXPECT_FALSE(fs::exists(list));
}

TEST_F(InfoGetModTest, InfoFileNeedsEveryListedColumnWithItsType) {
  const std::string info = path("p.ifo");
  struct Case {
    std::vector<std::string> names;
    std::vector<int16_t> types;
    bool fits;
  } cases[] = {
      {{"a", "b"}, {1, 2}, true},   // extra current columns do not matter
      {{"b", "a"}, {2, 1}, true},   // nor does the order
      {{"a", "b"}, {3, 2}, false},  // a changed its type
      {{"b"}, {2}, false},          // a is missing
  };
  for (const Case& c : cases) {
    writeFile(info, "##M\r\n" + kHeader + "input=a,1\r\n");
    EXPECT_EQ(infoGetMod::checkTableInfoFile(info, static_cast<int32_t>(c.names.size()), c.names, c.types), c.fits)
        << c.names[0];
    EXPECT_EQ(fs::exists(info), c.fits);
  }

  // Without any input list every column set is accepted.
  writeFile(info, "##M\r\n" + kHeader + "input_qdt_file=/x.qdt\r\n");
  EXPECT_TRUE(infoGetMod::checkTableInfoFile(info, 1, {"q"}, {3}));
  // "##" decides the layout, whatever follows.
  writeFile(info, "##2\r\na,1\r\n");
  EXPECT_TRUE(infoGetMod::isInfoFile(info));
  EXPECT_TRUE(infoGetMod::checkTableInfoFile(info, 1, {"zz"}, {3}));
  // The second input list is checked by index.
  writeFile(info, "##M\r\n" + kHeader + "input=a,1\r\ninput2=c,2\r\n");
  EXPECT_FALSE(infoGetMod::checkInfoFileColumns(info, 1, {"a"}, {1}, 1));
  EXPECT_FALSE(fs::exists(info));
  // A missing info file cannot be read: false.
  EXPECT_FALSE(infoGetMod::checkInfoFileFirstColumns(info, 1, {"a"}, {1}));
  EXPECT_FALSE(infoGetMod::isInfoFile(info));
}

TEST_F(InfoGetModTest, TableInfoByHandleOrResolvedPath) {
  std::vector<int16_t> types;
  std::vector<std::string> names;
  int32_t rows = 0, cols = 0, handle = 0;
  std::string p;
  EXPECT_FALSE(infoGetMod::getTableInfo(nullptr, p, handle, types, rows, cols, names, &flow));

  // A qdt path is resolved first (placeholders), and the caller sees the resolved path.
  writeFile(project + "/data.qdt", "rows");
  writeFile(path("data.qdt"), "");
  dataFormatHooks().resolveDataFilePath = [&](const std::string& q, NodeFlowWindow*) {
    return fs::file_size(q) == 0 ? project + "/" + fs::path(q).filename().string() : q;
  };
  p = path("data.qdt");
  ASSERT_TRUE(infoGetMod::getTableInfo(nullptr, p, handle, types, rows, cols, names, &flow));
  EXPECT_EQ(p, project + "/data.qdt");
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(types, (std::vector<int16_t>{1, 2}));

  // A result hands its handle and path back.
  NodeIOData r;
  r.setDataSheetP(automation::call(modTransDataFormat::dllRunNode(), "ds_read_from_binary_file",
                                   {project + "/data.qdt"}).toLong());
  r.setQdtPathName(path("data.qdt"));
  p.clear();
  handle = 0;
  ASSERT_TRUE(infoGetMod::getTableInfo(&r, p, handle, types, rows, cols, names, &flow));
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(p, path("data.qdt"));
  EXPECT_TRUE(server().infoPaths.size() == 1) << "asked by handle, not by path";
}
