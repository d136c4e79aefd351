// The plain pieces of the flow editor: the number pool of the input labels,
// the workspace item record and the arrow geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "flow/ArrowGeometry.h"
#include "flow/IconInfo.h"
#include "flow/IntegerResource.h"
#include "model/CapType.h"
#include "platform/MsgBox.h"

namespace fs = std::filesystem;
using namespace arrowgeo;

namespace {
const double kPi = 4 * std::atan(1.0);
}

TEST(IntegerResource, HandsOutLowestFirstAndReportsExhaustionAndDoubleFree) {
  platform::ScriptedMsgBox box;
  IntegerResource pool;
  pool.init(1, 10000);
  bool ok = false;
  for (int i = 1; i <= 10000; ++i) {
    ASSERT_EQ(pool.alloc(ok), i);
    ASSERT_TRUE(ok);
  }
  EXPECT_EQ(pool.alloc(ok), 1);  // the lower bound, not OK
  EXPECT_FALSE(ok);
  pool.free(7);
  EXPECT_EQ(pool.alloc(ok), 7);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(box.texts().empty());

  pool.free(7);
  pool.free(7);
  pool.free(10001);
  ASSERT_EQ(box.texts().size(), 2u);
  EXPECT_EQ(box.texts()[0], "internal error : IntegerResource::free() 2重にfreeしている");
  EXPECT_EQ(box.texts()[1], "internal error : IntegerResource::free()");
  EXPECT_EQ(pool.alloc(ok), 7);  // still free after the double free

  pool.init(5, 4);  // refused: the pool stays as it was
  EXPECT_EQ(box.texts().back(), "internal error : IntegerResource::init()");
  EXPECT_EQ(pool.lower(), 1);
  EXPECT_EQ(pool.upper(), 10000);
}

TEST(IconInfo, DisplayNameAndRealPath) {
  const fs::path dir = fs::current_path() / "iconinfo";
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "sales.csv") << "a\n";
  std::ofstream(dir / "link.rf1") << "/gone/target.csv\r\nsecond\r\n";

  IconInfo palette;
  palette.captionN = "データ操作.サンプリング";
  palette.iconPath = (dir / "missing").string();
  EXPECT_EQ(palette.getDisplayCapName(), "サンプリング");
  EXPECT_EQ(palette.getRealPath(), "");
  palette.captionN = "nodot";
  EXPECT_EQ(palette.getDisplayCapName(), "");

  IconInfo file;
  file.iconPath = (dir / "sales.csv").string();
  file.captionN = "sales.csv";
  EXPECT_EQ(file.getDisplayCapName(), "sales");
  EXPECT_EQ(file.getRealPath(), file.iconPath);

  IconInfo folder;
  folder.iconPath = (dir / "folder").string();
  folder.captionN = "my.data";
  folder.capType = nodekind::DataFolder;
  EXPECT_EQ(folder.getDisplayCapName(), "my.data");
  folder.capType = nodekind::Module;
  EXPECT_EQ(folder.getDisplayCapName(), "my");

  IconInfo link;
  link.iconPath = (dir / "link.rf1").string();
  EXPECT_EQ(link.getRealPath(), "/gone/target.csv");  // the target may be gone

  IconInfo copy;
  link.parentIcon = std::make_shared<IconInfo>(folder);
  link.capType = 58;
  copy.makeClone(link);
  EXPECT_EQ(copy.parentIcon, link.parentIcon);
  EXPECT_EQ(copy.capType, 58);
  EXPECT_EQ(copy.iconPath, link.iconPath);
}

TEST(ArrowGeometry, LineAngles) {
  struct Case {
    double x1, y1, x2, y2, angle;
  } cases[] = {
      {0, 0, 100, 0, 2 * kPi},         // right: dy = 0 counts as not above
      {0, 0, 100, -100, kPi / 4},      // up and right
      {0, 0, -100, 0, kPi},            // left
      {0, 0, 100, 100, 2 * kPi - kPi / 4},
      {0, 0, 0, 100, -kPi / 2},        // straight down (canvas y grows downward)
      {0, 100, 0, 0, kPi / 2},         // straight up
  };
  for (const Case& c : cases)
    EXPECT_NEAR(getLineAngle(c.x1, c.y1, c.x2, c.y2), c.angle, 1e-9) << c.x2 << "," << c.y2;
}

TEST(ArrowGeometry, PickDistance) {
  // vertical: within 100 twips left or right, 50 beyond the ends
  EXPECT_TRUE(isNearLine(1090, 500, 1000, 0, 1000, 1000));
  EXPECT_TRUE(isNearLine(910, 500, 1000, 0, 1000, 1000));
  EXPECT_FALSE(isNearLine(1100, 500, 1000, 0, 1000, 1000));
  EXPECT_FALSE(isNearLine(1000, 1050, 1000, 0, 1000, 1000));
  // sloped: the band widens with the slope
  EXPECT_TRUE(isNearLine(500, 540, 0, 0, 1000, 1000));
  EXPECT_FALSE(isNearLine(500, 610, 0, 0, 1000, 1000));
}

TEST(ArrowGeometry, EndsHeadsAndCross) {
  // two 480-twip squares, the second below the first
  std::vector<Segment> a, b;
  appendRectOutline(a, 0, 0, 480, 480);
  appendRectOutline(b, 0, 2000, 480, 480);
  Point s, e;
  bool valid = false;
  getArrowEnds({240, 240}, a, {240, 2240}, b, s, e, valid);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(s.y, 480 + 50, 1e-6);  // the outline crossing, pulled in by 50
  EXPECT_NEAR(e.y, 2000 - 50, 1e-6);
  EXPECT_NEAR(s.x, 240, 1e-6);

  const ArrowLines l = arrowLines(s, e);
  for (const Segment& h : {l.head1, l.head2}) {
    EXPECT_NEAR(std::hypot(h.x2 - h.x1, h.y2 - h.y1), 200, 1e-6);
    EXPECT_LT(h.y2, e.y);  // the head points downward
  }
  const double my = (s.y + e.y) / 2;
  EXPECT_NEAR((l.cross1.y1 + l.cross1.y2) / 2, my, 1e-6);
  EXPECT_NEAR(std::hypot(l.cross1.x2 - l.cross1.x1, l.cross1.y2 - l.cross1.y1), 300, 1e-6);

  // overlapping squares: the ends swap order, the arrow is not valid
  std::vector<Segment> c;
  appendRectOutline(c, 0, 400, 480, 480);
  getArrowEnds({240, 240}, a, {240, 640}, c, s, e, valid);
  EXPECT_FALSE(valid);

  // ends closer than 100 twips are left where they are
  std::vector<Segment> d;
  appendRectOutline(d, 0, 540, 480, 480);
  getArrowEnds({240, 240}, a, {240, 780}, d, s, e, valid);
  EXPECT_NEAR(s.y, 480, 1e-6);
  EXPECT_NEAR(e.y, 540, 1e-6);
}

TEST(ArrowGeometry, InputNumberOffset) {
  Point o = inputNumberOffset({0, 0}, {0, -5000});  // parent straight above
  EXPECT_NEAR(o.x, 0, 1e-6);
  EXPECT_NEAR(o.y, -1000, 1e-3);
  o = inputNumberOffset({1000, 0}, {0, 0});  // parent 1000 left: half way
  EXPECT_NEAR(o.x, -500, 1e-6);
  EXPECT_NEAR(o.y, 0, 1e-6);
}
