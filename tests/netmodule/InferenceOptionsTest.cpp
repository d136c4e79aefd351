// The inference page and the inference dialog: reading the settings from an
// ini file or a node info file, the value check, the hidden-node list, the
// engine parameter object and the files they write.
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <vector>

#include "bnengine/com/ParamSmpM.h"
#include "model/clsInfoReader.h"
#include "netmodule/options/AppHelpFile.h"
#include "netmodule/options/clsInferenceOptions.h"
#include "netmodule/options/frmInferenceDlg.h"
#include "netmodule/settings/modCVError.h"
#include "platform/qt/Help.h"
#include "tests/netmodule/OptionsTestKit.h"

using namespace cvmodule;
using namespace optionstest;

namespace {

// The single entry of the algorithm list. The tests use the same text as the algo value in the ini
// and info files, so the shown name and the stored name are one string.
constexpr const char* kMSSM = "Modified Systematic Sampling Method";
// Shown for numbers out of range and for fractions; an empty field has a message of its own. The
// upper limit lies above what an int32_t holds, so a value can pass this check and still not fit
// the parameter object.
constexpr const char* kRange = "Value 欄は1以上10000000000未満の整数値を入力してください。";

// The controls a page works on, without the dialog around them. The page holds pointers to the
// widgets, so they are declared before it and outlive it when the struct is destroyed.
struct InferenceControls {
  QComboBox algo, type;
  QGroupBox frame;
  QLineEdit value, expr;
  QListWidget hidden;
  QPushButton add, del;
  clsInferenceOptions page;
  // Init also fills the controls from the settings file, so a test has to store its entries before
  // it constructs this struct.
  InferenceControls() { page.Init(&algo, &frame, &type, &value, &expr, &hidden, &add, &del); }
  QStringList items() const {
    QStringList out;
    for (int i = 0; i < hidden.count(); ++i) out << hidden.item(i)->text();
    return out;
  }
};

// The -1 defaults differ from every type and value the tests expect, so a getter that sets nothing
// shows up as a mismatch.
struct SmpM {
  int32_t type = -1, value = -1;
};

// Unpacks the engine parameter object held by the variant. An object of another class is recorded
// as a failure and gives -1, -1, so the calling test goes on to its own checks instead of
// crashing.
SmpM smpm(const automation::Variant& v) {
  SmpM out;
  auto* p = dynamic_cast<cvapi::CParamSmpM*>(v.toObject().get());
  EXPECT_NE(p, nullptr);
  if (p) {
    p->get_ApproxType(&out.type);
    p->get_Value(&out.value);
  }
  return out;
}

// A node info file: the "##" caption line and the header lines, then the
// entries, lines ending CR LF.
void writeInfo(const std::string& path, const std::string& function, const std::vector<std::string>& entries) {
  std::string text = "##ベイジアンネット推論\r\nfunction=" + function + "\r\nkey=3\r\nicon_name=inference\r\nmemo=\r\n";
  for (const auto& e : entries) text += e + "\r\n";
  testsupport::writeFile(path, text);
}

using InferenceOptions = SettingsFixture;

}  // namespace

TEST_F(InferenceOptions, AnEmptyFileShowsTheSamplingDefaults) {
  InferenceControls c;
  ASSERT_EQ(c.algo.count(), 1);
  EXPECT_EQ(c.algo.currentText(), kMSSM);
  EXPECT_EQ(c.type.count(), 2);
  EXPECT_EQ(c.type.currentText(), "Sample");
  EXPECT_EQ(c.value.text(), "1000");
  EXPECT_EQ(c.hidden.count(), 0);
  EXPECT_EQ(c.page.AlgoType(), 1);
  // In the parameter object type 1 stands for Sample and type 0 for Precision.
  const SmpM p = smpm(c.page.AlgoParam());
  EXPECT_EQ(p.type, 1);
  EXPECT_EQ(p.value, 1000);
  EXPECT_TRUE(c.page.HiddenExpr().empty());
}

// The text field keeps the stored digits as they are, while the number handed to the engine is
// capped at the int32_t maximum: "Sample,2147483648" shows 2147483648 but gives 2147483647. With
// no comma, as in "Precision", the field is empty and the object keeps its own value, 3. An
// unknown type such as "Exact" selects nothing, yet its 70 still reaches the object.
TEST_F(InferenceOptions, StoredParameterSelectsTypeAndValue) {
  struct Case {
    const char* param;
    const char* type;  // the selected type, "" for none
    const char* value;
    int32_t approxType, number;  // of AlgoParam
  };
  const std::vector<Case> cases = {
      {"Precision,50", "Precision", "50", 0, 50},
      {"Sample,9999999999", "Sample", "9999999999", 1, 2147483647},
      {"Sample,2147483648", "Sample", "2147483648", 1, 2147483647},
      {"Exact,70", "", "70", 0, 70},  // the object's own type stays
      {"Precision", "Precision", "", 0, 3},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.param);
    put("inference", "param", k.param);
    InferenceControls c;
    EXPECT_EQ(c.type.currentText(), k.type);
    EXPECT_EQ(c.value.text(), k.value);
    const SmpM p = smpm(c.page.AlgoParam());
    EXPECT_EQ(p.type, k.approxType);
    EXPECT_EQ(p.value, k.number);
  }
}

TEST_F(InferenceOptions, AnotherAlgorithmSelectsNothingAndGivesNoParameter) {
  put("inference", "algo", "Loopy Belief Propagation");
  // A parameter that would be valid for the sampling algorithm, stored to show that it is ignored
  // once the algo entry matches nothing in the list.
  put("inference", "param", "Precision,50");
  InferenceControls c;
  EXPECT_EQ(c.algo.currentIndex(), -1);
  EXPECT_EQ(c.type.count(), 0);  // parameter controls left alone
  EXPECT_EQ(c.page.AlgoType(), 0);
  EXPECT_TRUE(c.page.AlgoParam().isEmpty());
}

TEST_F(InferenceOptions, ValueCheckBoundsAndMessages) {
  struct Case {
    const char* value;
    const char* message;  // "" when accepted
  };
  // The pair 9999999999 and 10000000000 marks the upper edge, and 0 and 1 the lower one; 2.5 lies
  // within the range but is not a whole number.
  const std::vector<Case> cases = {
      {"", "Value 欄が指定されていません"}, {"0", kRange},     {"-3", kRange}, {"10000000000", kRange},
      {"9999999999", ""},                 {"1", ""},          {"2.5", kRange},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    // Emptied for each case, so that nothing written by an accepted case is loaded by the next,
    // and so that an empty file after a refusal proves that Apply wrote nothing.
    testsupport::writeFile(ini_, "");
    InferenceControls c;
    // Index 1 is Precision, not the default Sample, so the written param entry also shows that the
    // selected type was used.
    c.type.setCurrentIndex(1);
    c.value.setText(QString::fromUtf8(k.value));
    platform::ScriptedMsgBox boxes;
    const bool accepted = *k.message == 0;
    EXPECT_EQ(c.page.Apply(), accepted);
    if (accepted) {
      EXPECT_TRUE(boxes.shown().empty());
      EXPECT_EQ(get("inference", "param"), std::string("Precision,") + k.value);
      EXPECT_EQ(get("inference", "algo"), kMSSM);
    } else {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].text, k.message);
      // The check comes before any writing: a refused value keeps back the algo entry as well as
      // param.
      EXPECT_EQ(fileText(), "");
    }
  }
}

TEST_F(InferenceOptions, HiddenExpressionsAddDeleteAndRefuseRepeats) {
  put("inference", "hidden", "A>1,B<2");
  InferenceControls c;
  EXPECT_EQ(c.items(), (QStringList{"A>1", "B<2"}));
  platform::ScriptedMsgBox boxes;
  // Adding an empty expression is ignored without a message; the list compared below has only C=3
  // as its new item.
  c.expr.setText("");
  c.add.click();
  c.expr.setText("C=3");
  c.add.click();
  EXPECT_EQ(c.expr.text(), "C=3");
  EXPECT_EQ(c.items(), (QStringList{"A>1", "B<2", "C=3"}));
  EXPECT_TRUE(boxes.shown().empty());

  // B<2 came from the settings file, so the check for repeats covers loaded items as well as those
  // added by hand.
  c.expr.setText("B<2");
  c.add.click();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "重複するアイテムが存在します");
  EXPECT_EQ(c.items(), (QStringList{"A>1", "B<2", "C=3"}));

  c.del.click();  // nothing selected
  EXPECT_EQ(c.hidden.count(), 3);
  c.hidden.item(1)->setSelected(true);
  c.del.click();
  EXPECT_EQ(c.page.HiddenExpr(), (std::vector<std::string>{"A>1", "C=3"}));
  // Changes to the list reach the settings file only through Apply, which joins the items with
  // commas.
  ASSERT_TRUE(c.page.Apply());
  EXPECT_EQ(get("inference", "hidden"), "A>1,C=3");
}

TEST_F(InferenceOptions, IniWritesAnEmptyHiddenListAsAnEmptyValue) {
  InferenceControls c;
  const std::string other = home_ + "/node.ini";
  c.page.WriteParam_INI(other);
  EXPECT_EQ(platform::profile::keyNames("inference", other), (std::vector<std::string>{"algo", "param", "hidden"}));
  // The kMissing default tells an absent key from one with an empty value; only the latter returns
  // "".
  EXPECT_EQ(platform::profile::getString("inference", "hidden", kMissing, other), "");
  EXPECT_NE(testsupport::readFile(other).find("hidden=\r\n"), std::string::npos) << testsupport::readFile(other);
}

TEST_F(InferenceOptions, NodeInfoFileIsReadAndWrittenThroughTheReader) {
  const std::string info = home_ + "/qelNode3.out.ifo";
  // The expressions contain "=" themselves: the entry is split at its first "=", so hidden=X=1,Y=2
  // yields X=1 and Y=2.
  writeInfo(info, "CVModule.clsKBXIInference", {"algo=" + std::string(kMSSM), "param=Precision,77", "hidden=X=1,Y=2"});
  InferenceControls c;
  c.page.LoadParam(info);
  EXPECT_EQ(c.type.currentText(), "Precision");
  EXPECT_EQ(c.value.text(), "77");
  EXPECT_EQ(c.items(), (QStringList{"X=1", "Y=2"}));

  const std::string out = home_ + "/written.ifo";
  const int16_t fn = clsInfoReader::open_output_info_file(out);
  // WriteParam adds just its three entries to a file that is already open. The "##" caption and
  // the header lines are left to the caller, which is why the expected text has none.
  c.page.WriteParam(fn);
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(testsupport::readFile(out),
            "algo=" + std::string(kMSSM) + "\r\nparam=Precision,77\r\nhidden=X=1,Y=2\r\n");

  try {
    c.page.LoadParam(home_ + "/missing.ifo");
    ADD_FAILURE() << "a missing info file was read";
  } catch (const AppError& e) {
    EXPECT_EQ(e.level(), 2);
    EXPECT_FALSE(e.description().empty());
  }
  modCVError::showErrInfo();  // clears the stored error
}

class InferenceDialog : public SettingsFixture {
 protected:
  platform::ScriptedMsgBox boxes_;
};

TEST_F(InferenceDialog, InfoFileOfEitherFormFillsThePage) {
  // An expression in the settings file, so that the empty hidden entry of the node file has
  // something it could wrongly clear.
  put("inference", "hidden", "Z=9");
  const std::string current = home_ + "/current.ifo";
  writeInfo(current, "CVModule.clsKBXIInference", {"algo=" + std::string(kMSSM), "param=Sample,300", "hidden="});
  {
    frmInferenceDlg dlg;
    dlg.Init("", current);
    dlg.load();
    EXPECT_EQ(child<QLineEdit>(dlg, "txtValue")->text(), "300");
    // An empty list in the file leaves the settings file's expressions.
    EXPECT_EQ(dlg.HiddenExpr(), (std::vector<std::string>{"Z=9"}));
    EXPECT_TRUE(child<QPushButton>(dlg, "cmdFile")->isEnabled());
  }
  // An older node file: the inference section of an ini file.
  const std::string older = home_ + "/older.ifo";
  testsupport::writeFile(older, "[inference]\r\nalgo=" + std::string(kMSSM) + "\r\nparam=Precision,40\r\nhidden=Q=1\r\n");
  frmInferenceDlg dlg;
  // A path given to Init fixes the evidence file: it is shown and the browse button is disabled.
  // The empty path passed for the first dialog leaves the button enabled.
  dlg.Init(home_ + "/ev.csv", older);
  dlg.load();
  EXPECT_EQ(child<QComboBox>(dlg, "cmbType")->currentText(), "Precision");
  EXPECT_EQ(child<QLineEdit>(dlg, "txtValue")->text(), "40");
  EXPECT_EQ(dlg.HiddenExpr(), (std::vector<std::string>{"Q=1"}));
  EXPECT_EQ(child<QLineEdit>(dlg, "txtFile")->text().toStdString(), home_ + "/ev.csv");
  EXPECT_FALSE(child<QPushButton>(dlg, "cmdFile")->isEnabled());
  EXPECT_EQ(smpm(dlg.AlgoParam()).value, 40);
}

TEST_F(InferenceDialog, OkChecksValueThenEvidenceFile) {
  frmInferenceDlg dlg;
  int shows = 0;
  {
    // The responder acts in place of the user while the dialog is modal. All three OK clicks fall
    // within one showing, which the shows counter confirms.
    Responder press([&](QDialog& d) {
      ++shows;
      auto* ok = child<QPushButton>(d, "OKButton");
      // The evidence field is empty too at this point, yet only the value message appears: the
      // value is checked first and a refusal ends the click.
      child<QLineEdit>(d, "txtValue")->setText("0");
      ok->click();
      child<QLineEdit>(d, "txtValue")->setText("500");
      ok->click();
      EXPECT_EQ(d.result(), int(QDialog::Rejected));  // still open
      child<QLineEdit>(d, "txtFile")->setText("/data/ev.csv");
      ok->click();
      return d.result();
    });
    EXPECT_EQ(dlg.showModal(), int(QDialog::Accepted));
  }
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{kRange, "証拠状態ファイルが指定されていません"}));
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.EvidenceFile(), "/data/ev.csv");
  EXPECT_EQ(dlg.AlgoType(), 1);
  EXPECT_EQ(smpm(dlg.AlgoParam()).value, 500);
}

TEST_F(InferenceDialog, BrowseSetsTheEvidenceFile) {
  const std::string chosen = home_ + "/evidence.csv";
  testsupport::writeFile(chosen, "A,B\r\n");
  frmInferenceDlg dlg;
  dlg.load();
  Responder choose([&](QDialog& d) {
    // The cast to a reference throws if the button opens any other kind of dialog.
    auto& dialog = dynamic_cast<QFileDialog&>(d);
    EXPECT_EQ(dialog.nameFilters().value(0), "corvane module 証拠状態ファイル (*.csv)");
    dialog.selectFile(QString::fromStdString(chosen));
    return int(QDialog::Accepted);
  });
  child<QPushButton>(dlg, "cmdFile")->click();
  EXPECT_EQ(dlg.EvidenceFile(), chosen);
  EXPECT_EQ(child<QLineEdit>(dlg, "txtFile")->text().toStdString(), chosen);
}

TEST_F(InferenceDialog, CancelLeavesOnOkFalse) {
  frmInferenceDlg dlg;
  // With an evidence file set and the default value in place, OK would have been accepted, so OnOK
  // stays false because of Cancel alone.
  dlg.setEvidenceFile("/data/ev.csv");
  Responder press([](QDialog& d) {
    child<QPushButton>(d, "CancelButton")->click();
    return d.result();
  });
  EXPECT_EQ(dlg.showModal(), int(QDialog::Rejected));
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(InferenceDialog, HelpOpensTheHelpFileAtItsTopic) {
  std::vector<platform::OpenRequest> opened;
  // Records the request instead of opening a viewer. The opener is shared by the whole program, so
  // the previous one is kept and put back at the end.
  auto previous = platform::setDocumentOpener([&](const platform::OpenRequest& r) {
    opened.push_back(r);
    return true;
  });
  frmInferenceDlg dlg;
  dlg.load();
  auto* help = child<QPushButton>(dlg, "cmdHelp");
  // Three states in turn: no help file named, one named but absent, and one that exists. Only the
  // last may reach the opener, so exactly one request is expected.
  appHelpFile() = "";
  help->click();
  EXPECT_TRUE(opened.empty());
  appHelpFile() = home_ + "/CVModule.chm";
  help->click();  // named but not there
  EXPECT_TRUE(opened.empty());
  testsupport::writeFile(appHelpFile(), "help");
  help->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].path, home_ + "/CVModule.chm");
  EXPECT_EQ(opened[0].command, platform::HelpCommand::Topic);
  EXPECT_EQ(opened[0].context, 5000);
  appHelpFile() = "";
  platform::setDocumentOpener(previous);
}
