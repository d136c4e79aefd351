// A quoted file whose import gives notes, on the user's road through the
// workbench and its real node-run server: dropped on the canvas, opened for
// editing and saved back unchanged, then read by a sampling node.  The road
// runs once by itself, and 24 times, 8 workbenches at a time, each of which
// must end: a run whose import waits for ever is ended after a minute and
// fails the test with its output.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "datasheet/DataSheetGui.h"
#include "tests/e2e/E2eFixture.h"

namespace {

namespace fs = std::filesystem;

// The file of the road: a comma and a quote inside quoted values and a line
// break inside one, each told by the import.
const char kQuotedCsv[] =
    "id,txt,v\r\n1,\"東京, 日本\",1.5\r\n2,\"q\"\"x\",2.5\r\n3,\"二\r\n行\",3.5\r\n4,plain,4.5\r\n";

// The road's run works in the folder the load test gives it (one a run, so
// that runs side by side keep to their own install trees), else in the
// program's scratch folder.
constexpr const char* kRunFolderVariable = "KBX_IMPORT_RUN_FOLDER";

class QuotedImportRoad : public e2e::E2eFixture {
 protected:
  void SetUp() override {
    if (const char* folder = std::getenv(kRunFolderVariable); folder && *folder) {
      fs::create_directories(folder);
      fs::current_path(folder);
    }
    E2eFixture::SetUp();
  }
};

TEST_F(QuotedImportRoad, RunsToItsEnd) {
  datasheet::installDataSheetGui();
  PrjFlow* f = startWithNewProject();
  ASSERT_TRUE(f);
  qelNode* data = dropNewDataFile(*f, "引用.csv", kQuotedCsv);
  ASSERT_TRUE(data && data->capType == nodekind::DataFile) << messages();

  DataSheet* sheet = openForEditing(*f, *data);
  ASSERT_TRUE(sheet) << messages();
  sheet->mnuSaveUwagaki_Click();
  sheet->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  samplingColumns = {"id", "txt", "v"};
  qelNode* sampling = placePaletteItem(*f, "データ操作\\サンプリング", 1500, 4500);
  ASSERT_TRUE(sampling) << messages();
  link(*f, *data, *sampling);
  Module1::msgWindow->clearMessage();
  QTest::mouseDClick(imageOf(*f, sampling->key()), Qt::LeftButton);
  const std::string text = messages();
  EXPECT_TRUE(sampling->HasResult()) << text << ::testing::PrintToString(dialogs);
  EXPECT_EQ(qdtRows(sampling->myNodeQdtPathName1()), 2) << text;
  EXPECT_EQ(text.find("internal error"), std::string::npos) << text;
  // The import's notes reach the message window, each once.
  EXPECT_EQ(e2e::countOf(text, "値の中のカンマ（,）を全角の「，」にして取り込みました。"), 1u) << text;
  EXPECT_EQ(e2e::countOf(text, "値の中の改行を取り除いて取り込みました。"), 1u) << text;
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
}

// The road above, each run a program of its own (this one, with only that
// test), 24 runs, 8 at a time.  A run is bounded by a minute, far beyond its
// few seconds even on a loaded machine: one still going then waits for ever,
// and is ended with everything it started (its process group).
TEST(QuotedImportUnderLoad, EveryRunEndsTwentyFourRunsEightAtATime) {
  constexpr int kRuns = 24, kAtOnce = 8;
  constexpr int kLimitMs = 60 * 1000;
  testtree::app();
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path runs = fs::current_path() / "runs";
  fs::remove_all(runs);

  struct Run {
    int number = 0;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<QTimer> limit;
    bool overran = false;
  };
  std::vector<Run> all(kRuns);
  std::vector<std::string> failures;
  int next = 0, ended = 0;
  QEventLoop loop;
  std::function<void()> startNext = [&] {
    if (next >= kRuns) return;
    Run& run = all[next];
    run.number = ++next;
    run.process = std::make_unique<QProcess>();
    QProcess& p = *run.process;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRunFolderVariable, QString::fromStdString((runs / std::to_string(run.number)).string()));
    p.setProcessEnvironment(env);
    // A group of its own, so that a run that overran is ended with its
    // servers; it ends with this program too.
    p.setChildProcessModifier([] {
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    run.limit = std::make_unique<QTimer>();
    run.limit->setSingleShot(true);
    QObject::connect(run.limit.get(), &QTimer::timeout, [&run] {
      run.overran = true;
      if (const qint64 pid = run.process->processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    });
    QObject::connect(&p, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
      run.limit->stop();
      if (run.overran || status != QProcess::NormalExit || code != 0) {
        const std::string out = run.process->readAll().toStdString();
        failures.push_back("run " + std::to_string(run.number) +
                           (run.overran ? " did not end within a minute" : " failed") + ":\n" +
                           out.substr(out.size() > 4000 ? out.size() - 4000 : 0));
      }
      if (++ended == kRuns) loop.quit();
      startNext();
    });
    // A program that does not start gives no end of its own.
    QObject::connect(&p, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart) return;
      run.limit->stop();
      failures.push_back("run " + std::to_string(run.number) + " did not start: " +
                         run.process->errorString().toStdString());
      if (++ended == kRuns) loop.quit();
      startNext();
    });
    p.start(QString::fromStdString(self.string()), {"--gtest_filter=QuotedImportRoad.RunsToItsEnd"});
    run.limit->start(kLimitMs);
  };
  for (int i = 0; i < kAtOnce; ++i) startNext();
  loop.exec();
  std::string told;
  for (const std::string& failure : failures) told += failure + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kRuns << " runs:\n" << told;
  if (failures.empty()) fs::remove_all(runs);
}

}  // namespace
