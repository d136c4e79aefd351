#pragma once
// SIGTERM and SIGHUP (a logout, a shutdown) end the interactive workbench in
// order, asking nothing: from the signal on no message box shows (its text
// goes to the log).  A run still at work ends first, as its own Stop ends
// it, and the stop is told in the message window; a run whose work is done
// finishes taking its results, so that they are kept whole.  Then calls
// still waiting for another program's answer fail (a node server's form
// waiting for the user must not hold the end up) and every event loop ends,
// so that a node's window open in this program closes as cancelled.  Once
// the main loop has returned (finishEndBySignal): with auto-save on, every
// open project with unsaved changes is saved; what was not kept (a save that
// failed, a project left unsaved with auto-save off, the stopped run, the
// closed windows) is recorded for the next start's message window; the
// projects' work folders and the files the session left in the temp folders
// go as at a normal exit.  Then the
// program ends as at any exit (its windows, the programs it started and its
// run-time folder go), and the process dies by the signal, so that its
// parent sees why.  A second signal meanwhile ends it at once, as the signal
// did before.
namespace shell {

// Installs the handlers; call once, on the main thread, with the application
// object made and before anything is registered to run at exit (the end by
// the signal comes after all of it).
void endInOrderOnSignals();
// After the main loop has returned: the saves and the clean-up of an end by
// a signal; nothing when no signal came.
void finishEndBySignal();

}  // namespace shell
