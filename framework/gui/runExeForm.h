#pragma once
// The command-line runner: runs a command line in its own process, passes its
// standard output and standard error to the message window, shows the
// process's progress table (a comma-separated file it rewrites) in a grid and
// asks the process to stop by creating a stop-flag file.  runCommand02
// returns when the process has ended or was stopped.
#include <QDialog>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class ProcessRunner;

class runExeForm : public QDialog {
 public:
  static constexpr int16_t stat_OK = 1;        // ended; exitStatus holds its exit code
  static constexpr int16_t stat_UserStop = 2;  // stopped and terminated; exitStatus 0
  static constexpr int16_t stat_Failed = 3;    // could not be started

  explicit runExeForm(QWidget* parent = nullptr);
  ~runExeForm() override;

  int16_t runCommand(const std::string& commandStr, bool isShowForm,
                     const std::string& formCaption, const std::string& progressCsvFilePath,
                     const std::string& stopFlagFilePath, int32_t& exitStatus);
  // addEnvStr holds the added entries ("NAME=value") 1 to nAddEnvStr as its
  // elements 0 to nAddEnvStr-1.
  int16_t runCommand02(const std::string& commandStr, bool isShowForm,
                       const std::string& formCaption, const std::string& progressCsvFilePath,
                       const std::string& stopFlagFilePath, int32_t nAddEnvStr,
                       const std::vector<std::string>& addEnvStr,
                       const std::string& commandCurrentDirectory, int32_t& exitStatus);
  int16_t returnZero() const { return 0; }

  // The environment handed to the process: the current environment up to its
  // first empty entry, joined with the delimiter, then each added entry
  // preceded by the delimiter.
  static std::string environmentText(const std::vector<std::string>& current,
                                     const std::vector<std::string>& added);
  // The environment of a started program (platform::childEnvironment).
  static std::vector<std::string> currentEnvironment();
  static constexpr const char* kDelimiter = "!kbx_delimit!";

  // The time limit of Stop's wait for the process (5000 seconds).
  std::chrono::seconds stopTimeLimit{4999};
  // A debug line of the workbench's copy (Module1.appendDebugLog); none in a
  // node-server program.
  static std::function<void(const std::string&)>& debugLog();

  QLabel* m_Label1 = nullptr;
  QPushButton* m_Button_Stop = nullptr;
  QTableWidget* m_MSFlexGrid_progress = nullptr;
  QTimer* m_Timer_commandChecker = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void m_Timer_commandChecker_Timer();
  void m_Button_Stop_Click();
  void passOutput();
  void refreshProgress();
  void showProgressTable(const std::string& path);

  std::unique_ptr<ProcessRunner> runner_;
  bool ended_ = false;
  bool stopPressed_ = false;
  std::string progressCsvFilePath_;
  float lastRefresh_ = 0;
  std::string stopFlagFilePath_;
};
