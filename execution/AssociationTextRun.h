#pragma once
// The association dialog run on text files: the node's inputs as
// comma-separated text files (each with its attribute file), the dialog
// writes one text file per output, and the node takes them as its results.
// The run dispatch does not use it: the association node runs through its
// dialog like the other method nodes.
#include <string>
#include <vector>

class qelNode;

namespace execution {

// What the run asks of the association dialog.
class AssociationTextDialog {
 public:
  virtual ~AssociationTextDialog() = default;
  // infoText (empty), the output text files, the input text files.
  virtual bool loadSObject(const std::string& infoText, const std::vector<std::string>& outputs,
                           const std::vector<std::string>& inputs) = 0;
  virtual bool run(bool withShow) = 0;
  virtual void showModal() = 0;
  virtual void unload() = 0;
};

namespace predictNode {

// True when every output's text file was made.  A failed run puts the
// node's files back.
bool runAssociation(qelNode& node, AssociationTextDialog& dialog);

}  // namespace predictNode
}  // namespace execution
