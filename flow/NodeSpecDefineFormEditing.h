#pragma once
// The editing state and commands of the script editor's body, shared by
// NodeSpecDefineFormEdit.cpp (keys, undo, rewrites, menu) and
// NodeSpecDefineFormLists.cpp (function and column lists, keyword help,
// search dialog).  Private to the editor.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <string>
#include <vector>

#include "datasheet/frmSearchText.h"
#include "flow/NodeSpecDefineForm.h"
#include "flow/ScriptBodyEditing.h"

class QKeyEvent;

struct NodeSpecDefineForm::BodyEditing {
  explicit BodyEditing(NodeSpecDefineForm& form);
  // Takes the event filters away before the controls go.
  ~BodyEditing();
  BodyEditing(const BodyEditing&) = delete;
  BodyEditing& operator=(const BodyEditing&) = delete;

  NodeSpecDefineForm& form;
  scriptedit::UndoStack undo;
  bool trapUndo = true;
  // The last key-down: key, shift state, caret and selection length (the
  // last two also kept by the commands; they feed the undo record).
  int lastKeyCode = 0, lastShift = 0;
  int keptCaret = 0, keptLength = 0;
  int16_t pendingShift = 0;
  int16_t caretLine = 1;
  int32_t tabUnit = 0;  // twips
  QString typedPrefix;
  std::string helpWord;
  bool menuMovedFocus = false;
  QTimer helpTimer, prefixTimer;
  QPointer<frmSearchText> search;
  std::vector<std::string> columnTitles;  // of the column list's rows
  QObject* bodyFilter = nullptr;
  QObject* listFilter = nullptr;

  // ---- the body
  QString text() const;
  void selection(int& start, int& length) const;
  void select(int start, int length);
  void replaceRange(int start, int length, const QString& text);
  void keepSelectionForUndo();
  void showCaretLine();
  void recordUndo();
  void restore(const scriptedit::UndoElement& state);
  void rewrite(int start, int length, const QString& result, bool selectResult);
  void rewriteSelectedLines(QString (*lineRewrite)(const QString&));

  // ---- commands
  void indent();
  void unindent();
  void alignClosingBrace();
  void popEditMenu();
  void buildEditMenu();

  // ---- lists, help and search (NodeSpecDefineFormLists.cpp)
  void setUpLists();
  void showFunctionList();
  void insertFunction();
  void typeIntoFunctionList(const QString& typed);
  void closeFunctionList();
  void showColumnList();
  void insertColumns();
  void closeColumnList();
  void placeList(QWidget& list);
  void openSearchDialog();
  bool listKey(QWidget& list, QKeyEvent& e);
};
