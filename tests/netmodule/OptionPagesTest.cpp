// The system, project, misc and learning option pages, bound to controls of
// the test's own: what they read from the settings file, what they refuse
// and with which message, and what they write.
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <vector>

#include "netmodule/options/CommonDialog.h"
#include "netmodule/options/clsLearningOptions.h"
#include "netmodule/options/clsMiscOptions.h"
#include "netmodule/options/clsProjectOptions.h"
#include "netmodule/options/clsSysOptions.h"
#include "tests/netmodule/OptionsTestKit.h"

using namespace cvmodule;
using namespace optionstest;

namespace {

// Init fills the controls from the settings file, so a test must store its values before it
// creates this struct. The page holds pointers to the other members and is declared last, which
// makes it the first to be destroyed; owner comes before cdg, which takes its address.
struct SysControls {
  QWidget owner;
  QLineEdit path, lines;
  QPushButton browse;
  QComboBox level;
  CommonDialog cdg{&owner};
  clsSysOptions page;
  SysControls() { page.Init(&path, &browse, &lines, &level, &cdg); }
};

// Follows the same order of members as SysControls. Init takes each colour swatch next to the
// button that opens its chooser, and one CommonDialog serves the colour and font buttons alike.
struct ProjectControls {
  QWidget owner;
  ColorSwatch window, nodeBack, nodeName, link;
  QPushButton windowButton, nodeBackButton, nodeNameButton, fontButton, linkButton;
  QLineEdit font, width, height, linkWidth;
  CommonDialog cdg{&owner};
  clsProjectOptions page;
  ProjectControls() {
    page.Init(&window, &windowButton, &nodeBack, &nodeBackButton, &nodeName, &nodeNameButton, &font, &fontButton,
              &width, &height, &link, &linkButton, &linkWidth, &cdg);
  }
};

// Needs no owner or CommonDialog, because Init takes only text boxes and lists. As with the other
// pages, values must be in the settings file before construction.
struct LearningControls {
  QLineEdit maxParents, infoThreshold, qmThreshold;
  QComboBox infoType, qmType;
  clsLearningOptions page;
  LearningControls() { page.Init(&maxParents, &infoType, &infoThreshold, &qmType, &qmThreshold); }
};

using OptionPages = SettingsFixture;

}  // namespace

TEST_F(OptionPages, SystemPageShowsDefaultsOfAnEmptyFile) {
  SysControls c;
  // Nothing has been stored, so these values come from the page's own defaults, and showing them
  // needs no Apply.
  EXPECT_EQ(c.path.text().toStdString(), home_ + "/CVModule.log");
  EXPECT_EQ(c.lines.text(), "10000");
  ASSERT_EQ(c.level.count(), 5);
  EXPECT_EQ(c.level.itemText(0), "Debug");
  EXPECT_EQ(c.level.itemText(4), "Fatal");
  EXPECT_EQ(c.level.currentText(), "Info");
}

TEST_F(OptionPages, SystemPageChecksTheLineCount) {
  struct Case {
    const char* lines;
    bool accepted;
    const char* stored;  // the box's text afterwards and what is written
  };
  // 3000000000 does not fit a signed 32-bit integer; it is lowered to 2000000000 and accepted, and
  // the box shows the lowered value. Zero, empty, negative and fractional texts are refused and
  // stay in the box as typed.
  const std::vector<Case> cases = {
      {"3000000000", true, "2000000000"}, {"2000000000", true, "2000000000"}, {"1", true, "1"},
      {"0", false, "0"},                  {"", false, ""},                   {"-5", false, "-5"},
      {"2.5", false, "2.5"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.lines);
    // Emptied before the page is created, since Init reads the file. It also makes the check for
    // an empty file below speak for this case alone, not for what an accepted case wrote earlier.
    testsupport::writeFile(ini_, "");
    platform::ScriptedMsgBox boxes;
    SysControls c;
    c.lines.setText(QString::fromUtf8(k.lines));
    EXPECT_EQ(c.page.Apply(), k.accepted);
    EXPECT_EQ(c.lines.text().toStdString(), k.stored);
    if (k.accepted) {
      EXPECT_TRUE(boxes.shown().empty());
      EXPECT_EQ(get("log", "lines"), k.stored);
      // The test never touched the level, so Apply writes the whole section, defaults included,
      // and not just the changed box.
      EXPECT_EQ(get("log", "level"), "Info");
    } else {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].text, "ログファイルサイズ は正の整数値を入力してください");
      // Only the exclamation bits are compared; button or other style bits may be set as well.
      EXPECT_EQ(boxes.shown()[0].style & platform::vbExclamation, platform::vbExclamation);
      EXPECT_EQ(fileText(), "");
    }
  }
}

TEST_F(OptionPages, SystemPageAppliesToTheLogger) {
  const std::string log = home_ + "/other.log";
  SysControls c;
  c.path.setText(QString::fromStdString(log));
  c.lines.setText("50");
  c.level.setCurrentIndex(c.level.findText("Error"));
  ASSERT_TRUE(c.page.Apply());
  EXPECT_EQ(get("log", "path"), log);
  // Apply also hands the new values to the running logger, so path, limit and level count at once,
  // not just after the next start.
  EXPECT_EQ(modSingleton::getLogger().logPath(), log);
  EXPECT_EQ(modSingleton::getLogger().lineLimit(), 50);
  EXPECT_EQ(modSingleton::getLogger().level(), LogError);
}

TEST_F(OptionPages, BrowseTakesTheChosenLogFile) {
  const std::string chosen = home_ + "/chosen.log";
  testsupport::writeFile(chosen, "");
  SysControls c;
  c.cdg.setDialogTitle("Log File");
  {
    // The block ends this responder's life before the next one is set up, so each click is
    // answered by one responder only.
    Responder cancel([](QDialog&) { return int(QDialog::Rejected); });
    c.browse.click();
  }
  EXPECT_EQ(c.path.text().toStdString(), home_ + "/CVModule.log");
  // The returned value serves as the dialog's result: Accepted makes the page take the selected
  // file, while Rejected above left the default path in the box.
  Responder choose([&](QDialog& d) {
    auto& dialog = dynamic_cast<QFileDialog&>(d);
    EXPECT_EQ(dialog.windowTitle(), "Log File");
    EXPECT_EQ(dialog.nameFilters().value(0), "ログファイル (*.log)");
    dialog.selectFile(QString::fromStdString(chosen));
    return int(QDialog::Accepted);
  });
  c.browse.click();
  EXPECT_EQ(c.path.text().toStdString(), chosen);
}

TEST_F(OptionPages, UnknownStoredLevelSelectsNothingAndStaysStored) {
  put("log", "level", "Verbose");
  SysControls c;
  // An index of -1 is Qt's "nothing selected". Apply then leaves the stored level alone and does
  // not replace it with an empty text or a default.
  EXPECT_EQ(c.level.currentIndex(), -1);
  ASSERT_TRUE(c.page.Apply());
  EXPECT_EQ(get("log", "level"), "Verbose");
}

TEST_F(OptionPages, ARefusedWriteIsReportedNotPassed) {
  // The folder does not exist, so the file cannot be created and the write fails. The path is
  // changed before the page is built, and the box texts themselves are valid defaults, which
  // leaves the write as the only reason for refusal.
  modSingleton::getProperty().setPath(home_ + "/no/such/folder/CVModule.ini");
  platform::ScriptedMsgBox boxes;
  SysControls c;
  EXPECT_FALSE(c.page.Apply());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find("に書き込めません"), std::string::npos) << boxes.shown()[0].text;
  // The settings object is shared by all tests, so its path goes back to the fixture's file first;
  // only then can the logger be synchronised with that file.
  modSingleton::getProperty().setPath(ini_);
  modSingleton::getLogger().syncProperty();
}

TEST_F(OptionPages, ProjectPageDefaultsAndColoursRoundTrip) {
  {
    ProjectControls c;
    EXPECT_EQ(c.window.color(), 0xFFFF80);
    // Blue is the high byte and red the low one, so 0xC0FFFF means red FF, green FF, blue C0.
    EXPECT_EQ(c.nodeBack.color(), 0xC0FFFF);
    EXPECT_EQ(c.nodeName.color(), 0);
    EXPECT_EQ(c.link.color(), 0);
    EXPECT_EQ(c.width.text(), "80");
    EXPECT_EQ(c.height.text(), "40");
    EXPECT_EQ(c.linkWidth.text(), "2");
    // Red sits in the low byte of the value: FFFF80 shows as red 0x80.
    EXPECT_EQ(c.window.palette().color(QPalette::Window), QColor(0x80, 0xFF, 0xFF));
  }
  // The defaults come first, because the three values put after them are meant to override theirs.
  writeDefaults();
  put("node", "fgcolor", "255");
  put("link", "fgcolor", "8421504");
  put("link", "width", "3.4");
  ProjectControls c;
  EXPECT_EQ(c.font.text(), "ＭＳ Ｐゴシック");
  // A stored width of 3.4 is shown as the whole number 3, and 3 is also what Apply writes back.
  EXPECT_EQ(c.linkWidth.text(), "3");
  ASSERT_TRUE(c.page.Apply());
  // Colours are stored as decimal numbers: 16777088 is 0xFFFF80 and 12648447, below, is 0xC0FFFF,
  // the same values the swatches showed as defaults.
  EXPECT_EQ(get("prjwnd", "bgcolor"), "16777088");
  EXPECT_EQ(get("node", "bgcolor"), "12648447");
  EXPECT_EQ(get("node", "fgcolor"), "255");
  EXPECT_EQ(get("node", "font"), "False,False,ＭＳ Ｐゴシック,9");
  EXPECT_EQ(get("node", "size"), "80,40");
  EXPECT_EQ(get("link", "fgcolor"), "8421504");
  EXPECT_EQ(get("link", "width"), "3");
}

TEST_F(OptionPages, ProjectPageRefusesSizesThatAreNotPositive) {
  struct Case {
    const char *width, *height, *link, *message;
  };
  // In the fourth case both height and link width are zero, yet the node message appears: node
  // sizes are checked first and the first failure ends Apply with a single box.
  const std::vector<Case> cases = {
      {"0", "40", "2", "ノードのサイズは正の整数値を入力してください"},
      {"", "40", "2", "ノードのサイズは正の整数値を入力してください"},
      {"-", "40", "2", "ノードのサイズは正の整数値を入力してください"},
      {"80", "0", "0", "ノードのサイズは正の整数値を入力してください"},
      {"80", "40", "0", "リンクのサイズは正の整数値を入力してください"},
      {"80", "40", "", "リンクのサイズは正の整数値を入力してください"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.width) + "/" + k.height + "/" + k.link);
    platform::ScriptedMsgBox boxes;
    ProjectControls c;
    c.width.setText(QString::fromUtf8(k.width));
    c.height.setText(QString::fromUtf8(k.height));
    c.linkWidth.setText(QString::fromUtf8(k.link));
    EXPECT_FALSE(c.page.Apply());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, k.message);
    // Nothing is written even where only the link width is wrong, so all checks come before the
    // first write. That is also why the file needs no emptying between the cases.
    EXPECT_EQ(fileText(), "");
  }
}

TEST_F(OptionPages, ColourChooserSetsTheSwatchOnlyWhenConfirmed) {
  ProjectControls c;
  {
    // The colour is changed before the dialog is rejected, so a page that took the dialog's colour
    // without looking at its result would be caught.
    Responder cancel([](QDialog& d) {
      dynamic_cast<QColorDialog&>(d).setCurrentColor(QColor(1, 2, 3));
      return int(QDialog::Rejected);
    });
    c.nodeBackButton.click();
  }
  EXPECT_EQ(c.nodeBack.color(), 0xC0FFFF);
  {
    Responder choose([](QDialog& d) {
      auto& dialog = dynamic_cast<QColorDialog&>(d);
      EXPECT_TRUE(dialog.testOption(QColorDialog::DontUseNativeDialog));
      // The chooser opens on the swatch's present colour: 0xC0FFFF split into red FF, green FF and
      // blue C0. This also shows that the cancelled choice left no trace.
      EXPECT_EQ(dialog.currentColor(), QColor(0xFF, 0xFF, 0xC0));
      dialog.setCurrentColor(QColor(1, 2, 3));
      return int(QDialog::Accepted);
    });
    c.nodeBackButton.click();
  }
  // Red 1, green 2 and blue 3 pack to 1 + 512 + 196608 = 197121, the decimal text found in the
  // file after Apply.
  EXPECT_EQ(c.nodeBack.color(), 1 + 2 * 256 + 3 * 65536);
  ASSERT_TRUE(c.page.Apply());
  EXPECT_EQ(get("node", "bgcolor"), "197121");
}

TEST_F(OptionPages, FontChooserLimitsTheSizeAndKeepsTheFlags) {
  writeDefaults();
  ProjectControls c;
  struct Case {
    double size;
    const char* stored;
  };
  // A size of 200 is brought down to the limit of 100, while 12 lies within it and passes
  // unchanged.
  const std::vector<Case> cases = {{200, "100"}, {12, "12"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.size);
    Responder choose([&](QDialog& d) {
      auto& dialog = dynamic_cast<QFontDialog&>(d);
      EXPECT_TRUE(dialog.testOption(QFontDialog::DontUseNativeDialog));
      // A family with a bold face, so that the chooser keeps the flag.
      QFont f(QStringLiteral("Noto Sans CJK JP"));
      f.setBold(true);
      f.setPointSizeF(k.size);
      dialog.setCurrentFont(f);
      return int(QDialog::Accepted);
    });
    c.fontButton.click();
    EXPECT_TRUE(c.page.pageFont().bold());
    EXPECT_EQ(c.font.text(), "Noto Sans CJK JP");
    ASSERT_TRUE(c.page.Apply());
    const std::string spec = get("node", "font");
    // The text is split at its last comma, so the flags and family are compared apart from the
    // size. The bold flag, first in the list, has turned to True.
    EXPECT_EQ(spec.substr(0, spec.rfind(',') + 1), "True,False,Noto Sans CJK JP,");
    EXPECT_EQ(spec.substr(spec.rfind(',') + 1), k.stored) << spec;
  }
  // Taken after the last accepted choice. The cancelled dialog below is set to another family and
  // size, and the Apply that follows must still write exactly this text.
  const std::string before = get("node", "font");
  Responder cancel([](QDialog& d) {
    dynamic_cast<QFontDialog&>(d).setCurrentFont(QFont(QStringLiteral("Sans"), 30));
    return int(QDialog::Rejected);
  });
  c.fontButton.click();
  ASSERT_TRUE(c.page.Apply());
  EXPECT_EQ(get("node", "font"), before);
}

TEST_F(OptionPages, MiscPageChecksThePrecision) {
  struct Case {
    const char* text;
    const char* message;  // "" when accepted
    const char* stored;
  };
  // An empty box has a message of its own, unlike zero or a fraction. As with the log's line
  // count, 3000000000 is lowered to 2000000000 and accepted.
  const std::vector<Case> cases = {
      {"", "Numeric Precision 欄が指定されていません", ""},
      {"0", "Numeric Precision は正の整数値を入力してください", "0"},
      {"1.5", "Numeric Precision は正の整数値を入力してください", "1.5"},
      {"3000000000", "", "2000000000"},
      {"6", "", "6"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    testsupport::writeFile(ini_, "");
    QLineEdit box;
    clsMiscOptions page;
    page.Init(&box);
    // The file was emptied just above, so 4 is the page's default; every case then starts from it.
    EXPECT_EQ(box.text(), "4");
    box.setText(QString::fromUtf8(k.text));
    platform::ScriptedMsgBox boxes;
    // An empty message has the terminating zero as its first character, which marks the case as
    // accepted.
    const bool accepted = *k.message == 0;
    EXPECT_EQ(page.Apply(), accepted);
    EXPECT_EQ(box.text().toStdString(), k.stored);
    if (accepted) {
      EXPECT_EQ(get("misc", "num_prec"), k.stored);
    } else {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].text, k.message);
      EXPECT_EQ(fileText(), "");
    }
  }
}

TEST_F(OptionPages, LearningPageChecksMaxParentsAndKeepsThresholds) {
  struct Case {
    const char* text;
    bool accepted;
    const char* stored;
  };
  const std::vector<Case> cases = {{"0", false, "0"}, {"", false, ""}, {"3000000000", true, "2000000000"}, {"7", true, "7"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    testsupport::writeFile(ini_, "");
    LearningControls c;
    c.maxParents.setText(QString::fromUtf8(k.text));
    // Only this threshold is set, so an accepted case shows both kinds side by side: the typed
    // 0.05 and the other threshold's default of 0.0.
    c.infoThreshold.setText("0.05");
    platform::ScriptedMsgBox boxes;
    EXPECT_EQ(c.page.Apply(), k.accepted);
    EXPECT_EQ(c.maxParents.text().toStdString(), k.stored);
    if (k.accepted) {
      EXPECT_EQ(get("learning", "max_parents"), k.stored);
      EXPECT_EQ(get("learning", "info_thrs"), "0.05");
      EXPECT_EQ(get("learning", "qm_thrs"), "0.0");
      EXPECT_EQ(get("learning", "info_type"), "AIC");
      EXPECT_EQ(get("learning", "qm_type"), "CHM");
    } else {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].text, "Max Parents は正の整数値を入力してください");
      // The typed threshold is valid, but a refused Max Parents keeps it out of the file too.
      EXPECT_EQ(fileText(), "");
    }
  }
}

TEST_F(OptionPages, LearningPageSelectsOnlyListedTypesAndWritesInOrder) {
  put("learning", "info_type", "BIC");
  put("learning", "qm_type", "MIC");
  LearningControls c;
  EXPECT_EQ(c.infoType.currentText(), "BIC");
  ASSERT_EQ(c.qmType.count(), 3);
  EXPECT_EQ(c.qmType.itemText(2), "CHM");
  // "MIC" is not among the three entries, so nothing is selected, whereas the listed "BIC" was
  // found.
  EXPECT_EQ(c.qmType.currentIndex(), -1);
  // Threshold boxes hold only what a number may hold.
  c.qmThreshold.setText("0.0x5");
  // The x is dropped and the remaining characters close up, turning "0.0x5" into "0.05".
  EXPECT_EQ(c.qmThreshold.text(), "0.05");

  const std::string other = home_ + "/other.ini";
  // Writes the boxes to a file named by the caller, not to the settings file, and the key order
  // checked below is the order of writing.
  c.page.WriteParam(other);
  EXPECT_EQ(platform::profile::keyNames("learning", other),
            (std::vector<std::string>{"max_parents", "info_type", "info_thrs", "qm_type", "qm_thrs"}));
  EXPECT_EQ(platform::profile::getString("learning", "qm_thrs", kMissing, other), "0.05");
  // With nothing selected the key is written with an empty value; kMissing would come back if the
  // key were absent. Apply on the system page differs: it keeps an unknown stored level.
  EXPECT_EQ(platform::profile::getString("learning", "qm_type", kMissing, other), "");
}

TEST_F(OptionPages, DefaultWritersGiveEachPageItsSection) {
  const std::string file = home_ + "/defaults.ini";
  SysControls sys;
  sys.page.SaveDefaultProp(file);
  ProjectControls project;
  project.page.SaveDefaultProp(file);
  // This page has had no Init and so no control to read, which shows that its defaults do not
  // depend on one.
  clsMiscOptions misc;
  misc.SaveDefaultProp(file);
  LearningControls learning;
  learning.page.SaveDefaultProp(file);
  // Sections appear in the order of the four calls, the project page adding three of them: prjwnd,
  // node and link. Each writer adds to the shared file and leaves the earlier sections in place.
  EXPECT_EQ(platform::profile::sectionNames(file),
            (std::vector<std::string>{"log", "prjwnd", "node", "link", "misc", "learning"}));
  EXPECT_EQ(platform::profile::getString("node", "size", kMissing, file), "80,40");
  EXPECT_EQ(platform::profile::getString("misc", "num_prec", kMissing, file), "4");
}
