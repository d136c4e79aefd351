// One node output in its forms: paths with and without the existence rule,
// data-sheet handles bound to their server object, conversions and the
// result block.
#include <filesystem>
#include <sstream>

#include "ResultTestSupport.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "system/SystemPaths.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;
using NodeIODataTest = ResultFixture;

// HasResult asks whether something is there now, isAValidResult whether a table path is stored.
// With both files gone the first is false and the second true; an existing graph file gives the
// opposite pair.
TEST_F(NodeIODataTest, PathsHandlesAndPresence) {
  NodeIOData r;
  EXPECT_FALSE(r.HasResult());
  EXPECT_FALSE(r.isAValidResult());

  r.setQdtPathName(path("gone.qdt"));
  EXPECT_EQ(r.getQdtPathName(), "") << "a deleted qdt file reads back empty";
  r.setTxtPathName(path("gone.csv"));
  EXPECT_EQ(r.getTxtPathName(), path("gone.csv")) << "a text path stays as stored";
  EXPECT_FALSE(r.HasResult());
  EXPECT_TRUE(r.isAValidResult());

  NodeIOData other;
  writeFile(path("plot.sgr"), "g");
  other.setOtherPathName(path("plot.sgr"));
  EXPECT_TRUE(other.isOtherDataType());
  EXPECT_TRUE(other.HasResult());
  EXPECT_FALSE(other.isAValidResult()) << "another file does not count as a table";
  fs::remove(path("plot.sgr"));
  // Existence is checked at each read and not when the path is set, so deleting the file is enough
  // to empty the answer.
  EXPECT_EQ(other.getOtherPathName(), "");

  NodeIOData q;
  writeFile(path("r.qdt"), "sheet");
  q.setQdtPathName(path("r.qdt"));
  EXPECT_TRUE(q.HasResult());
  EXPECT_FALSE(q.isOtherDataType());
  // The size is in bytes: "sheet" has 5.
  EXPECT_EQ(q.getFileSize(&flow), 5);
  writeFile(path("r.qdt"), "");  // a placeholder is measured where it stands for
  writeFile(project + "/r.qdt", "0123456789");
  // The hook leads from the empty file in the work folder to the file of the same name in the
  // project folder, whose 10 bytes are then the size reported.
  dataFormatHooks().resolveDataFilePath = [&](const std::string& p, NodeFlowWindow*) {
    return project + "/" + fs::path(p).filename().string();
  };
  EXPECT_EQ(q.getFileSize(&flow), 10);
}

TEST_F(NodeIODataTest, HandlesBelongToTheServerObjectThatMadeThem) {
  writeFile(path("r.qdt"), "sheet");
  NodeIOData r;
  r.setQdtPathName(path("r.qdt"));
  // Reads the qdt file into the server and keeps the handle; 0 would mean that there is no sheet.
  const int32_t h = r.getDataAsDataSheetPointer(&flow);
  ASSERT_NE(h, 0);
  // Holding the old server here keeps its address in use, so the later comparison with the new one
  // cannot succeed or fail by a reused address.
  auto first = modTransDataFormat::dllRunNode();
  EXPECT_EQ(r.getTheRunDllNode(), first);
  EXPECT_EQ(r.getDataSheetP(), h);
  EXPECT_TRUE(r.HasResult());

  NodeIOData clone;
  // The copy takes over the handle together with its tie to the server, so both objects lose it at
  // the same time below.
  clone.copyClone(r);
  EXPECT_EQ(clone.getDataSheetP(), h);
  EXPECT_EQ(clone.getNRowScanningAttribute(), 20);

  // A new server object: every old handle is void, and the qdt file is read again.
  modTransDataFormat::disconnectDllRunNode();
  EXPECT_TRUE(dynamic_cast<FakeNodeRunServer&>(*first).disconnected);
  modTransDataFormat::connectDllRunNode();
  ASSERT_NE(modTransDataFormat::dllRunNode(), first);
  EXPECT_EQ(r.getDataSheetP(), 0);
  EXPECT_EQ(clone.getDataSheetP(), 0);
  // A handle is only a number within one server. Once that server is replaced the number is
  // forgotten, not freed, since the new server may use it for another sheet.
  EXPECT_TRUE(dynamic_cast<FakeNodeRunServer&>(*first).freed.empty()) << "voiding frees nothing";
  // The new server numbers from 1 again, which is why an old handle could silently point to a
  // wrong sheet if it were kept.
  EXPECT_EQ(r.getDataAsDataSheetPointer(&flow), 1);
  EXPECT_EQ(server().sheets.at(1), "sheet");
}

TEST_F(NodeIODataTest, TextResultBecomesQdtAndWorkCopyIsDropped) {
  // Stands for the import dialog and writes each call into a log, so the tests can compare which
  // steps ran and in which order.
  struct FakeImport : DataImportForm {
    std::string* log;
    int32_t handle;
    bool loadQdtFile(const std::string& t, const std::string& i) override {
      *log += "load(" + fs::path(t).filename().string() + "," + i + ")";
      return true;
    }
    bool loadQdtFileCore(const std::string& t, const std::string&, int32_t n) override {
      *log += "loadCore(" + std::to_string(n) + ")";
      // A missing text file makes this load fail, which the case with missing.csv relies on.
      return fs::exists(t);
    }
    void setNewPathNameAndUnloadMeFlg(const std::string&, bool) override { *log += "keep "; }
    void run(bool) override { *log += " run"; }
    void showModal() override { *log += " show"; }
    void pushOKButton() override { *log += " ok"; }
    int32_t importedHandle() override { return handle; }
  };
  std::string log;
  auto& srv = server();
  // Each dialog gets its sheet in advance: the text is stored under the next free handle, and that
  // handle is what the dialog later returns as imported.
  dataFormatHooks().newDataImportForm = [&]() -> std::unique_ptr<DataImportForm> {
    auto f = std::make_unique<FakeImport>();
    f->log = &log;
    srv.sheets[srv.nextHandle] = "imported";
    f->handle = srv.nextHandle++;
    return f;
  };

  // In the work folder: the qdt file is written and the csv file deleted.
  writeFile(path("in.csv"), "a,b\r\n1,2\r\n");
  NodeIOData inWork;
  inWork.setTxtPathName(path("in.csv"));
  EXPECT_EQ(inWork.getDataAsQdtPath(path("qelNode1.out.qdt"), &flow), path("qelNode1.out.qdt"));
  // The file is loaded and the OK button pushed by code; neither run nor showModal appears in the
  // log, so the user sees no dialog.
  EXPECT_EQ(log, "load(in.csv,) ok");
  EXPECT_EQ(readFile(path("qelNode1.out.qdt")), "imported");
  EXPECT_FALSE(fs::exists(path("in.csv")));
  // The path is cleared along with the file, so the object no longer refers to a text that is
  // gone.
  EXPECT_EQ(inWork.getTxtPathName(), "");

  // The user's own file elsewhere stays.
  fs::create_directories(root + "/user");
  const std::string mine = root + "/user/mine.csv";
  writeFile(mine, "a\r\n1\r\n");
  NodeIOData outside;
  outside.setTxtPathName(mine);
  // With a row number set, the load goes through loadQdtFileCore and receives that number; the
  // object above, without one, went through loadQdtFile.
  outside.setNRowScanningAttribute(20);
  log.clear();
  EXPECT_EQ(outside.getDataAsQdtPath(path("qelNode2.out.qdt"), &flow), path("qelNode2.out.qdt"));
  EXPECT_EQ(log, "loadCore(20) ok");
  EXPECT_TRUE(fs::exists(mine));
  // Unlike the work copy, the user's file stays both on disk and as the stored text path, although
  // the qdt file now exists as well.
  EXPECT_EQ(outside.getTxtPathName(), mine);

  // A failed load deletes the import parameter file; graph files are never imported.
  NodeIOData broken;
  broken.setTxtPathName(path("missing.csv"));
  broken.setNRowScanningAttribute(5);
  writeFile(path("imp.ifo"), "##Import\r\n");
  broken.setInfoPathName(path("imp.ifo"));
  // Without any import dialog nothing is tried and the parameter file stays.
  auto importDialog = std::move(dataFormatHooks().newDataImportForm);
  dataFormatHooks().newDataImportForm = nullptr;
  EXPECT_EQ(broken.getDataAsDataSheetPointer(&flow), 0);
  EXPECT_TRUE(fs::exists(path("imp.ifo")));
  dataFormatHooks().newDataImportForm = std::move(importDialog);
  EXPECT_EQ(broken.getDataAsDataSheetPointer(&flow), 0);
  // The parameter file belongs to the failed attempt and goes with it, so settings that did not
  // work are not used again.
  EXPECT_FALSE(fs::exists(path("imp.ifo")));
  NodeIOData graph;
  graph.setTxtPathName(path("g.sgr"));
  log.clear();
  EXPECT_EQ(graph.getDataAsDataSheetPointer(&flow), 0);
  // The empty log shows that a graph file is turned down before any method of a dialog is called.
  EXPECT_EQ(log, "");
}

// The choice depends on what is there: an existing text file is returned as it stands, otherwise
// the text is made from the sheet. The separator decides how it is made.
TEST_F(NodeIODataTest, TextOfAResult) {
  writeFile(path("r.qdt"), "sheet");
  NodeIOData r;
  r.setQdtPathName(path("r.qdt"));
  // Through the data store (empty separator).
  EXPECT_EQ(r.getDataAsTextPath(path("r.csv"), &flow, "", "", false, true), path("r.csv"));
  EXPECT_EQ(readFile(path("r.csv")), "text:sheet");
  EXPECT_EQ(r.getTxtPathName(), "") << "the text path is the caller's business";
  // An existing text file is the answer.
  r.setTxtPathName(path("r.csv"));
  // The target other.csv is ignored here, so the caller must use the returned path and not the one
  // it passed in.
  EXPECT_EQ(r.getDataAsTextPath(path("other.csv"), &flow, "", "", false, true), path("r.csv"));
  // A separator needs the script writer; without it nothing is made.
  NodeIOData s;
  s.setQdtPathName(path("r.qdt"));
  // No script writer is set in this test, so a separator of ";" ends with an empty path, the sign
  // of failure.
  EXPECT_EQ(s.getDataAsTextPath(path("s.csv"), &flow, ";", "%g", false, true), "");
}

// A text the disk refuses: the file and the reason once in the message
// window, no box, no answer; a sheet read from its file for the write is
// let go again.
TEST_F(NodeIODataTest, ATextTheDiskRefusesIsToldOnceWithItsReason) {
  platform::ScriptedMsgBox box;
  writeFile(path("r.qdt"), "sheet");
  NodeIOData byHandle;
  // This object holds a sheet that is already loaded, while the next one has only a file and must
  // load a sheet before it can write. The two differ in what has to be let go after an error.
  byHandle.setDataSheetP(modTransDataFormat::readQdtFileToDs(path("r.qdt"), &flow));
  NodeIOData byFile;
  byFile.setQdtPathName(path("r.qdt"));
  const std::string gone = path("gone") + "/r.csv";
  const struct {
    NodeIOData* data;
    std::string file, reason;
  } cases[] = {
      {&byHandle, "/dev/full", "ディスクに空きがありません"},
      {&byFile, "/dev/full", "ディスクに空きがありません"},
      {&byHandle, gone, "フォルダがありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Emptied for each case, so the comparison below also proves that the reason is told once and
    // not twice.
    messages.clear();
    EXPECT_EQ(c.data->getDataAsTextPath(c.file, &flow, "", "", false, true), "");
    EXPECT_EQ(messages, std::vector<std::string>{"データを保存できませんでした：" + c.file + "に書き込めません(" +
                                                 c.reason + ")。"});
  }
  EXPECT_EQ(box.texts(), std::vector<std::string>{});
  // The sheet loaded for byFile is released even though the write failed; otherwise each failed
  // attempt would leave one more in the server.
  EXPECT_EQ(server().sheets.size(), 1u) << "only the sheet held by handle stays";
  EXPECT_TRUE(fs::exists("/dev/full"));
}

// A name can be stored and read back, but nothing is converted with it: paths and names come back
// empty and the data frame question is answered with false.
TEST_F(NodeIODataTest, SObjectsOnlyAsNames) {
  NodeIOData r;
  writeFile(path("r.qdt"), "sheet");
  r.setQdtPathName(path("r.qdt"));
  r.setSObjNameX("obj");
  EXPECT_EQ(r.getSObjNameX(), "obj");
  EXPECT_EQ(r.getDataAsSObjName("x", &flow), "");
  EXPECT_FALSE(r.isSObjDataFrame("obj"));
  EXPECT_EQ(r.getDataAsQdtPathFromSObj(path("s.qdt"), &flow, "obj"), "");
  EXPECT_EQ(r.storedQdtPathName(), "");
  NodeIOData g;
  writeFile(path("g.sgr"), "g");
  g.setOtherPathName(path("g.sgr"));
  EXPECT_EQ(g.getDataAsSObjName("x", &flow), "");
  // The list is compared whole, so only the graph file causes a message; the failed conversions
  // before it were silent.
  EXPECT_EQ(messages, std::vector<std::string>{"sgr.　ファイルを S-PLUS オブジェクトへ変換できません"});
}

TEST_F(NodeIODataTest, ResultBlockRestoresFilesIntoTheWorkFolder) {
  struct Case {
    // The value under m_txtPathName, which is the seventh line of the block. Its extension
    // decides, without regard to case, whether it is read as a text file or as another file.
    std::string line7;
    std::string txt, other;
  } cases[] = {
      {"qelNode3.out.CSV", "/w/qelNode3.out.CSV", ""},
      {"qelNode3.out.txt", "/w/qelNode3.out.txt", ""},
      {"qelNode3.graph.sgr", "", "/w/qelNode3.graph.sgr"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::istringstream in("--- Begin of NodeIOData\r\nm_qdtPathName = \r\nqelNode3.out.qdt\r\nm_sobjName = \r\nobj\r\n"
                          "m_txtPathName = \r\n" + c.line7 + "\r\n--- End of NodeIOData\r\nnext\r\n");
    NodeIOData r;
    // The old path must not survive: where the block names a graph file or nothing, the text path
    // has to come back empty.
    r.setTxtPathName("/old.csv");
    r.initFromFile02(in, "/w");
    // The stored path is asked for, because the file does not exist in /w and the checking getter
    // would return an empty text.
    EXPECT_EQ(r.storedQdtPathName(), "/w/qelNode3.out.qdt");
    EXPECT_EQ(r.getSObjNameX(), "obj");
    EXPECT_EQ(r.getTxtPathName(), c.txt) << c.line7;
    // False even for the graph case, since the block also names a qdt file and the table takes
    // precedence.
    EXPECT_EQ(r.isOtherDataType(), false);
    std::string rest;
    std::getline(in, rest);
    // The reader stops right behind the end mark, so the following content of the same stream is
    // intact. The CR remains because getline cuts at LF only.
    EXPECT_EQ(rest, "next\r");
  }
  NodeIOData other;
  std::istringstream in("--- Begin of NodeIOData\r\nm_qdtPathName = \r\n\r\nm_sobjName = \r\n\r\nm_txtPathName = \r\n"
                        "x.sgr\r\n--- End of NodeIOData\r\n");
  other.initFromFile02(in, "/w");
  // With no qdt file in the block the graph file is the only content, so the object now counts as
  // other data.
  EXPECT_TRUE(other.isOtherDataType());
  EXPECT_EQ(other.storedQdtPathName(), "");

  // Writing: file names only; the text file when it exists, else the other file.
  NodeIOData w;
  writeFile(path("q.qdt"), "x");
  writeFile(path("o.sgr"), "x");
  w.setQdtPathName(path("q.qdt"));
  // The text file does not exist, so its place in the block goes to o.sgr. That is why reading has
  // to sort the line by its extension.
  w.setTxtPathName(path("gone.csv"));
  w.setOtherPathName(path("o.sgr"));
  std::ostringstream out;
  w.saveToFile02(out);
  EXPECT_EQ(out.str(), "--- Begin of NodeIOData\r\nm_qdtPathName = \r\nq.qdt\r\nm_sobjName = \r\n\r\n"
                       "m_txtPathName = \r\no.sgr\r\n--- End of NodeIOData\r\n");
  // A cut block keeps what was read so far.
  NodeIOData cut;
  std::istringstream shortIn("--- Begin of NodeIOData\r\nm_qdtPathName = \r\nz.qdt\r\n");
  // The stream ends after the first value without an end mark; that value is kept and gets the
  // folder in front as usual.
  cut.initFromFile02(shortIn, "/w");
  EXPECT_EQ(cut.storedQdtPathName(), "/w/z.qdt");
}

// The result block names each file by its whole name: one of our own that
// holds "\\" comes back under it in the work folder it is read into, and a
// stored Windows-form path still gives its name.
TEST_F(NodeIODataTest, ResultBlockKeepsABackslashInAFileName) {
  // On Linux a backslash is an ordinary character in a file name, so this is one file in the work
  // folder and not a file b.qdt in a folder a.
  writeFile(path("a\\b.qdt"), "sheet");
  writeFile(path("売上\\集計.csv"), "1,2");
  NodeIOData w;
  w.setQdtPathName(path("a\\b.qdt"));
  w.setTxtPathName(path("売上\\集計.csv"));
  std::ostringstream out;
  w.saveToFile02(out);
  fs::create_directories(path("reopened"));
  std::istringstream in(out.str());
  NodeIOData r;
  r.initFromFile02(in, path("reopened"));
  // Cutting the name at the backslash would give b.qdt here and lose the file when the project is
  // read again.
  EXPECT_EQ(r.storedQdtPathName(), path("reopened") + "/a\\b.qdt");
  EXPECT_EQ(r.getTxtPathName(), path("reopened") + "/売上\\集計.csv");

  NodeIOData old;
  // A path with a drive letter that does not exist here: its backslashes do separate folders, so
  // the part after the last one is the name.
  old.setQdtPathName("C:\\Work\\Prj.pr0\\qelNode1.out.qdt");
  std::ostringstream oldOut;
  old.saveToFile02(oldOut);
  EXPECT_NE(oldOut.str().find("m_qdtPathName = \r\nqelNode1.out.qdt\r\n"), std::string::npos) << oldOut.str();
}

// Work and project folder are recognised whatever the case of the letters and the direction of the
// slashes, so C:\Work\Prj.pr0 matches c:/work/prj.pr0. Only the folder part is exchanged; the file
// name is kept.
TEST_F(NodeIODataTest, PathsFollowMovedProjects) {
  NodeIOData r;
  r.setQdtPathName("C:\\Work\\Prj.pr0\\qelNode1.out.qdt");
  r.setTxtPathName("c:/work/tmp1/qelNode1.out.csv");
  r.setOtherPathName("/elsewhere/g.sgr");
  r.setInfoPathName("  ");
  r.rewriteAllResultPath("C:/WORK/TMP1", "c:/work/prj.pr0", "/new");
  EXPECT_EQ(r.storedQdtPathName(), "/new/qelNode1.out.qdt");
  EXPECT_EQ(r.getTxtPathName(), "/new/qelNode1.out.csv");
  // The result true says that a path was changed; callers that only want the move can ignore it.
  EXPECT_TRUE(r.changePathName("/new", "/moved"));
  EXPECT_EQ(r.storedQdtPathName(), "/moved/qelNode1.out.qdt");
  NodeIOData keep;
  keep.setOtherPathName("/elsewhere/g.sgr");
  // /elsewhere lies in neither of the two folders, so the graph file must stay stored and the
  // object remains other data.
  keep.rewriteAllResultPath("/w", "/p", "/new");
  EXPECT_TRUE(keep.isOtherDataType());
}

// A result in a project folder of our own keeps a `\` its file name holds when it moves.
TEST_F(NodeIODataTest, PathsFollowMovedProjectsKeepingABackslashInAName) {
  fs::create_directories(path("prj.pr0"));
  writeFile(path("prj.pr0") + "/a\\b.qdt", "sheet");
  NodeIOData r;
  r.setQdtPathName(path("prj.pr0") + "/a\\b.qdt");
  // What follows the project folder is taken over as one piece, so the name neither becomes
  // a\b.qdt split into folders nor shrinks to b.qdt.
  r.rewriteAllResultPath(path("work"), path("prj.pr0"), "/new");
  EXPECT_EQ(r.storedQdtPathName(), "/new/a\\b.qdt");
}

TEST_F(NodeIODataTest, AttributeFileOfATextFile) {
  writeFile(path("r.qdt"), "sheet");
  NodeIOData r;
  r.setQdtPathName(path("r.qdt"));
  // The attribute file takes the name of the text file with the extension atr. Its first number is
  // the count of the column lines that follow, here two, each with a name, a type and a third
  // field.
  r.makAtrFileForTextFile(path("x.csv"), &flow);
  EXPECT_EQ(readFile(path("x.atr")), " 2 \r\n 0 \r\na,Character,なし\r\nb,Numeric,なし\r\n");
  NodeIOData none;
  none.makAtrFileForTextFile(path("y.csv"), &flow);
  // Without data nothing is written, not even a file with zero columns.
  EXPECT_FALSE(fs::exists(path("y.atr")));
}

// Two ways to a sheet without the normal import: a script run for one file, and one dialog shared
// by several files.
TEST_F(NodeIODataTest, ScriptEngineAndRepeatedImports) {
  FakeNodeRunServer& srv = server();
  std::string scriptText;
  dataFormatHooks().runScriptForOneSheet = [&](const std::string& file, const std::string& var,
                                               const std::string& caption, int32_t& handle) {
    scriptText = readFile(file) + "|" + var + "|" + caption;
    srv.sheets[7] = "by script";
    handle = 7;
    return true;
  };
  NodeIOData r;
  r.setTxtPathName(root + "/user.csv");
  EXPECT_EQ(r.getDataAsDataSheetPointerForce(&flow), 7);
  // The hook receives a script file, the variable to fetch and a caption. The text is read inside
  // the hook, as the file is needed only during that call.
  EXPECT_EQ(scriptText, "a=read_file(\"" + root + "/user.csv\");\r\n|a|forceTransform");

  // The first of several reads shows the dialog; the next ones repeat its settings.
  struct Form : DataImportForm {
    std::string* log;
    bool loadQdtFile(const std::string&, const std::string&) override { return true; }
    bool loadQdtFileCore(const std::string&, const std::string&, int32_t) override { return true; }
    void setNewPathNameAndUnloadMeFlg(const std::string&, bool unload) override { *log += unload ? "U" : "K"; }
    void run(bool show) override { *log += show ? "r+" : "r-"; }
    void showModal() override { *log += "S"; }
    void pushOKButton() override { *log += "O"; }
    int32_t importedHandle() override { return 7; }
  };
  std::string log;
  dataFormatHooks().newDataImportForm = [&]() -> std::unique_ptr<DataImportForm> {
    auto f = std::make_unique<Form>();
    f->log = &log;
    return f;
  };
  // Starts empty; the first read creates the dialog and hands it back through this pointer, and
  // the second finds it here. It must therefore outlive both calls.
  std::shared_ptr<DataImportForm> form;
  NodeIOData first, second;
  writeFile(path("one.csv"), "a\r\n1\r\n");
  first.setTxtPathName(path("one.csv"));
  ASSERT_TRUE(first.getDataAsQdtWithCFrm(&flow, form, path("one.qdt")));
  ASSERT_TRUE(form);
  second.setTxtPathName(root + "/two.csv");
  ASSERT_TRUE(second.getDataAsQdtWithCFrm(&flow, form, path("two.qdt")));
  // The first file gives KS, the dialog shown to the user; the second gives Kr-, the same settings
  // run without display. A second S would mean that the user is asked again.
  EXPECT_EQ(log, "KSKr-");
  // Both imports return handle 7, whose sheet the script hook stored at the start, so its text
  // arrives in the file.
  EXPECT_EQ(readFile(path("two.qdt")), "by script");
  EXPECT_EQ(first.getDataSheetP(), 0) << "the handle is forgotten once the file is written";
  EXPECT_TRUE(srv.freed.empty());
  EXPECT_FALSE(fs::exists(path("one.csv"))) << "held once, as its qdt file";
}

TEST_F(NodeIODataTest, RDataFrameBecomesAQdtFile) {
  // The R connector double writes the table file its statement names and
  // answers the type letters; the server double's qdt file is that text.
  class FakeR : public automation::Dispatch {
   public:
    std::vector<std::string> statements;
    std::string answer = "SR:0";
    FakeR() {
      method("Evaluate", [this](automation::Args& a) {
        std::string s = a[0].toString();
        statements.push_back(s);
        // The file name is cut out of the statement: q is the place behind the opening quote, and
        // the text up to the next quote is the path to write.
        const size_t at = s.find("write.table(kbx.d,\"");
        if (at != std::string::npos) {
          const size_t q = at + std::string("write.table(kbx.d,\"").size();
          platform::writeFileBytes(s.substr(q, s.find('"', q) - q), "\"a\",\"b\"\n\"x\",NA\n");
        }
        return automation::Variant(answer);
      });
    }
  };
  std::vector<std::string> printed;
  const auto savedPrinter = nodeServices().prtMessage;
  nodeServices().prtMessage = [&](const std::string& t) { printed.push_back(t); };
  auto r = std::make_shared<FakeR>();
  writeFile(path("old.qdt"), "old");
  NodeIOData d;
  // Counts the entries of the temporary folder before the export, to compare with the count after
  // it.
  const auto tempBefore = std::distance(fs::directory_iterator(initGS::systemTemp), fs::directory_iterator());
  EXPECT_TRUE(d.exportQdtFromR(r, "df", path("old.qdt")));
  EXPECT_EQ(readFile(path("old.qdt")), "\"a\",\"b\"\n\"x\",NA\n");
  ASSERT_EQ(r->statements.size(), 1u);
  for (const char* part : {"as.data.frame(df,", "quote=TRUE", "qmethod=\"double\"", "na=\"NA\"", "row.names=FALSE"})
    EXPECT_NE(r->statements[0].find(part), std::string::npos) << part;
  // The answer holds the type letters, a colon and the number of changed values. With SR:0 nothing
  // was changed, so nothing is told.
  EXPECT_TRUE(printed.empty());
  // Texts R held with commas are told; the table file never stays.
  r->answer = "S:2";
  EXPECT_TRUE(d.exportQdtFromR(r, "df", path("old.qdt")));
  EXPECT_EQ(printed, std::vector<std::string>{
                         "R の結果（df）：2個の値の中のカンマ（,）を全角の「，」にし、改行を取り除いて取り込みました。"});
  EXPECT_EQ(std::distance(fs::directory_iterator(initGS::systemTemp), fs::directory_iterator()), tempBefore);
  r->answer = "";
  EXPECT_FALSE(d.exportQdtFromR(r, "df", path("old.qdt"))) << "no type letters";
  EXPECT_FALSE(d.exportQdtFromR(nullptr, "df", path("old.qdt"))) << "an R error gives false";
  nodeServices().prtMessage = savedPrinter;
}

TEST_F(NodeIODataTest, AReplacedServerIsNotKeptAliveByResults) {
  NodeIOData r;
  server().sheets[4] = "x";
  r.setDataSheetP(4);
  // The weak pointer watches the server without holding it, so expired below means that the last
  // owner is gone and the result object was not one of them.
  std::weak_ptr<automation::Object> old = modTransDataFormat::dllRunNode();
  modTransDataFormat::setDllRunNode(nullptr);
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(r.getTheRunDllNode(), nullptr);
  server();  // a new object, possibly at the old address
  // The handle 4 must be void for the new server too. Comparing addresses alone would not do,
  // because the new object may lie where the old one was.
  EXPECT_EQ(r.getDataSheetP(), 0);
}
