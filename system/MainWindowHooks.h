#pragma once
// Windows of later subsystems that the main window creates, uses and
// unloads: the object browser, the project chooser, the pop-up menu holder,
// the colour selection and the text-width form.  Each subsystem installs its
// own; while one is missing the main window does without it (an empty
// object-browser pane, no project chooser).
//
// The other way round, the main window installs what the subsystems ask of
// it (the window itself, its active child, its project commands); while
// there is no main window these answer "none".
#include <functional>
#include <string>

class PrgrssForm;
class PrjFlow;
class QWidget;

namespace shell {

struct MainWindowHooks {
  // The object browser (a QWidget the main window docks).
  std::function<QWidget*()> createObjectBrowser;
  // The project chooser in project mode for a new flow window, shown modal;
  // true when it opened a project.
  std::function<bool(PrjFlow& flow)> selectProject;
  std::function<void()> createPopUpMenuHolder;
  std::function<void()> unloadPopUpMenuHolder;
  std::function<void()> createColorSelection;  // with its initSet
  std::function<void()> forgetTextWidthForm;
  // The optimisation model's run window goes to this place (twips).
  std::function<void(int left, int top)> setRunWindowPosition;
  // The close sequence is about to close every project (the flow windows
  // then close without asking).
  std::function<void()> closingAllProjects;

  // Installed where the main window is made.  The window itself (a parent
  // for dialogs, its geometry), nullptr once it is gone.
  std::function<QWidget*()> mainWindow;
  // Its active child window, nullptr when none.
  std::function<QWidget*()> activeChildWindow;
  // The flow window the menu and toolbar commands act on, nullptr when none.
  std::function<PrjFlow*()> activeEditProjectFlow;
  // The workbench's progress window for library runs, nullptr when none.
  std::function<PrgrssForm*()> progressWindow;
  // Runs a project command of the main menu given by its control name
  // ("mnuProjNew", ...); false when the name is no such command.
  std::function<bool(const std::string& name)> runMenuCommand;
};

MainWindowHooks& mainWindowHooks();

// What the main window's hooks answer, nullptr while there is no main window.
QWidget* mainWindow();
QWidget* activeChildWindow();
PrjFlow* activeEditProjectFlow();
PrgrssForm* progressWindow();

}  // namespace shell
