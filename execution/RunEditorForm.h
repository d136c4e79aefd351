#pragma once
// Starts the user's own text editor on a file and watches it without a
// window: while the editor runs, every save of the file is noticed by its
// modification time and, when the file belongs to an optimisation model
// node, copied into the node's model file (the node forgets its results).
// The watch polls every 100 ms and ends with the editor's process.
#include <filesystem>
#include <memory>
#include <string>

class QTimer;
class qelNode;

class RunEditorForm {
 public:
  RunEditorForm();
  ~RunEditorForm();
  RunEditorForm(const RunEditorForm&) = delete;
  RunEditorForm& operator=(const RunEditorForm&) = delete;

  // Edits the model file of an optimisation model node (kind 36); false when
  // the editor, the node's kind or its model file is wrong.
  bool startEditor(const std::string& editorPath, qelNode* node);
  // Edits any file, with no node attached.
  bool startEditor02(const std::string& editorPath, const std::string& filePath);
  // Starts the editor on the file (no shell: the two paths are the program's
  // arguments) and the watch; false when either file is missing or the
  // editor cannot be started.
  bool launchEditor(const std::string& editorPath, const std::string& filePath, qelNode* node);
  // Copies the saved file over the node's model file; the node forgets its
  // results and parameter files, its window redraws icons and arrows.
  bool copyBackModelFile(qelNode* node, const std::string& filePath);

  // One poll of the watch (the timer's tick).
  void m_Timer_processChecker_Timer();
  bool isWatching() const;
  QTimer* timer() const { return m_Timer_processChecker.get(); }

 private:
  std::string filePath_;
  std::filesystem::file_time_type fileTime_{};
  qelNode* node_ = nullptr;
  long process_ = 0;  // the editor's process id, 0 when none is watched
  std::unique_ptr<QTimer> m_Timer_processChecker;
};
