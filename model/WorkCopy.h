#pragma once
// A flow window works on its project in its work folder; the project's data
// files stay in the saved project, stood for by empty placeholders in the
// work folder.  Before a node's files are handed out to be written, those of
// the node become the work folder's own copies: every path of the node's
// files then leads into the work folder (the placeholder rule no longer
// turns one towards the saved project), so what a run writes there, or reads
// back, never touches the saved project, which changes only when the user
// saves.
class qelNode;

namespace workcopy {

// The node's placeholders replaced by copies of the saved files they stand
// for (and its files still linked to them made copies), its parents'
// placeholders (the tables it reads, beside which a program may write) by
// links to them, which take no room and are made copies in turn before the
// parent's own run.  False, told in the message window with the file and the
// reason, when one could not be made: that placeholder stays, and nothing
// of the node may be written.
bool takeSavedDataIntoWork(qelNode& node);

}  // namespace workcopy
