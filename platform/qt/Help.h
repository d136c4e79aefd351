#pragma once
// Help files and documents, opened in the desktop's viewer.  There is no
// help engine that jumps to a topic on this platform: a topic, the contents
// and the index all open the help file itself; the request is kept whole so
// that an opener installed by a test sees what was asked.
#include <functional>
#include <string>

namespace platform {

enum class HelpCommand { None, Topic, Contents, Index };

struct OpenRequest {
  std::string path;
  HelpCommand command = HelpCommand::None;  // None for a plain document
  long context = 0;                         // the topic's context number
};

// Opens the help file; false when the desktop could not open it.
bool showHelp(const std::string& helpFile, HelpCommand command, long context = 0);
// The shell's "open" on a file (a PDF manual and the like).
bool openDocument(const std::string& path);

// Replaces what opens files (tests record the requests); an empty opener
// restores the desktop's.  Returns the previous opener.
using DocumentOpener = std::function<bool(const OpenRequest&)>;
DocumentOpener setDocumentOpener(DocumentOpener opener);

}  // namespace platform
