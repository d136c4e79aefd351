#pragma once
// What an end by a signal keeps: with auto-save on, every open project's
// changes are saved once the session's work has stopped; with it off nothing
// is saved.  What was not kept (a project whose save failed or that was not
// saved, a run the end stopped, a window it closed) is written down in the
// user's folder, and the next start shows it in the message window.
#include <string>
#include <vector>

namespace shell {

// Saves every open project with unsaved changes (modules go with their
// project); one line per project whose changes stay unsaved, with what its
// save said.
std::vector<std::string> saveOpenProjectsAtEnd();
// With auto-save off: one line per open project whose changes stay unsaved.
std::vector<std::string> unsavedProjectsAtEnd();
// Writes the record of what the end by the signal lost; false (and the
// lines on standard error) when the disk refuses it.
bool recordLostAtEnd(const std::string& signalName, const std::vector<std::string>& lost);
// At a start: the record's lines into the message window; the record goes.
void tellWhatTheLastEndLost();
// The record's file in the user's folder.
std::string lostAtEndPath();

}  // namespace shell
