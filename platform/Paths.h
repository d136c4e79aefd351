#pragma once
// Path helpers of the platform.  Inside the system paths use "/"; readers of
// stored files accept "\" too.
#include <string>
#include <string_view>

namespace platform {

// Folder of the running program (App.Path).
std::string programFolder();
// Per-user configuration folder ($XDG_CONFIG_HOME or ~/.config, + "/kobix-studio").
std::string userConfigFolder();
// The user's temp folder (GetTempPath): $TMPDIR or /tmp, without a final "/".
std::string tempFolder();

// Every "\" turned into "/" (a path read from a stored file or from outside).
std::string toSlashPath(std::string_view path);
// A path as this program opens it: as it is when it names a file or folder
// that is there (a name may hold "\"), or when its folder is there while
// the folder with slashes is not; else as toSlashPath (a path in Windows
// form).
std::string localPath(std::string_view path);
// The same choice between a path as written and its form with slashes.
std::string localPathOf(const std::string& written, const std::string& slashed);
// The name part of a path and its folder part (without the final "/"; ""
// for a bare name), cut where localPath reads the path: a Windows-form path
// ("C:\w\x.qdt", "..\x.qdt") at its last "\" or "/", one of our own only at
// its last "/" ("/w/a\b.qdt" names "a\b.qdt").  A path ending in a separator
// has the name "".
std::string fileNameOf(std::string_view path);
std::string folderPartOf(std::string_view path);
// The form of a path handed to another program.  On this platform the
// separator stays "/".
std::string toNativePath(std::string_view path);

// GetShortPathName: the path itself when it exists, empty when it does not.
std::string shortPathName(const std::string& path);

bool fileExists(const std::string& path);    // a regular file
bool folderExists(const std::string& path);  // a directory
bool pathExists(const std::string& path);
// An entry of that name, a link counted as itself (a dangling link exists
// too, so that it can still be moved or deleted).
bool entryExists(const std::string& path);

// Deletes a file (or an empty folder) and says nothing when it cannot: for
// work files whose absence is all that counts.  True when nothing of that
// name is left.
bool removeQuietly(const std::string& path);
// The same, but a read-only file is made writable first and goes too (the
// node-run server may leave its files read-only).
bool removeQuietlyEvenReadOnly(const std::string& path);

}  // namespace platform
