/*
 * Applies edits to a node or a project that SetArg has looked up by name. A project name clash is
 * refused in SetArg, while a node name clash is refused in Run, just before the rename. Run then
 * writes the values step by step, and a failing step ends it without undoing the earlier ones.
 */
#include "netmodule/commands/clsPropertyCmds.h"

#include "bnengine/com/MessageTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/ErrorInfo.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsPrjManager.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/settings/modCVError.h"

namespace cvmodule {
namespace {

constexpr int kMsgSameProjectName = 101;  // "同名のプロジェクトが既に存在します"

// A type outside 0 to 2, such as the -1 that keeps the current type, gives an empty word in the
// description.
std::string typeWord(int32_t type) {
  switch (type) {
    case 0: return "nature";
    case 1: return "decision";
    case 2: return "utility";
    default: return {};
  }
}

}  // namespace

void clsUpdateNodePropCmd::SetArg(const std::string& PrjName, const std::string& NdName, const std::string& newName,
                                  int32_t newNType, int32_t newX, int32_t newY,
                                  const std::optional<StringArray2D>& newProps) {
  prj_ = cmdsupport::findProject(PrjName);
  node_ = cmdsupport::findNode(prj_, NdName);
  newName_ = newName;
  newType_ = newNType;
  newX_ = newX;
  newY_ = newY;
  newProps_ = newProps;
}

std::string clsUpdateNodePropCmd::Desc() {
  return commandDesc({"UpdateNodeProp", prj_->name(), cmdsupport::nodeName(node_), typeWord(newType_),
                      std::to_string(newX_), std::to_string(newY_), "..."});
}

void clsUpdateNodePropCmd::Run() {
  writeStartLine();
  if (!newName_.empty()) {
    // A name another node holds is refused before any window hears of it.
    NodePtr holder;
    // A failed lookup is no error here: it means the name is free. Finding node_ itself is fine
    // too, so a node may be given the name it already has.
    const bool taken = !cvapi::failed(prj_->Network()->get_Node(automation::Variant(newName_), &holder)) &&
                       holder && holder != node_;
    // The lookup may have left error information behind although nothing went wrong for the
    // caller, so it is dropped before going on.
    cvapi::clearErrorInfo();
    if (taken) modCVError::raiseAppError(2, cvapi::formatMessage(cvapi::kMsgNodeNameExists, {newName_}), "");
    // Must precede put_Name, because nodeName reads the old name from the node; afterwards both
    // arguments would be the new name.
    prj_->NotifyRenameNode(cmdsupport::nodeName(node_), newName_);
    checkHr(node_->put_Name(newName_));
  }
  if (newType_ >= 0) checkHr(node_->put_Type(newType_));
  // Comes before the new pairs are put, so that it cannot take them away again. It also runs when
  // newProps_ is absent.
  checkHr(node_->RemoveAttribute());
  if (newProps_) {
    const StringArray2D& props = *newProps_;
    // Dimension 2 counts the pairs and dimension 1 holds key and value. With a lower bound of 0
    // and 3 pairs, i runs over 0, 1 and 2, and pair 1 is the key at (0, 1) with its value at (1,
    // 1).
    const int32_t first = modSafeArray::getLowerBound(props, 2);
    const int32_t count = modSafeArray::getArrayCount(props, 2);
    const int32_t keyRow = modSafeArray::getLowerBound(props, 1);
    for (int32_t i = first; i < first + count; ++i)
      checkHr(node_->put_Attribute(props.at(keyRow, i), props.at(keyRow + 1, i)));
  }
  if (newX_ >= 0 || newY_ >= 0) {
    checkHr(node_->put_PosX(newX_));
    checkHr(node_->put_PosY(newY_));
    prj_->NotifyUpdateNodeProp(node_);
  }
  writeEndLine("UpdateNodeProp");
}

void clsUpdatePrjPropCmd::SetArg(const std::string& PrjName, const std::string& newName, const std::string& FName,
                                 const std::optional<StringArray2D>& newProps) {
  prj_ = cmdsupport::findProject(PrjName);
  ProjectPtr holder = modSingleton::getSystem().PrjManager()->Project(newName);
  // A holder equal to prj_ passes, so a project can be updated under its present name.
  if (holder && holder != prj_) cmdsupport::failWith(kMsgSameProjectName);
  newName_ = newName;
  fileName_ = FName;
  newProps_ = newProps;
}

std::string clsUpdatePrjPropCmd::Desc() {
  return commandDesc({"UpdatePrjProp", prj_->name(), newName_, fileName_, "..."});
}

void clsUpdatePrjPropCmd::Run() {
  writeStartLine();
  if (!newName_.empty()) prj_->name(newName_);
  prj_->fileName(fileName_);
  // Property is called in either case; absent settings reach it as an empty array.
  prj_->Property(newProps_ ? *newProps_ : StringArray2D());
  writeEndLine("UpdatePrjProp");
}

}  // namespace cvmodule
