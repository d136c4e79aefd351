// The model run of the model-definition form, in-process and offscreen: the
// compile through the product's batch, the load module with its run files,
// the result collection and post-processing, and Stop in the run window.
#include <gtest/gtest.h>

#include <algorithm>

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "SbmFixture.h"
#include "model/NodeIOCommon.h"
#include "framework/gui/runExeForm.h"
#include "nodeservers/zelto/ZeltoModelRun.h"
#include "nodeservers/zelto/ZeltoResultTables.h"
#include "nodeservers/zelto/gui/ZeltoModelDefineForm.h"

using namespace zeltosbmtest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The real runner window, with each call and the batch file it was given kept.
struct RecordingRunner {
  struct Call {
    std::string commandLine, batch, folder;
    std::vector<std::string> environment;
    bool show = false;
  };
  std::vector<Call> calls;

  zelto::CommandRunner runner() {
    return [this](const std::string& commandLine, bool show, const std::string& caption, const std::string& progress,
                  const std::string& stop, const std::vector<std::string>& env, const std::string& folder,
                  int32_t& exitStatus) {
      Call call{commandLine, "", folder, env, show};
      const auto argv = platform::process::splitCommandLine(commandLine);
      if (argv.size() == 2 && argv[0] == "/bin/sh") call.batch = readFile(argv[1]);
      calls.push_back(call);
      runExeForm form;
      return form.runCommand02(commandLine, show, caption, progress, stop, static_cast<int32_t>(env.size()), env,
                               folder, exitStatus);
    };
  }
};

std::string transportText() { return readFile(dataPath("transport.sbm")); }

}  // namespace

TEST(ZeltoModelRun, NewerModelCompilesThroughTheExactBatch) {
  SbmEnv env("compile");
  const std::string model = env.writeModel("m(a).sbm", transportText());
  RecordingRunner rec;
  zelto::ZeltoModelRun run(model, "m(a)", rec.runner());
  zelto::ModelOutputs out;
  ASSERT_TRUE(run.formRun({dataPath("transport.dat"), dataPath("cost.csv")}, env.dirs.work, out));

  ASSERT_EQ(rec.calls.size(), 2u);
  const auto& compile = rec.calls[0];
  // The compile runs in a folder of its own in the work folder, the compile
  // command found in the install's bin folder, which gets no file.
  const auto argv = platform::process::splitCommandLine(compile.commandLine);
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[0], "/bin/sh");
  const fs::path folder = fs::path(argv[1]).parent_path();
  EXPECT_EQ(folder.parent_path(), fs::path(env.work()));
  EXPECT_EQ(fs::path(argv[1]).filename(), "m_a__compileBat.bat");
  // Its first line shows no commands and prints nothing itself.
  EXPECT_EQ(compile.batch, "set +x\ncd \"" + folder.string() + "\"\n\nmkzelto.bat m_a_.sbm\n");
  ASSERT_EQ(compile.environment.size(), 1u);
  EXPECT_TRUE(compile.environment[0].starts_with("PATH=" + env.bin + ":"));
  EXPECT_FALSE(compile.show);
  std::vector<std::string> inBin;
  for (const auto& e : fs::directory_iterator(env.bin)) inBin.push_back(e.path().filename().string());
  std::sort(inBin.begin(), inBin.end());
  EXPECT_EQ(inBin, (std::vector<std::string>{"mkzelto.bat", "sabrelc", "zeltolm"}));
  // The compile's folder goes with its files.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(env.models + "/m(a).exe"));

  EXPECT_EQ(out.names, (std::vector<std::string>{"status", "x", "solfile", "y"}));
  EXPECT_EQ(out.results[1], env.dirs.work + "/x.qdt");
  EXPECT_EQ(out.rawFiles[1], env.dirs.work + "/x.csv");
  EXPECT_EQ(out.results[3], env.dirs.work + "/y.txt");
  for (const auto& f : out.results) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_NE(readFile(env.dirs.work + "/status.csv").find("状態,最適"), std::string::npos);
  EXPECT_TRUE(env.foldersLeft().empty());

  // The load module is now newer than the model: no second compile.
  rec.calls.clear();
  ASSERT_TRUE(run.formRun({dataPath("transport.dat"), dataPath("cost.csv")}, env.dirs.work, out));
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0].commandLine.starts_with("\"" + env.models + "/m(a).exe\""));
}

// A load module that cannot be started fails the run and is named in the
// message window.
TEST(ZeltoModelRun, ALoadModuleThatCannotStartIsNamed) {
  SbmEnv env("unstartable");
  const std::string model = env.writeModel("fake.sbm", "end;\n");
  const std::string module = env.models + "/fake.exe";
  writeFile(module, "#!/bin/sh\nexit 0\n");
  fs::permissions(module, fs::perms::owner_read | fs::perms::owner_write);  // not runnable
  fs::last_write_time(module, fs::last_write_time(model));
  RecordingRunner rec;
  zelto::ZeltoModelRun run(model, "fake", rec.runner());
  zelto::ModelOutputs out;
  EXPECT_FALSE(run.formRun({dataPath("transport.dat")}, env.dirs.work, out));
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_NE(std::find(env.window->lines.begin(), env.window->lines.end(),
                      "プログラム「fake.exe」を起動できませんでした。"),
            env.window->lines.end());
}

TEST(ZeltoModelRun, LoadModuleRunFilesAndPostProcessing) {
  SbmEnv env("collect");
  // A load module of equal time to its model: no compile.  It shows what it
  // was given and leaves results that need post-processing.
  const std::string model = env.writeModel("fake.sbm", "end;\n");
  const std::string module = env.models + "/fake.exe";
  writeFile(module,
            "#!/bin/sh\n"
            "r=\"$KBX_ZELTO_RESULT_PATH\"\n"
            "env | grep -E '^KBX_(FLAG|ZELTO)' | sort > \"$r/env.txt\"\n"
            "pwd > \"$r/cwd.txt\"\n"
            "for a in \"$@\"; do echo \"$a\"; done > \"$r/args.txt\"\n"
            "printf '状態, 最適 \\n目的関数値,12\\n注記,a,b,c\\n\\n後,x\\n' > \"$r/status.csv\"\n"
            "printf 'i,index.x,y\\n' > \"$r/t.csv\"\n"
            "printf 'k,v\\n1,a\\n\\n2,b\\n\\n' > \"$r/u.csv\"\n"
            "printf 'only line\\n' > \"$r/solfile.txt\"\n"
            "printf answer > solver.exl\n"
            "exit 0\n");
  fs::permissions(module, fs::perms::owner_all);
  fs::last_write_time(module, fs::last_write_time(model));
  // A data-sheet input is handed over as CSV, the others as they are.
  const std::string qdt = env.dirs.work + "/costs.qdt";
  writeFile(env.dirs.work + "/c.csv", "i,v\r\na,1\r\n");
  ASSERT_TRUE(NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(env.dirs.work + "/c.csv", qdt, env.dirs.work + "/c.col"));
  const std::string other = env.dirs.work + "/other.txt";
  writeFile(other, "x\n");

  // The spreadsheet link's description of more inputs: its files follow the
  // data files, its ".etm" file becomes the model's "excel.dat", and the
  // answer file goes where its last line says.
  const std::string sheets = env.dirs.sysRoot + "/Excel";
  fs::create_directories(sheets);
  writeFile(sheets + "/book.xls", "book");
  writeFile(sheets + "/data.ETM", "etm data");
  writeFile(sheets + "/excel_to_zelto_info.txt", "header\r\n2\r\n-\r\n" + sheets + "/book.xls\r\n" + sheets +
                                                     "/data.ETM\r\n-\r\n" + sheets + "/answer.exl\r\n");

  RecordingRunner rec;
  zelto::ZeltoModelRun run(model, "fake", rec.runner());
  zelto::ModelOutputs out;
  ASSERT_TRUE(run.formRun({dataPath("transport.dat"), qdt, other}, env.dirs.work, out));
  EXPECT_FALSE(fs::exists(sheets + "/excel_to_zelto_info.txt"));
  EXPECT_EQ(readFile(env.models + "/excel.dat"), "etm data");
  EXPECT_EQ(readFile(sheets + "/answer.exl"), "answer");
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_TRUE(rec.calls[0].show);
  EXPECT_EQ(rec.calls[0].folder, env.work());

  EXPECT_EQ(out.names, (std::vector<std::string>{"status", "t", "u", "args", "cwd", "env", "solfile"}));
  const auto env4 = platform::readTextLines(env.dirs.work + "/env.txt").value_or(std::vector<std::string>{});
  ASSERT_EQ(env4.size(), 4u);
  const std::string results = env4[1].substr(std::string("KBX_ZELTO_PROGRESS_FILE=").size());
  EXPECT_EQ(env4[0], "KBX_FLAG=1");
  EXPECT_EQ(env4[1], "KBX_ZELTO_PROGRESS_FILE=" + fs::path(results).parent_path().string() + "/status.csv");
  EXPECT_EQ(env4[2], "KBX_ZELTO_RESULT_PATH=" + fs::path(results).parent_path().string());
  EXPECT_EQ(env4[3], "KBX_ZELTO_STOP_FLAG_FILE=" + fs::path(results).parent_path().string() + "/stopFlag.txt");
  EXPECT_EQ(fs::path(results).parent_path().parent_path(), fs::path(env.work()));
  EXPECT_EQ(readFile(env.dirs.work + "/cwd.txt"), env.work() + "\r\n \r\n");
  const auto args = platform::readTextLines(env.dirs.work + "/args.txt").value_or(std::vector<std::string>{});
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[3], sheets + "/book.xls");
  EXPECT_EQ(args[4], sheets + "/data.ETM");
  EXPECT_EQ(args[0], dataPath("transport.dat"));
  EXPECT_EQ(fs::path(args[1]).parent_path(), fs::path(env.work()));
  EXPECT_EQ(fs::path(args[1]).extension(), ".csv");
  EXPECT_EQ(args[2], other);

  // Status: fields joined with "，", the title line, cells trimmed; an empty
  // line is skipped, never the end of the table.
  EXPECT_EQ(readFile(env.dirs.work + "/status.csv"),
            "ZELTO状態名,ZELTO状態値\r\n状態,最適\r\n目的関数値,12\r\n注記,a，b，c\r\n後,x\r\n");
  EXPECT_EQ(readFile(env.dirs.work + "/u.csv"), "k,v\r\n1,a\r\n2,b\r\n");
  EXPECT_TRUE(fs::exists(env.dirs.work + "/u.qdt"));
  // A title-only table gets a row of blanks; "solfile.txt" never.
  EXPECT_EQ(readFile(env.dirs.work + "/t.csv"), "i,index.x,y\r\n , , \r\n");
  EXPECT_EQ(readFile(env.dirs.work + "/solfile.txt"), "only line\n");
  EXPECT_TRUE(fs::exists(env.dirs.work + "/t.qdt"));
  EXPECT_TRUE(env.foldersLeft().empty());
  // Nor any file of the run: the data sheet's text form, the answer file.
  EXPECT_TRUE(fs::is_empty(env.work())) << fs::directory_iterator(env.work())->path();
}

TEST(ZeltoModelRun, ResultTableRoutinesOnTheirOwn) {
  SbmEnv env("tables");
  const std::string f = env.dirs.work + "/t.csv";
  struct Case {
    std::string what, before;
    bool (*routine)(const std::string&);
    bool result;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"join keeps two fields", "a,b\r\nc,d,e,f\r\n", zelto::joinStatusValueFields, true, "a,b\r\nc,d，e，f\r\n"},
      {"pad to the widest", "a,b,c\r\nd\r\ne,f\r\n\r\ng,h\r\n", zelto::padCsvRows, true, "a,b,c\r\nd,,\r\ne,f,\r\n"},
      {"status title", "状態,最適\r\n", zelto::makeStatusTable, true, "ZELTO状態名,ZELTO状態値\r\n状態,最適\r\n"},
      {"status of three columns", "a,b,c\r\n", zelto::makeStatusTable, false, "a,b,c\r\n"},
      {"title only", "a,b\r\n", zelto::padTitleOnlyTable, true, "a,b\r\n , \r\n"},
      {"more rows", "a,b\r\n1,2\r\n", zelto::padTitleOnlyTable, false, "a,b\r\n1,2\r\n"},
  };
  for (const Case& c : cases) {
    writeFile(f, c.before);
    EXPECT_EQ(c.routine(f), c.result) << c.what;
    EXPECT_EQ(readFile(f), c.after) << c.what;
  }
  // A missing status file is told in the message window.
  env.window->lines.clear();
  EXPECT_FALSE(zelto::joinStatusValueFields(env.dirs.work + "/none.csv"));
  EXPECT_FALSE(zelto::padCsvRows(env.dirs.work + "/none.csv"));
  EXPECT_EQ(env.window->lines, std::vector<std::string>(2, "ファイル " + env.dirs.work + "/none.csv が存在しません。"));
  // The titles' "index." stays, also at a title's end.
  writeFile(f, "index.a,b index.,c\r\n1,2,3\r\n");
  zelto::replaceColNamePart(f, "index.", "index.");
  EXPECT_EQ(readFile(f), "index.a,b index.,c\r\n1,2,3\r\n");
}
